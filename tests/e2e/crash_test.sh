#!/usr/bin/env bash
# SIGKILL at random moments of sort, removal, import, export and edit of a large book, through
# the real binary in tmux. After each kill: the book is the old one or the new one (for an
# import, the old one and whole imported records), no record is half written, and the next
# start leaves no temporary file. CRASH_KILLS sets the number of kills (make crashtest: 300).
set -euo pipefail

source "$(dirname "$0")/lib.sh"

kills=${CRASH_KILLS:-30}
cd "$E2E_DIR"
write_config 408 COM1: BOOK YES

# 32000 records in random first-name order, every tenth marked for deletion; an import file of
# 500 records.
python3 - <<'PY'
import random
random.seed(7)
def record(i, marked):
    first = "".join(random.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(8))
    text = ("***" if marked else "   ") + "Cat".ljust(30) + first.ljust(30) + ("Last%05d" % i).ljust(30)
    return text.ljust(256, "x").encode()
open("OLD.ORK", "wb").write(b"".join(record(i, i % 10 == 0) for i in range(32000)))
lines = ['"C","Imp%04d","Last","Q","1 Main St","Town","ST","12345","4085551234","","",""\r\n' % i
         for i in range(500)]
open("IN.ASC", "w", newline="").write("".join(lines))
PY

pane_dead() { [ "$(tm display -p -t orbeck '#{pane_dead}')" = 1 ]; }

start_fresh() {
  tm kill-session -t orbeck 2>/dev/null || true
  start_at_main_menu
}

# The keys of each command, typed at the main menu. The edit puts "Edited" in the first field,
# keeps the other eleven and saves.
run_command() {
  case $1 in
    sort) send_keys f; wait_for "Sort by FIRST NAME"; send_keys Enter ;;
    removal) send_keys p ;;
    import) send_keys n; wait_for "ASCII File Name:"; send_keys -l in; send_keys Enter ;;
    export) send_keys m; wait_for "ASCII File Name:"; send_keys -l out; send_keys Enter ;;
    edit) send_keys b; send_keys -l Edited; for _ in $(seq 12); do send_keys Enter; done
          send_keys -l y; send_keys Enter ;;
  esac
}

# One run of each command to its end gives the new book (and export file) a killed run may leave.
commands=(sort removal import export edit)
for c in "${commands[@]}"; do
  cp OLD.ORK BOOK.ORK
  rm -f OUT.ASC
  start_fresh
  start=$(date +%s%N)
  run_command "$c"
  quit_cleanly
  echo $(( ($(date +%s%N) - start) / 1000000 )) >"$c.ms"
  cp BOOK.ORK "$c.NEW"
  [ -f OUT.ASC ] && cp OUT.ASC "$c.OUT"
  cmp -s BOOK.ORK OLD.ORK && [ "$c" != export ] && fail "$c changed nothing"
done

for i in $(seq "$kills"); do
  c=${commands[$((i % ${#commands[@]}))]}
  cp OLD.ORK BOOK.ORK
  rm -f OUT.ASC
  start_fresh
  # A moment anywhere in the command's run, its keys included.
  delay=$(python3 -c "import random; print(random.uniform(0, $(cat "$c.ms") / 1000))")
  run_command "$c" &
  keys=$!
  sleep "$delay"
  kill -KILL "$(orbeck_pid)" 2>/dev/null || true
  wait "$keys" 2>/dev/null || true
  # The raw terminal a kill leaves may wrap the wrapper's report: ask tmux instead.
  poll "the killed ORBECK's pane to end" pane_dead
  python3 - "$c" <<'PY' || fail "kill $i during $c: the book is neither old nor new"
import sys
command = sys.argv[1]
book, old, new = (open(n, "rb").read() for n in ("BOOK.ORK", "OLD.ORK", command + ".NEW"))
assert len(book) % 256 == 0, "a record half written: %d bytes" % len(book)
if command == "import":
    assert book.startswith(old) and new.startswith(book), "not the old book plus whole records"
else:
    assert book in (old, new), "a mix of old and new"
PY
  if [ "$c" = export ] && [ -f OUT.ASC ]; then
    cmp -s OUT.ASC export.OUT || fail "kill $i during export: OUT.ASC is part written"
  fi
  # The next start removes what the killed rewrite left; an export's is removed by the next
  # export of the same file.
  start_fresh
  [ "$c" = export ] && run_command export
  quit_cleanly
  leftovers=$(find . -name '*orbeck-*')
  [ -z "$leftovers" ] || fail "kill $i during $c left $leftovers"
done
echo "PASS ($kills kills)"
