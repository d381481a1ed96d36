# A book carried to a CardDAV server and back through a folder of cards: Radicale serves an
# address book on 127.0.0.1 (a free port, a temporary storage folder, no authentication: any
# name and password, each user their own address books), vdirsyncer keeps the folder that
# `orbeck export BOOK DIR/` writes in step with it, and khard reads the folder. What the server
# holds is read back through vdirsyncer into a second folder, and its cards' ETags (PROPFIND)
# tell which cards a sync changed. Exit 77 (skipped) when radicale, vdirsyncer, khard, curl or
# python3 is missing.
set -euo pipefail
for tool in radicale vdirsyncer khard curl python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/peers_lib.sh" "$1" BOOK
export XDG_CONFIG_HOME="$DIR/config"
SERVER_PID=
stop() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  peers_cleanup
}
trap stop EXIT

start_radicale --auth-type none --rights-type owner_only
URL="http://127.0.0.1:$PORT/orbeck/book/"
# The address book collection, as a CardDAV client makes it.
make_address_book "$URL" orbeck:x

# vdirsyncer: the folder ORBECK writes, and a second folder that reads the server back.
mkdir -p config/vdirsyncer cards readback
cat >config/vdirsyncer/config <<CONF
[general]
status_path = "$DIR/status/"

[pair book]
a = "cards"
b = "server"
collections = null

[pair check]
a = "readback"
b = "server"
collections = null

[storage cards]
type = "filesystem"
path = "$DIR/cards/"
fileext = ".vcf"

[storage readback]
type = "filesystem"
path = "$DIR/readback/"
fileext = ".vcf"

[storage server]
type = "carddav"
url = "$URL"
username = "orbeck"
password = "x"
CONF
sync() { vdirsyncer sync "$@" </dev/null >>sync.log 2>&1 || fail "vdirsyncer sync $*: $(tail -20 sync.log)"; }
vdirsyncer discover </dev/null >sync.log 2>&1 || fail "vdirsyncer discover: $(cat sync.log)"

