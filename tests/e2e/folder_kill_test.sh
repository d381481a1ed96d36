#!/usr/bin/env bash
# The folder export killed (SIGKILL) and ended by SIGTERM at random moments while it replaces
# every card of a book of 3,000 records by those of another: after each, every card in the
# folder is whole, the card of one book or of the other; SIGTERM leaves no temporary file, and
# after the next whole run the folder is the book's cards alone, with no temporary file.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

kills=${FOLDER_KILLS:-30}
terms=${FOLDER_TERMS:-6}
cd "$E2E_DIR"
write_config 408 COM1: A YES

# Books A and B: the same 3,000 people, each last name other in B, so that every card differs.
python3 - <<'PY'
import random
random.seed(11)
firsts = ["".join(random.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(8)) for _ in range(3000)]
def record(first, last):
    text = "   " + "Cat".ljust(30) + first.ljust(30) + last.ljust(30)
    return text.ljust(256, " ").encode()
open("A.ORK", "wb").write(b"".join(record(f, "Last%05d" % i) for i, f in enumerate(firsts)))
open("B.ORK", "wb").write(b"".join(record(f, "Other%05d" % i) for i, f in enumerate(firsts)))
PY

# The cards each book's export writes.
for book in A B; do
  "$ORBECK_BIN" export "$book" "ref$book/" || fail "export of $book"
done
[ "$(ls refA | wc -l)" -eq 3000 ] || fail "refA holds $(ls refA | wc -l) cards"

# The cards either book gives, by name, as one file: read once rather than at every check.
python3 - <<'PY'
import os, json
cards = {}
for ref in ("refA", "refB"):
    for name in os.listdir(ref):
        cards.setdefault(name, []).append(open(ref + "/" + name, "rb").read().hex())
json.dump(cards, open("cards.json", "w"))
PY

# Every card in the folder is one that A or B gives, byte for byte; with "none", no temporary
# file is left either.
check_folder() {
  python3 - "$1" <<'PY' || fail "after $2: the folder is not whole"
import json, os, re, sys
temps = [n for n in os.listdir("cards") if re.fullmatch(r"\..*\.orbeck-[A-Za-z0-9]{6}", n)]
if sys.argv[1] == "none" and temps:
    sys.exit("temporary files left: %s" % temps[:3])
given = json.load(open("cards.json"))
for name in os.listdir("cards"):
    if name.startswith("."):
        continue
    data = open("cards/" + name, "rb").read().hex()
    if data not in given.get(name, []):
        sys.exit("%s is no card either book gives (%d bytes)" % (name, len(data) // 2))
PY
}

# A whole export of the book, and the folder it leaves: its cards alone, no temporary file.
export_whole() {
  "$ORBECK_BIN" export "$1" cards/ 2>export.err || fail "export of $1: $(cat export.err)"
  check_folder none "the whole export of $1"
  diff -r -x .orbeck.lock "ref$1" cards >/dev/null || fail "the folder is not the cards of $1"
}

export_whole A
start=$(date +%s%N)
export_whole B
span_ms=$(( ($(date +%s%N) - start) / 1000000 + 1 ))

# A random moment within one export's time.
moment() { awk -v r="$RANDOM" -v span="$span_ms" 'BEGIN { printf "%.3f", r / 32768 * span / 1000 }'; }

book=A
for i in $(seq "$kills"); do
  "$ORBECK_BIN" export "$book" cards/ 2>/dev/null &
  pid=$!
  sleep "$(moment)"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check_folder any "kill $i"
  book=$([ "$book" = A ] && echo B || echo A)
done
export_whole "$book"

for i in $(seq "$terms"); do
  book=$([ "$book" = A ] && echo B || echo A)
  "$ORBECK_BIN" export "$book" cards/ 2>term.err &
  pid=$!
  sleep "$(moment)"
  kill -TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 143 ] || fail "SIGTERM $i: exit $status: $(cat term.err)"
  check_folder none "SIGTERM $i"
done
export_whole A
echo "PASS"
