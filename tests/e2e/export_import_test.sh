#!/usr/bin/env bash
# Exports a two-record book to an ASCII file and imports it back, through the real binary in
# an 80 x 25 tmux pane: the file's bytes, the book's bytes and the counters on the screen.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
write_config 305 COM1: FRIENDS YES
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

start_at_main_menu
wait_for "Total Records  │ 2 "

send_keys m
wait_for "ASCII File Name:"
send_keys out Enter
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

send_keys n
wait_for "ASCII File Name:"
send_keys Out Enter
wait_for "Total Records  │ 4 "
wait_for "Current Record │ 1 "
python3 - <<'PY' || fail "the imported records differ from the exported ones"
book = open("FRIENDS.ORK", "rb").read()
assert len(book) == 4 * 256, len(book)
assert book[512:] == book[:512], "records 3 and 4 are not copies of 1 and 2"
PY

send_keys n
wait_for "ASCII File Name:"
send_keys none Enter
wait_for "ASCII File NONE.ASC not found"
# A key pressed during the notice ends it and is then read as a command: G, the next record.
send_keys g
wait_for_gone "ASCII File NONE.ASC not found"
wait_for "First Name: Bob"
wait_for "Current Record │ 2 "
expect_screen_has "Total Records  │ 4 "

quit_cleanly
[ "$(stat -c %s FRIENDS.ORK)" = 1024 ] || fail "the book changed after the import"
echo "PASS"
