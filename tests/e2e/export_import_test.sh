#!/usr/bin/env bash
# Exports a two-record book to an ASCII file and imports it back, through the real binary in
# an 80 x 25 tmux pane: the file's bytes, the book's bytes and the counters on the screen.
set -euo pipefail

binary=$(realpath "$1")
work=$(mktemp -d)
socket="orbeck-export-import-$$"
run_tmux() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  run_tmux kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  run_tmux capture-pane -p -t e2e >&2 || true
  exit 1
}

# Polls the screen until it matches the extended regular expression, for up to 10 seconds.
wait_for() {
  local pattern=$1
  for _ in $(seq 200); do
    run_tmux capture-pane -p -t e2e | grep -Eq -- "$pattern" && return 0
    sleep 0.05
  done
  fail "the screen never showed /$pattern/"
}

wait_for_exit() {
  for _ in $(seq 200); do
    [ "$(run_tmux display-message -p -t e2e '#{pane_dead}')" = 1 ] && return 0
    sleep 0.05
  done
  fail "the program did not end"
}

cd "$work"
printf '305\r\nCOM1:\r\nFRIENDS\r\nYES\r\n' > ORBECK.CFG
python3 - <<'PY'
fields = [("", 3), ("Work", 30), ("Ann", 30), ("Lee, Jr.", 30), ("Q", 1), ("1 Main St", 30),
          ("Miami", 30), ("FL", 3), ("33101", 9), ("3055551234", 10), ("", 10),
          ("said \"hi\"", 35), ("", 35)]
def record(first):
    data = b"".join((first if i == 2 else text).ljust(width).encode("latin-1")
                    for i, (text, width) in enumerate(fields))
    assert len(data) == 256
    return data
open("FRIENDS.ORK", "wb").write(record("Ann") + record("Bob"))
PY

run_tmux new-session -d -s e2e -x 80 -y 25 -c "$work" "$binary" \; set-option -t e2e remain-on-exit on
wait_for "Press any key to continue"
run_tmux send-keys -t e2e Space
wait_for "Total Records[^0-9]+2 "

run_tmux send-keys -t e2e m
wait_for "ASCII File Name:"
run_tmux send-keys -t e2e out Enter
wait_for "First Name: Ann"
[ -f OUT.ASC ] || fail "OUT.ASC was not written"
python3 - <<'PY' || fail "OUT.ASC is not the expected exchange file"
import csv
raw = open("OUT.ASC", "rb").read()
line = ('"Work","{}","Lee, Jr.","Q","1 Main St","Miami","FL","33101","(305)555-1234",'
        '"(   )   -    ","said ""hi""",""\r\n')
assert raw == (line.format("Ann") + line.format("Bob")).encode(), raw
rows = list(csv.reader(open("OUT.ASC", newline="", encoding="latin-1")))
assert [len(r) for r in rows] == [12, 12] and rows[1][10] == 'said "hi"', rows
PY

run_tmux send-keys -t e2e n
wait_for "ASCII File Name:"
run_tmux send-keys -t e2e Out Enter
wait_for "Total Records[^0-9]+4 "
wait_for "Current Record[^0-9]+1 "
python3 - <<'PY' || fail "the imported records differ from the exported ones"
book = open("FRIENDS.ORK", "rb").read()
assert len(book) == 4 * 256, len(book)
assert book[512:] == book[:512], "records 3 and 4 are not copies of 1 and 2"
PY

run_tmux send-keys -t e2e n
wait_for "ASCII File Name:"
run_tmux send-keys -t e2e none Enter
wait_for "ASCII File NONE.ASC not found"
wait_for "First Name: Ann"

run_tmux send-keys -t e2e q
wait_for "Press any key to continue"
run_tmux send-keys -t e2e Space
wait_for_exit
status=$(run_tmux display-message -p -t e2e '#{pane_dead_status}')
[ "$status" = 0 ] || fail "exit status $status"
[ "$(stat -c %s FRIENDS.ORK)" = 1024 ] || fail "the book changed after the import"
echo "PASS"
