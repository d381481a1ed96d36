#!/usr/bin/env bash
# Every command that writes, run against a file-size limit (prlimit --fsize) and a full file
# system (a small tmpfs; mounting one needs root, so without it the test is reported as
# skipped once the first half has passed). The book
# keeps every record, the program says what happened, no temporary file is left and the
# terminal is put back.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

# A 48-record book: 12288 bytes, three whole pages, so that the next record needs a new one.
make_book() {
  python3 - "$1" <<'PY'
import sys
rec = lambda i: (("***" if i % 4 == 0 else "   ") + "Cat".ljust(30) + ("N%02d" % (47 - i)).ljust(30)).ljust(256, "x")
open(sys.argv[1], "wb").write("".join(rec(i) for i in range(48)).encode())
lines = ['"C","Imp%03d","Last","","","","","","","","",""\r\n' % i for i in range(100)]
open(sys.argv[1].rsplit("/", 1)[0] + "/IN.ASC", "w", newline="").write("".join(lines))
PY
}

# name | keys typed at the main menu | what the book must be afterwards: "old" (the command
# failed and must say so) or "changed" (it writes inside the book's pages and succeeds).
cases=(
  "add|a Xy Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter n Enter|old"
  "import|n in Enter|old"
  "sort|f Enter|old"
  "removal|p|old"
  "export|m out Enter|old"
  "edit|b Z Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter y Enter|changed"
  "mark|g c|changed"
  "unmark|d|changed"
)

# Runs one case in directory dir under the wrapper (a command prefix, maybe empty); message is
# what the failure must say.
run_case() {
  local dir=$1 wrapper=$2 message=$3 row=$4
  local name=${row%%|*} rest=${row#*|}
  local keys=${rest%|*} expect=${rest##*|}
  rm -f "$dir/OUT.ASC"
  make_book "$dir/BOOK.ORK"
  cp "$dir/BOOK.ORK" "$E2E_DIR/OLD.ORK"
  write_config 408 COM1: BOOK YES
  cp "$E2E_DIR/ORBECK.CFG" "$dir/"
  # On the small file system, everything that is left is taken.
  if [ "$dir" = "$E2E_DIR/full" ]; then
    rm -f "$dir/FILL"
    dd if=/dev/zero of="$dir/FILL" bs=4096 status=none 2>/dev/null || true
  fi
  tm kill-session -t orbeck 2>/dev/null || true
  start_command_in "$dir" $wrapper "$ORBECK_BIN"
  leave_title_panel
  for key in $keys; do
    case $key in Enter|Space) send_keys "$key" ;; *) send_keys -l "$key" ;; esac
  done
  # The message may be a notice that goes after two seconds, or the last line at the exit.
  [ "$expect" = old ] && wait_for "$message"
  # A command whose own file failed goes on; one whose book write failed ends the program.
  if screen_lacks "exit "; then
    send_keys q
    wait_for "Press any key to continue"
    send_keys Space
  fi
  report=$(wait_for_exit)
  case $report in
    *"terminal cooked") ;;
    *) fail "$name under $wrapper: $report" ;;
  esac
  if [ "$expect" = old ]; then
    cmp -s "$dir/BOOK.ORK" "$E2E_DIR/OLD.ORK" || fail "$name under $wrapper: the book changed"
  else
    [ "$report" = "exit 0, terminal cooked" ] || fail "$name under $wrapper: $report"
    [ "$(stat -c %s "$dir/BOOK.ORK")" = 12288 ] || fail "$name under $wrapper: records lost"
    cmp -s "$dir/BOOK.ORK" "$E2E_DIR/OLD.ORK" && fail "$name under $wrapper: nothing written"
  fi
  [ ! -f "$dir/OUT.ASC" ] || [ "$name" != export ] || fail "export under $wrapper: a part file"
  leftovers=$(find "$dir" -name '*orbeck-*')
  [ -z "$leftovers" ] || fail "$name under $wrapper left $leftovers"
}

cd "$E2E_DIR"
mkdir limited
for row in "${cases[@]}"; do
  run_case "$E2E_DIR/limited" "prlimit --fsize=8192 --" "File too large" "$row"
done

if [ "$(id -u)" = 0 ] && mkdir full && mount -t tmpfs -o size=64k tmpfs full 2>/dev/null; then
  trap 'umount "$E2E_DIR/full" 2>/dev/null || true; e2e_cleanup' EXIT
  for row in "${cases[@]}"; do
    run_case "$E2E_DIR/full" "" "Disk full" "$row"
  done
else
  echo "SKIP: the full file system half needs root to mount a tmpfs"
  exit 77
fi
echo "PASS"
