#!/usr/bin/env bash
# What reaches the disk and when, read from the system calls (strace): a book made at start-up
# has its directory synced, and each added record is flushed before the next form.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

cd "$E2E_DIR"
if ! strace -o /dev/null true 2>/dev/null; then
  echo "SKIP: strace is missing or cannot trace here"
  exit 77
fi
write_config 408 COM1: ADDRESS YES
start_command_in "$E2E_DIR" \
  strace -f -o "$E2E_DIR/calls" -e trace=openat,fsync,fdatasync,pwrite64 "$ORBECK_BIN" NEW
leave_title_panel

# The descriptor the book was created on, then its directory's sync.
python3 - <<'PY' || fail "the new book's directory was not synced"
import re
calls = open("calls").read()
made = re.search(r'openat\(AT_FDCWD, "NEW.ORK", [^)]*O_CREAT\|O_EXCL[^)]*\) = (\d+)', calls)
assert made, calls
after = calls[made.end():]
folder = re.search(r'openat\(AT_FDCWD, "\./?", [^)]*O_DIRECTORY[^)]*\) = (\d+)', after)
assert folder and re.search(r"fsync\(%s\)" % folder.group(1), after[folder.end():]), after
PY

send_keys a
for _ in $(seq 12); do send_keys -l r; send_keys Enter; done
wait_for "Enter another? (Y/N) :"
# Before the answer: the record is written and flushed.
poll "the first record flushed" python3 - <<'PY'
import re, sys
calls = open("calls").read()
fd = re.search(r'openat\(AT_FDCWD, "NEW.ORK", [^)]*\) = (\d+)', calls).group(1)
write = re.search(r"pwrite64\(%s, .*, 256, 0\) = 256" % fd, calls)
sys.exit(0 if write and re.search(r"fdatasync\(%s\)" % fd, calls[write.end():]) else 1)
PY
send_keys -l n
send_keys Enter
quit_cleanly
[ "$(stat -c %s NEW.ORK)" = 256 ] || fail "the record is not in the book"
echo "PASS"