# The server's cards: one line "href etag" each, sorted.
etags() {
  python3 - "$URL" <<'PY'
import sys, urllib.request, xml.etree.ElementTree as ET
body = b'<?xml version="1.0"?><propfind xmlns="DAV:"><prop><getetag/></prop></propfind>'
request = urllib.request.Request(sys.argv[1], data=body, method="PROPFIND",
                                 headers={"Depth": "1", "Content-Type": "application/xml",
                                          "Authorization": "Basic b3JiZWNrOng="})
tree = ET.fromstring(urllib.request.urlopen(request).read())
lines = []
for response in tree.findall("{DAV:}response"):
    href = response.findtext("{DAV:}href")
    etag = response.findtext(".//{DAV:}getetag")
    if etag and not href.endswith("/"):
        lines.append(f"{href} {etag}")
print("\n".join(sorted(lines)))
PY
}
# The records of a book as CSV rows without their numbers, sorted.
rows() { "$BIN" list "$1" --csv | tail -n +2 | cut -d, -f2- | LC_ALL=C sort; }
# The server's records: read back into the second folder, all its cards into a new book.
server_rows() {
  rm -rf readback status/check* && mkdir readback
  vdirsyncer discover check </dev/null >>sync.log 2>&1 || fail "vdirsyncer discover check"
  sync check
  rm -f SERVER.ORK
  cat readback/*.vcf | "$BIN" import --create SERVER - --format vcf 2>/dev/null
  rows SERVER
}
# The rows of a book in another order or with one record changed, through CSV (a book made new).
rebuild() {
  "$BIN" export BOOK - --format csv | python3 -c "$1" >book.csv
  rm -f NEW.ORK
  "$BIN" import --create NEW book.csv 2>/dev/null
  mv NEW.ORK BOOK.ORK
}

# A book of 300 records: accents, commas, semicolons and backslashes, two-line notes, phones,
# zips of nine digits, and two records alike in every field.
python3 - >book.csv <<'PY'
import csv, sys
w = csv.writer(sys.stdout, lineterminator="\r\n")
w.writerow(["Category", "First Name", "Last Name", "Middle Initial", "Address", "City", "State",
            "Zip Code", "Home Phone", "Work Phone", "Comment 1", "Comment 2"])
first = ["José", "Ann", "Bo", "Zoë", "Dmitri", "Li", "Ève", "O'Neil"]
for i in range(299):
    w.writerow([["Family", "Work", ""][i % 3], first[i % len(first)], f"Núñez{i:03d}",
                "Q" if i % 4 == 0 else "", f"{i} Main St, Apt {i % 7}", "Miami; FL" if i % 5 == 0 else "Tampa",
                "FL", f"33{i:03d}1234" if i % 2 else f"33{i:03d}", f"(305)555-{i:04d}",
                f"(813)555-{i:04d}" if i % 3 == 0 else "", f"note {i}, a\\b", "second line" if i % 2 else ""])
w.writerow(["Family", "José", "Núñez000", "Q", "0 Main St, Apt 0", "Miami; FL", "FL", "33000",
            "(305)555-0000", "(813)555-0000", "note 0, a\\b", ""])
PY
"$BIN" import --create BOOK book.csv 2>/dev/null
[ "$("$BIN" list BOOK --csv | wc -l)" -eq 301 ] || fail "the book does not hold 300 records"

# 1. The export and the first sync: the server holds exactly the book's records.
"$BIN" export BOOK cards/ || fail "export to the folder"
[ "$(ls cards | wc -l)" -eq 300 ] || fail "the folder holds $(ls cards | wc -l) files"
sync book
etags >etags.1
[ "$(wc -l <etags.1)" -eq 300 ] || fail "the server holds $(wc -l <etags.1) cards"
rows BOOK >book.rows
server_rows >server.rows
cmp -s book.rows server.rows || fail "the server's records differ: $(diff book.rows server.rows | head)"
# The cards read back from the server are the book's own, unchanged: importing them adds nothing.
cp -r readback back.orbeck && "$BIN" import BOOK back.orbeck/ 2>import.out
grep -q "0 records imported" import.out || fail "the server's cards came back as new: $(cat import.out)"

# khard reads the folder, one card a file, and lists every record.
write_khard_config "$DIR/cards"
khard -c khard.conf list --parsable >khard.list 2>khard.err || fail "khard list: $(cat khard.err)"
[ "$(wc -l <khard.list)" -eq 300 ] || fail "khard listed $(wc -l <khard.list) cards: $(head khard.err)"
grep -q 'Zoë Núñez003' khard.list || fail "khard: no Zoë: $(head khard.list)"

# 2. The book sorted (by last name, backwards), exported and synced: no card changed.
rebuild 'import csv, sys
rows = list(csv.reader(sys.stdin)); w = csv.writer(sys.stdout, lineterminator="\r\n")
w.writerow(rows[0]); w.writerows(sorted(rows[1:], key=lambda r: r[2], reverse=True))'
rows BOOK | cmp -s - book.rows || fail "the sorted book lost records"
"$BIN" export BOOK cards/
sync book
etags >etags.2
cmp -s etags.1 etags.2 || fail "a sort changed the server's cards: $(diff etags.1 etags.2 | head)"

# 3. One record edited, exported and synced: one card changed (a new UID for the old one).
rebuild 'import csv, sys
rows = list(csv.reader(sys.stdin)); rows[5][6] = "Orlando"; w = csv.writer(sys.stdout, lineterminator="\r\n")
w.writerows(rows)'
"$BIN" export BOOK cards/
sync book
etags >etags.3
[ "$(wc -l <etags.3)" -eq 300 ] || fail "after an edit the server holds $(wc -l <etags.3) cards"
[ "$(comm -13 etags.2 etags.3 | wc -l)" -eq 1 ] && [ "$(comm -23 etags.2 etags.3 | wc -l)" -eq 1 ] ||
  fail "an edit changed more than one card: $(diff etags.2 etags.3)"
rows BOOK >book.rows
server_rows | cmp -s - book.rows || fail "the server does not hold the edited book"

# 4. A card made on the server (a phone), synced and imported: the book gains that record alone.
curl -sf -u orbeck:x -X PUT "${URL}phone-made-1.vcf" -H 'Content-Type: text/vcard' --data-binary $'BEGIN:VCARD\r
VERSION:3.0\r
UID:phone-made-1\r
N:Ray;Di;;;\r
FN:Di Ray\r
TEL;TYPE=CELL:+1 813 555 0199\r
EMAIL:di@example.org\r
END:VCARD\r
' || fail "PUT: $(tail radicale.log)"
sync book
[ -f cards/phone-made-1.vcf ] || fail "the server's new card is not in the folder: $(ls cards | grep -v orbeck)"
"$BIN" import BOOK cards/ 2>import.out || fail "import of the folder: $(cat import.out)"
grep -q "^orbeck: 1 record imported into BOOK.ORK" import.out || fail "import: $(cat import.out)"
[ "$("$BIN" list BOOK --csv | wc -l)" -eq 302 ] || fail "the book does not hold 301 records"
"$BIN" list BOOK --csv | tail -1 | grep -q '^301,,Di,Ray,,,,,,(813)555-0199,' ||
  fail "the new record: $("$BIN" list BOOK --csv | tail -1)"
# A second import takes nothing more.
"$BIN" import BOOK cards/ 2>import.out
grep -q "0 records imported" import.out || fail "a second import: $(cat import.out)"

echo "CardDAV round trip: radicale $(radicale --version), $(vdirsyncer --version)"
