# The list, export and import verbs of the real binary: exit statuses, refusals, and what
# each row of an imported file holds, with Python's csv as the oracle. No terminal needed.
set -euo pipefail
BIN=$(realpath "$1")
HERE=$(dirname "$(realpath "$0")")
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
cd "$DIR"
export LC_ALL=C.UTF-8
printf '305,COM1:,WORK,YES\r\n' >ORBECK.CFG

fail() { echo "FAIL: $*" >&2; exit 1; }

# status, a text standard output or error must hold, then the arguments.
check() {
  local status=$1 text=$2 got=0 out
  shift 2
  out=$("$BIN" "$@" 2>&1) || got=$?
  [ "$got" -eq "$status" ] || fail "orbeck $*: exit $got, expected $status: $out"
  printf '%s\n' "$out" | grep -qF -- "$text" || fail "orbeck $*: no \"$text\" in: $out"
}

check 0 "Usage: orbeck list" list --help
check 0 "Usage: orbeck export" export --help
check 0 "Usage: orbeck import" import -h
check 2 "unknown option '--bogus'" list --bogus
check 2 "BOOK and FILE are needed" export WORK
check 2 "extension must be" import WORK notes.txt
check 2 "names no field" list WORK --field colour=red
# A missing book is never created.
check 1 "WORK.ORK" list
check 1 "NEW.ORK" import NEW x.csv
[ ! -e WORK.ORK ] && [ ! -e NEW.ORK ] || fail "a verb created a book"

: >WORK.ORK
printf 'Given Name,Surname,Mobile,City\nJosé,Lee,305-555-0100,Miami\nBo,Day,(954) 555-0101,Tampa\n' >in.csv
check 0 "2 records imported into WORK.ORK" import WORK in.csv
check 0 "1,,José,Lee,,,Miami,,,(305)555-0100" list WORK
check 0 "José" list WORK --field "first name=JOS"
[ "$("$BIN" list WORK --field 'Home Phone=3055550100' | wc -l)" -eq 2 ] || fail "phone filter"
[ "$("$BIN" list WORK --field 'city=nowhere' | wc -l)" -eq 1 ] || fail "filter kept a record"
# A CP437 .ASC holds é as one byte 0x82.
check 0 "" export WORK out.asc
grep -q $'Jos\x82' out.asc || fail "out.asc is not code page 437"
check 0 "" export WORK out.csv
check 0 "" export WORK out.tsv
check 0 "" export WORK out.vcf
grep -q '^FN:José Lee' out.vcf || fail "out.vcf: no FN"
# The same book exports the same cards.
cp out.vcf first.vcf
check 0 "" export WORK out.vcf
cmp -s out.vcf first.vcf || fail "a second export differs"
# An empty book's export imports back as no record.
: >EMPTY.ORK
check 0 "" export EMPTY empty.vcf
check 0 "0 records imported into WORK.ORK" import WORK empty.vcf

# "-" is standard output and input through real pipes: the same bytes as the file, the same
# book after an import, in each format; a bad --format is bad usage.
for format in asc csv tsv vcf; do
  "$BIN" export WORK - --format "$format" | cmp -s - "out.$format" || fail "export to - as $format"
  : >FILE.ORK
  : >PIPE.ORK
  "$BIN" import FILE "out.$format" 2>/dev/null
  "$BIN" export WORK - --format "$format" | "$BIN" import PIPE - --format "$format" 2>/dev/null
  cmp -s FILE.ORK PIPE.ORK || fail "import from - as $format"
done
check 2 "--format 'ods': not asc, csv, tsv or vcf" export WORK - --format ods
printf 'First Name\nAnn\n' >one.csv
check 1 "ONE.ORK" import ONE one.csv
check 0 "1 record imported into ONE.ORK" import --create ONE one.csv

# A damaged record stops the import with status 1; the records before it stay.
printf '"a","b"\n"c","d\n' >bad.asc
check 1 "line 2: a quoted item runs to the end" import WORK bad.asc
[ "$(stat -c %s WORK.ORK)" -eq $((3 * 256)) ] || fail "bad.asc: the record before the damage is not kept"
# A damaged card costs only itself: cards joined by cat, one of them cut short before its
# END:VCARD, give every whole card, the cut one reported by its first line, and status 1.
: >JOINED.ORK
check 1 "joined_cut.vcf: line 7: a damaged card, not ended before the next card" \
  import JOINED "$HERE/foreign/joined_cut.vcf"
[ "$("$BIN" list JOINED | cut -d, -f3,4 | tr '\n' ' ')" = "First Name,Last Name Ann,Lee Bo,Day Cy,Roe " ] ||
  fail "joined_cut.vcf: not the three whole cards: $("$BIN" list JOINED)"
printf 'Colour,Size\nred,9\n' >unknown.csv
check 1 "no column of the header names a field" import WORK unknown.csv

# A book another program holds with flock is refused as such and left alone.
before=$(md5sum WORK.ORK)
skipped=""
if ! command -v flock >/dev/null; then
  skipped+=" the lock check needs flock (util-linux);"
else
  flock -n WORK.ORK "$BIN" import WORK in.csv >flock.out 2>&1 && fail "a locked book was imported into"
  grep -q "locked by another program" flock.out || fail "no lock message: $(cat flock.out)"
  [ "$before" = "$(md5sum WORK.ORK)" ] || fail "the locked book changed"
fi

# Output that cannot be written is a failure.
if [ -w /dev/full ]; then
  "$BIN" list WORK >/dev/full 2>/dev/null && fail "list to a full device succeeded"
else
  skipped+=" the full-device check needs /dev/full;"
fi

command -v python3 >/dev/null || { echo "SKIP: the csv oracle needs python3"; exit 77; }
python3 "$HERE/exchange_oracle.py" "$BIN"
[ -z "$skipped" ] || { echo "SKIP:$skipped"; exit 77; }
