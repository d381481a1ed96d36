# Files in the shapes other programs export (tests/e2e/foreign/) give the records their rows
# hold, with Python's csv as the oracle; the import reports what it did not store as it stands.
set -euo pipefail
BIN=$(realpath "$1")
HERE=$(dirname "$(realpath "$0")")
command -v python3 >/dev/null || { echo "SKIP: the csv oracle needs python3"; exit 77; }
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR"
export LC_ALL=C.UTF-8
printf '305,COM1:,WORK,YES\r\n' >ORBECK.CFG
python3 "$HERE/foreign_files.py" "$BIN"

fail() { echo "FAIL: $*" >&2; exit 1; }
# A header alone imports nothing and succeeds; a header item without a letter or digit is no
# field name for list either.
: >WORK.ORK
printf 'First Name,Last Name\r\n' >header.csv
"$BIN" import WORK header.csv 2>err.txt || fail "a header alone: $(cat err.txt)"
grep -q "0 records imported" err.txt || fail "a header alone: $(cat err.txt)"
status=0
"$BIN" list WORK --field '=x' >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "list --field =x: exit $status"
# A Windows-1252 CSV, as Outlook writes it by default: the import says which code set it took.
printf 'First Name,Last Name\r\nJos\xe9,M\xfcller\r\n' >cp1252.csv
"$BIN" import WORK cp1252.csv 2>err.txt
grep -q "read as Windows-1252" err.txt || fail "cp1252.csv: $(cat err.txt)"
"$BIN" list WORK --field 'last name=MÜLLER' | grep -q "José,Müller" || fail "cp1252.csv not converted"
echo "foreign files: ok"
