#!/usr/bin/env bash
# An import racing another program that truncates the book: whatever moment the truncation
# lands at, the import never says it succeeded while the book holds records of zero bytes (the
# old records lost under a write past the new end). It either ends before the truncation, or
# says the book changed and exits 1. Where strace can run, each write of the book is held back
# a moment as it starts (after the check before it), so that the truncation often lands there.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

command -v python3 >/dev/null || { echo "SKIP: the race needs python3"; exit 77; }
cd "$E2E_DIR"
write_config 305 COM1: FRIENDS YES
run=("$ORBECK_BIN")
if strace -o /dev/null true 2>/dev/null; then
  run=(strace -f -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_enter=5000 "$ORBECK_BIN")
fi
python3 - "${run[@]}" <<'PY'
import os, random, subprocess, sys, time

orbeck = sys.argv[1:]
ROUNDS = int(os.environ.get("RACE_ROUNDS", "200"))
RECORD = 256

with open("in.csv", "w") as f:
    f.write("First Name,Last Name,City\n")
    for i in range(12000):
        f.write(f"Ann{i},Lee{i},Miami\n")
with open("base.csv", "w") as f:
    f.write("First Name,Last Name\n")
    for i in range(2000):
        f.write(f"Old{i},Book{i}\n")
open("FRIENDS.ORK", "wb").close()
subprocess.run([*orbeck, "import", "friends", "base.csv"], check=True, stderr=subprocess.DEVNULL)
with open("FRIENDS.ORK", "rb") as f:
    base = f.read()

def import_once():
    with open("FRIENDS.ORK", "wb") as f:
        f.write(base)
    start = time.monotonic()
    subprocess.run([*orbeck, "import", "friends", "in.csv"], capture_output=True)
    return time.monotonic() - start

# The truncation lands anywhere in the import's run, from its start to its end.
span = max(import_once() for _ in range(3))
successes = refused = 0
for round_ in range(ROUNDS):
    with open("FRIENDS.ORK", "wb") as f:
        f.write(base)
    process = subprocess.Popen([*orbeck, "import", "friends", "in.csv"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(random.uniform(0, span))
    os.truncate("FRIENDS.ORK", 0)
    _, err = process.communicate()
    if process.returncode != 0:
        refused += 1
        continue
    successes += 1
    with open("FRIENDS.ORK", "rb") as f:
        book = f.read()
    zeros = sum(1 for i in range(0, len(book) - RECORD + 1, RECORD)
                if book[i:i + RECORD] == bytes(RECORD))
    if zeros:
        sys.exit(f"FAIL: round {round_}: the import said {err.decode().strip()!r} over a book "
                 f"with {zeros} records of zero bytes")
print(f"{ROUNDS} rounds: {successes} imports ended before the truncation, {refused} said the "
      "book changed")
PY
echo "PASS"
