#!/usr/bin/env bash
# Adds a record by typing it into the real binary in an 80 x 25 tmux pane (Backspace and Ins
# included), sorts the book by last name, searches for the new record and finds it; then checks
# the book file's bytes.
# Usage: bash add_sort_search_test.sh <path-to-orbeck-binary>
set -euo pipefail

binary=$(realpath "$1")
work=$(mktemp -d)
socket="orbeck-records-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  tmux -L "$socket" capture-pane -p -t orbeck >&2 || true
  exit 1
}

screen() { tmux -L "$socket" capture-pane -p -t orbeck; }

# Polls the pane until it shows the text (a fixed string), for up to 10 seconds.
wait_for() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

# Polls until the cursor stands on the given row and column (counted from 1).
wait_for_cursor() {
  for _ in $(seq 200); do
    [ "$(tmux -L "$socket" display-message -p -t orbeck '#{cursor_y} #{cursor_x}')" = \
      "$(($1 - 1)) $(($2 - 1))" ] && return 0
    sleep 0.05
  done
  fail "timed out waiting for the cursor at row $1, column $2"
}

keys() { tmux -L "$socket" send-keys -t orbeck "$@"; }

cd "$work"
printf '305\r\nCOM1:\r\nWORK\r\nNO\r\n' > ORBECK.CFG
# Two records, as the add form leaves them: the names filled, every other byte zero.
python3 - <<'PY'
def record(first, last):
    r = bytearray(256)
    r[33:63] = first.ljust(30).encode()
    r[63:93] = last.ljust(30).encode()
    return bytes(r)
open("WORK.ORK", "wb").write(record("Cy", "Young") + record("Bob", "Adams"))
PY

tmux -L "$socket" new-session -d -s orbeck -x 80 -y 25 -c "$work" \
  "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 '$binary'"
wait_for "Press any key to continue"
keys x
wait_for "Book: [WORK.ORK]"

# A - Add: category typed as "Frends", then Ins puts the missing i back; first name "Zoee"
# with Backspace; last name; Enter on the other nine fields; N ends the command.
keys a
wait_for_cursor 2 43
keys -l Frends
wait_for_cursor 2 49
keys Left Left Left Left IC
wait_for_cursor 2 45
keys -l i
keys IC Enter
wait_for_cursor 4 43
keys -l Zoee
wait_for_cursor 4 47
keys BSpace
wait_for_cursor 4 46
keys Enter
wait_for_cursor 5 43
keys -l Quill
keys Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter
wait_for "Enter another? (Y/N) :"
keys -l n
keys Enter
wait_for "Total Records  │ 3"
screen | grep -qF "Category  : Friends" || fail "the new record is not shown"

# F - Sort by last name: Adams, Quill, Young. The current record keeps its number, 3.
keys f
wait_for "Sort by LAST NAME"
keys Down Enter
wait_for "Last Name : Young"

# E - Search for the new record.
keys e
wait_for "Locate a record"
wait_for_cursor 10 45
keys -l zoe
keys Enter
wait_for_cursor 11 45
keys -l QUILL
keys Enter
wait_for "Current Record │ 2"
wait_for "First Name: Zoe"
screen | grep -qF "Last Name : Quill" || fail "the found record is not shown"

keys q
wait_for "Press any key to continue"
keys x
for _ in $(seq 200); do
  tmux -L "$socket" has-session -t orbeck 2>/dev/null || break
  sleep 0.05
done

python3 - <<'PY' || fail "the book file is not as expected"
data = open("WORK.ORK", "rb").read()
assert len(data) == 3 * 256, len(data)
records = [data[i:i + 256] for i in range(0, len(data), 256)]
assert [r[63:93].rstrip(b" ") for r in records] == [b"Adams", b"Quill", b"Young"], records
new = records[1]
assert new[0:3] == bytes(3), new[0:3]                 # never marked
assert new[3:33] == b"Friends".ljust(30), new[3:33]
assert new[33:63] == b"Zoe".ljust(30), new[33:63]
assert new[93:94] == b" ", new[93:94]                 # Enter on an empty field stores a blank
assert new[157:166] == b" " * 9, new[157:166]
PY
echo "PASS"
