# Adds a record by typing it into the real binary (Backspace and Ins included), sorts the book
# by last name, searches for the new record and finds it; then checks the book file's bytes.
source "$(dirname "$0")/lib.sh"

cursor_is() { [ "$(tm display -p -t orbeck '#{cursor_y} #{cursor_x}')" = "$(($1 - 1)) $(($2 - 1))" ]; }
# Waits until the cursor stands on row $1, column $2 (counted from 1).
wait_for_cursor() { poll "the cursor at row $1, column $2" cursor_is "$1" "$2"; }

write_config 305 COM1: WORK NO
# Two records, as the add form leaves them: the names filled, every other byte zero.
python3 - "$E2E_DIR/WORK.ORK" <<'PY'
import sys
def record(first, last):
    r = bytearray(256)
    r[33:63] = first.ljust(30).encode()
    r[63:93] = last.ljust(30).encode()
    return bytes(r)
open(sys.argv[1], "wb").write(record("Cy", "Young") + record("Bob", "Adams"))
PY
start_at_main_menu
wait_for "Book: [WORK.ORK]"

# A - Add: the category typed as "Frends", then Ins puts the missing i in; the first name
# typed "Zoee" and Backspace; the last name; Enter on the other nine fields; N ends the command.
send_keys a
wait_for_cursor 2 43
send_keys -l Frends
wait_for_cursor 2 49
send_keys Left Left Left Left IC
wait_for_cursor 2 45
send_keys -l i
send_keys IC Enter
wait_for_cursor 4 43
send_keys -l Zoee
wait_for_cursor 4 47
send_keys BSpace
wait_for_cursor 4 46
send_keys Enter
wait_for_cursor 5 43
send_keys -l Quill
send_keys Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter
wait_for "Enter another? (Y/N) :"
send_keys -l n
send_keys Enter
wait_for "Total Records  │ 3"
expect_screen_has "Category  : Friends"

# F - Sort by last name: Adams, Quill, Young. The current record keeps its number, 3.
send_keys f
wait_for "Sort by LAST NAME"
send_keys Down Enter
wait_for "Last Name : Young"

# E - Search for the new record.
send_keys e
wait_for "Locate a record"
wait_for_cursor 10 45
send_keys -l zoe
send_keys Enter
wait_for_cursor 11 45
send_keys -l QUILL
send_keys Enter
wait_for "Current Record │ 2"
expect_screen_has "First Name: Zoe"
expect_screen_has "Last Name : Quill"

quit_cleanly

python3 - "$E2E_DIR/WORK.ORK" <<'PY' || fail "the book file is not as expected"
import sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 3 * 256, len(data)
records = [data[i:i + 256] for i in range(0, len(data), 256)]
assert [r[63:93].rstrip(b" ") for r in records] == [b"Adams", b"Quill", b"Young"], records
new = records[1]
assert new[0:3] == bytes(3), new[0:3]              # never marked
assert new[3:33] == b"Friends".ljust(30), new[3:33]
assert new[33:63] == b"Zoe".ljust(30), new[33:63]
assert new[93:94] == b" ", new[93:94]              # Enter on an empty field stores a blank
assert new[157:166] == b" " * 9, new[157:166]
PY
