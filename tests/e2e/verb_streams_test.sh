# The verbs' standard streams and books as a process meets them: a closed standard output, a
# directory or an endless line on standard input, a book named by its path from another
# directory, no ORBECK.CFG, and a book --create made for an import that fails.
set -euo pipefail
BIN=$(realpath "$1")
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR"
export LC_ALL=C.UTF-8

fail() { echo "FAIL: $*" >&2; exit 1; }

# status, then the exact standard error expected, then the command; standard output to out,
# or closed when CLOSED_OUT is set.
expect() {
  local status=$1 err=$2 got=0
  shift 2
  if [ -n "${CLOSED_OUT:-}" ]; then
    "$@" 2>err >&- || got=$?
  else
    "$@" >out 2>err || got=$?
  fi
  [ "$got" -eq "$status" ] || fail "$*: exit $got, expected $status: $(cat err)"
  [ "$(cat err)" = "$err" ] || fail "$*: standard error: $(cat err), expected: $err"
}

mkdir books work
printf 'First Name,Last Name,Home Phone,Work Phone\nAna,O'"'"'Brien-Núñez,305-555-0100,954-555-0209\n' \
  >books/in.csv
cd work
# No ORBECK.CFG here or there: a book by its path, created and filled.
expect 0 "orbeck: 1 record imported into ../books/WORK.ORK" \
  "$BIN" import --create ../books/work ../books/in.csv
[ -f ../books/WORK.ORK ] || fail "the book was not created as WORK.ORK"
expect 0 "" "$BIN" list ../books/WORK.ORK --field "Last Name=o'brien-NÚÑEZ"
grep -q "^1,,Ana,O'Brien-Núñez," out || fail "the folded filter found nothing: $(cat out)"
expect 0 "" "$BIN" list "$DIR/books/WORK.ORK" --field Phones=0209
[ "$(wc -l <out)" -eq 2 ] || fail "Phones=0209 did not find the work phone"
expect 0 "" "$BIN" list ../books/WORK --any 954-555
[ "$(wc -l <out)" -eq 2 ] || fail "--any did not find the work phone"
expect 0 "" "$BIN" export ../books/WORK cards.vcf
expect 0 "orbeck: no ORBECK.CFG here: the .asc file holds all twelve fields" \
  "$BIN" export ../books/WORK all.asc
expect 1 "orbeck: no BOOK given, and no ORBECK.CFG here to name one" "$BIN" list
expect 1 "orbeck: '../books/in.csv' is no book: the name of a book's file ends in .ORK" \
  "$BIN" import ../books/in.csv cards.vcf
# A book named by its path is locked as one named by its name is.
if command -v flock >/dev/null; then
  expect 1 "orbeck: ../books/WORK.ORK is locked by another program" \
    flock -n ../books/WORK.ORK "$BIN" list ../books/WORK.ORK
fi

# A closed standard output: the verbs whose data goes there fail; an export to a file does not.
CLOSED_OUT=1
expect 1 "orbeck: standard output is closed" "$BIN" list ../books/WORK
expect 1 "orbeck: standard output is closed" "$BIN" export ../books/WORK - --format vcf
expect 0 "" "$BIN" export ../books/WORK again.vcf
CLOSED_OUT=
cmp -s again.vcf cards.vcf || fail "the export with standard output closed differs"

# A directory on standard input is refused; the book --create made for it is removed.
expect 1 "orbeck: Path/File access error: standard input (a directory)
orbeck: NEW.ORK removed: it was created for the import, which put no record in it" \
  "$BIN" import --create NEW - --format vcf <.
[ ! -e NEW.ORK ] || fail "a book was left behind"
expect 1 "orbeck: File not found: missing.vcf (no such file)
orbeck: 0 records imported into NEW.ORK
orbeck: NEW.ORK removed: it was created for the import, which put no record in it" \
  "$BIN" import --create NEW missing.vcf
[ ! -e NEW.ORK ] || fail "a book was left behind"

# Standard input is read in chunks: an endless line ends the import under a memory limit far
# below what reading it whole would take, and the book keeps its record.
command -v prlimit >/dev/null || { echo "SKIP: the memory limit needs prlimit (util-linux)"; exit 77; }
expect 1 "orbeck: standard input: line 1 is longer than 16 MiB, the longest line read
orbeck: 0 records imported into ../books/WORK.ORK" \
  prlimit --as=200000000 "$BIN" import ../books/WORK - --format csv </dev/zero
expect 1 "orbeck: standard input: line 2 is longer than 16 MiB, the longest line read
orbeck: 0 records imported into ../books/WORK.ORK" \
  prlimit --as=200000000 sh -c '{ printf "First Name\n"; cat /dev/zero; } | "$1" import ../books/WORK - --format csv' sh "$BIN"
[ "$(stat -c %s ../books/WORK.ORK)" -eq 256 ] || fail "the book changed"
# A large text on standard input imports under the same limit.
expect 0 "orbeck: 2 records imported into ../books/WORK.ORK" \
  prlimit --as=200000000 sh -c '{ printf "First Name\nJosé\n"; yes "" | head -c 300000000; printf "Bo\n"; } | "$1" import ../books/WORK - --format csv' sh "$BIN"
