#!/usr/bin/env bash
# `make run`'s set-up: a default ORBECK.CFG and a 12-record demo book, written only when missing.
# Called as `bash prepare_run_test.sh <orbeck binary>`; the binary is not needed here.
set -euo pipefail

script="$(cd "$(dirname "$0")/../.." && pwd)/tools/prepare_run.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

sh "$script" "$work/run"
[ "$(od -An -c "$work/run/ORBECK.CFG" | tr -s ' ' | tr -d '\n')" = \
  " 3 0 5 \r \n C O M 1 : \r \n F R I E N D S \r \n Y E S \r \n" ] || fail "ORBECK.CFG bytes"
[ "$(wc -c < "$work/run/FRIENDS.ORK")" -eq $((12 * 256)) ] || fail "FRIENDS.ORK is not 12 records"
# Record 3's last name stands at offset 2 * 256 + 63, blank-padded to 30.
[ "$(dd if="$work/run/FRIENDS.ORK" bs=1 skip=$((2 * 256 + 63)) count=30 2>/dev/null)" = \
  "Okonkwo                       " ] || fail "record 3's last name"

printf 'edited' > "$work/run/FRIENDS.ORK"
printf 'mine' > "$work/run/ORBECK.CFG"
sh "$script" "$work/run"
[ "$(cat "$work/run/FRIENDS.ORK")" = edited ] || fail "an existing book was overwritten"
[ "$(cat "$work/run/ORBECK.CFG")" = mine ] || fail "an existing ORBECK.CFG was overwritten"
echo "prepare_run: ok"
