# A week of a book and a phone kept in step through a CardDAV server, with the routine the
# README gives, run as it stands there. Radicale serves one address book on 127.0.0.1 with a
# login; vdirsyncer keeps ORBECK's folder (~/contacts/work/, the README's configuration in
# ~/.config/vdirsyncer/config) in step with it, and a second folder with a configuration of its
# own stands for the phone. After a first round, the phone adds 3 contacts (khard), edits a
# phone number and a street on two of ORBECK's cards, deletes one and adds an e-mail to
# another; ORBECK edits two records (one of them the card that got the e-mail), marks one and
# removes it with P and sorts the book on the screen. One round later both sides hold every
# change, the cards ORBECK did not change keep their ETags, and a second round changes nothing.
# Exit 77 (skipped) when a tool is missing or orbeck has no sync verb.
set -euo pipefail
for tool in radicale vdirsyncer khard curl python3 tmux; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
usage=$("$1" --help 2>&1 || true)
grep -q '^ *orbeck sync ' <<<"$usage" || { echo "SKIP: orbeck has no sync verb"; exit 77; }
README="$(cd "$(dirname "$0")/../.." && pwd)/README.md"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/peers_lib.sh" "$1" WORK
unset XDG_CONFIG_HOME XDG_DATA_HOME
SERVER_PID=
stop() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  e2e_cleanup
  peers_cleanup
}
trap stop EXIT

# The routine, word for word from the README (the line that runs vdirsyncer, orbeck sync and
# vdirsyncer again), run in the book's directory with HOME standing for the user's and the
# binary under test as orbeck.
ROUTINE=$(grep -E '^vdirsyncer sync && orbeck sync WORK ~/contacts/work/ && vdirsyncer sync$' "$README" | head -1)
[ -n "$ROUTINE" ] || fail "README gives no routine of vdirsyncer sync, orbeck sync, vdirsyncer sync"
mkdir bin && ln -s "$BIN" bin/orbeck
export PATH="$DIR/bin:$PATH"
routine() { sh -c "$ROUTINE" </dev/null >>routine.log 2>&1 || fail "the routine: $(tail -20 routine.log)"; }
phone_sync() { vdirsyncer -c phone.conf sync </dev/null >>phone.log 2>&1 || fail "the phone's sync: $(tail -20 phone.log)"; }

# The server: a login (me, secret) from a password file, as most servers have.
printf 'me:secret\n' >users
start_radicale --auth-type htpasswd --auth-htpasswd-filename "$DIR/users" \
  --auth-htpasswd-encryption plain
URL="http://127.0.0.1:$PORT/me/work/"
# The address book, made as the server's own page makes it.
make_address_book "$URL" me:secret

# ORBECK's side, as the README sets it up; the phone's side, another device with its own.
mkdir -p ~/contacts/work ~/.config/vdirsyncer phone
printf 'secret\n' >~/.config/vdirsyncer/work-password
chmod 600 ~/.config/vdirsyncer/work-password
cat >~/.config/vdirsyncer/config <<CONF
[general]
status_path = "~/.local/share/vdirsyncer/status/"

[pair work]
a = "work_folder"
b = "work_server"
collections = null

[storage work_folder]
type = "filesystem"
path = "~/contacts/work/"
fileext = ".vcf"

[storage work_server]
type = "carddav"
url = "$URL"
username = "me"
password.fetch = ["command", "cat", "~/.config/vdirsyncer/work-password"]
CONF
cat >phone.conf <<CONF
[general]
status_path = "$DIR/phone-status/"

[pair phone]
a = "phone_folder"
b = "phone_server"
collections = null

[storage phone_folder]
type = "filesystem"
path = "$DIR/phone/"
fileext = ".vcf"

[storage phone_server]
type = "carddav"
url = "$URL"
username = "me"
password = "secret"
CONF
vdirsyncer discover </dev/null >routine.log 2>&1 || fail "vdirsyncer discover: $(cat routine.log)"
vdirsyncer -c phone.conf discover </dev/null >phone.log 2>&1 || fail "the phone's discover: $(cat phone.log)"
write_khard_config "$DIR/phone"

# The server's cards, one line each: "href etag uid", sorted by href; and one card's text.
server_cards() {
  python3 - "$URL" <<'PY'
import sys, urllib.request, xml.etree.ElementTree as ET
auth = {"Authorization": "Basic bWU6c2VjcmV0"}
body = b'<?xml version="1.0"?><propfind xmlns="DAV:"><prop><getetag/></prop></propfind>'
request = urllib.request.Request(sys.argv[1], data=body, method="PROPFIND",
                                 headers={"Depth": "1", "Content-Type": "application/xml", **auth})
tree = ET.fromstring(urllib.request.urlopen(request).read())
base = sys.argv[1].split("/me/")[0]
for response in sorted(tree.findall("{DAV:}response"), key=lambda r: r.findtext("{DAV:}href")):
    href = response.findtext("{DAV:}href")
    etag = response.findtext(".//{DAV:}getetag")
    if not etag or href.endswith("/"):
        continue
    text = urllib.request.urlopen(urllib.request.Request(base + href, headers=auth)).read().decode()
    uid = next(l[4:] for l in text.replace("\r\n", "\n").split("\n") if l.startswith("UID:"))
    print(href, etag, uid)
PY
}
server_card() {
  local href
  href=$(server_cards | awk -v uid="$1" '$3 == uid { print $1 }')
  [ -n "$href" ] || fail "the server holds no card $1"
  curl -sf -u me:secret "http://127.0.0.1:$PORT$href"
}
# The file of the card whose FN is the given name, in a folder (the server's copies end their
# lines in LF alone, ORBECK's in CR LF), and its UID.
card_file() {
  python3 - "$@" <<'PY'
import glob, sys
for name in sorted(glob.glob(sys.argv[1] + "/*.vcf")):
    if "FN:" + sys.argv[2] in open(name, encoding="utf-8").read().splitlines():
        print(name)
PY
}
uid_of() { sed -n 's/^UID:\([^\r]*\)\r\{0,1\}$/\1/p' "$(card_file "$@")"; }
# A folder's cards, one line each: "uid sha256 of the card's unfolded lines, sorted", sorted;
# the same for the server, to tell that both hold the same cards (the server gives back a card
# with its lines in an order of its own).
cards_of() {
  python3 - "$@" <<'PY'
import hashlib, sys, glob, os
def digest(text):
    text = text.replace("\r\n", "\n").replace("\n ", "").replace("\n\t", "")
    lines = sorted(l for l in text.split("\n") if l)
    uid = next(l[4:] for l in lines if l.startswith("UID:"))
    return f"{uid} {hashlib.sha256(chr(10).join(lines).encode()).hexdigest()}"
out = []
for path in sys.argv[1:]:
    names = sorted(glob.glob(os.path.join(path, "*.vcf"))) if os.path.isdir(path) else [path]
    out += [digest(open(name, encoding="utf-8").read()) for name in names]
print("\n".join(sorted(out)))
PY
}
server_cards_digest() {
  rm -rf fetched && mkdir fetched
  server_cards | while read -r href _ _; do
    curl -sf -u me:secret -o "fetched/$(basename "$href")" "http://127.0.0.1:$PORT$href"
  done
  cards_of fetched
}
# Record fields by record (CSV rows without their numbers), and the book's counts.
field() {
  python3 - "$@" <<'PY'
import sys
name, offset, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
first, last = name.split(" ")
data = open("WORK.ORK", "rb").read()
for r in (data[i:i + 256] for i in range(0, len(data), 256)):
    if r[33:63].rstrip(b" \0") == first.encode() and r[63:93].rstrip(b" \0") == last.encode():
        print(r[offset:offset + width].rstrip(b" \0").decode("cp437"))
PY
}
records() { echo $(($(stat -c %s WORK.ORK) / 256)); }
unmarked() { python3 -c "d = open('WORK.ORK', 'rb').read(); print(sum(d[i:i + 3] != b'***' for i in range(0, len(d), 256)))"; }
# Rewrites one field of the named record in place (offset, width), as an edit on the screen does.
set_field() {
  python3 - "$1" "$2" "$3" "$4" <<'PY' || fail "no record $1 to edit"
import sys
name, offset, width, value = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
first, last = name.split(" ")
with open("WORK.ORK", "r+b") as book:
    data = book.read()
    for i in range(0, len(data), 256):
        r = data[i:i + 256]
        if r[33:63].rstrip(b" \0") == first.encode() and r[63:93].rstrip(b" \0") == last.encode():
            book.seek(i + offset)
            book.write(value.encode().ljust(width))
            break
    else:
        sys.exit(1)
PY
}
# Changes one card file of the phone in place: the first line that starts with the prefix is
# replaced (or, with an empty prefix, the line is added before END:VCARD).
edit_card() {
  python3 - "$@" <<'PY'
import sys
path, prefix, line = sys.argv[1:]
text = open(path, newline="").read()
end = "\r\n" if "\r\n" in text else "\n"
lines = text.split(end)
if prefix:
    index = next(i for i, l in enumerate(lines) if l.startswith(prefix))
    lines[index] = line
else:
    lines.insert(lines.index("END:VCARD"), line)
open(path, "w", newline="").write(end.join(lines))
PY
}

# A book of 50 records, in an order that sorting by last name changes.
python3 - >book.csv <<'PY'
import csv, sys
w = csv.writer(sys.stdout, lineterminator="\r\n")
w.writerow(["Category", "First Name", "Last Name", "Middle Initial", "Address", "City", "State",
            "Zip Code", "Home Phone", "Work Phone", "Comment 1", "Comment 2"])
first = ["Ann", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"]
for i in range(50):
    w.writerow([["Family", "Work", ""][i % 3], first[i % 8], f"Vale{(i * 17) % 50:02d}", "",
                f"{i + 1} Palm Ave", "Miami", "FL", f"331{i:02d}", f"(305)555-{i:04d}",
                f"(813)555-{i:04d}" if i % 2 else "", f"note {i}", ""])
PY
"$BIN" import --create WORK book.csv 2>/dev/null
[ "$(records)" -eq 50 ] || fail "the book does not hold 50 records"

# The first round, and the phone's sync: 50 cards on every side.
routine
phone_sync
[ "$(server_cards | wc -l)" -eq 50 ] || fail "after the first round the server holds $(server_cards | wc -l) cards"
[ "$(ls phone/*.vcf | wc -l)" -eq 50 ] || fail "after the first round the phone holds $(ls phone/*.vcf | wc -l) cards"
[ "$(records)" -eq 50 ] || fail "the first round changed the book's size to $(records)"

# Who is who this week (record 1 is the one ORBECK removes).
REMOVED="Ann Vale00"           # marked and removed in ORBECK
PHONE_NUMBER="Cy Vale20"       # a phone number edited on the phone
PHONE_STREET="Ed Vale40"       # a street edited on the phone
PHONE_DELETED="Gus Vale10"     # deleted on the phone
BOTH="Ann Vale30"              # an e-mail added on the phone, the street edited in ORBECK
BOOK_PHONE="Flo Vale15"        # phone 2 edited in ORBECK
for who in "$REMOVED" "$PHONE_NUMBER" "$PHONE_STREET" "$PHONE_DELETED" "$BOTH" "$BOOK_PHONE"; do
  [ -n "$(uid_of phone "$who")" ] || fail "the phone has no card of $who"
done
REMOVED_UID=$(uid_of phone "$REMOVED")
DELETED_UID=$(uid_of phone "$PHONE_DELETED")
BOTH_UID=$(uid_of phone "$BOTH")
BOOK_PHONE_UID=$(uid_of phone "$BOOK_PHONE")

# The week on the phone: 3 contacts made with khard (a mobile number, a home number and an
# address, a name alone), a number and a street edited, a contact deleted, an e-mail added.
new_contact() {
  khard -c khard.conf new -a orbeck >>khard.log 2>&1 || fail "khard new: $(tail khard.log)"
}
new_contact <<'YAML'
First name : Ines
Last name : Mora
Phone :
    cell : +1 305-555-0181
Email :
    home : ines@example.org
YAML
new_contact <<'YAML'
First name : Jon
Last name : Pike
Phone :
    home : 305-555-0182
Address :
    home :
        Street : 9 Bay Rd
        Code : 33109
        City : Miami
        Region : FL
YAML
new_contact <<'YAML'
First name : Kim
Last name : Reyes
YAML
[ "$(ls phone/*.vcf | wc -l)" -eq 53 ] || fail "khard made $(($(ls phone/*.vcf | wc -l) - 50)) contacts"
edit_card "$(card_file phone "$PHONE_NUMBER")" "TEL;TYPE=HOME:" "TEL;TYPE=HOME:+1 305-555-0999"
edit_card "$(card_file phone "$PHONE_STREET")" "ADR;TYPE=HOME:" "ADR;TYPE=HOME:;;77 Coral Way;Miami;FL;33109;"
rm "$(card_file phone "$PHONE_DELETED")"
edit_card "$(card_file phone "$BOTH")" "" "EMAIL;TYPE=INTERNET:ann36@example.org"
phone_sync
server_cards >etags.week
cards_of phone >phone.week
[ "$(wc -l <etags.week)" -eq 52 ] || fail "after the phone's week the server holds $(wc -l <etags.week) cards"

# The week in ORBECK: two records edited (a street, a phone 2), record 1 marked (C) and the
# marked records removed (P), the book sorted by last name (F), on the screen.
set_field "$BOTH" 94 30 "12 Sunset Dr"
set_field "$BOOK_PHONE" 176 10 "8135550199"
start_command_in "$DIR" "$BIN" WORK
leave_title_panel
wait_for "Last Name : ${REMOVED#* }"
send_keys c
wait_for "Deleted Record │Yes"
send_keys p
wait_for "Total Records  │ 49"
send_keys f
wait_for "Sort by LAST NAME"
send_keys Down Enter
wait_for "Last Name : Vale01"
quit_cleanly
[ "$(records)" -eq 49 ] || fail "the screen left $(records) records"

# The routine, then the phone's sync.
routine
phone_sync
server_cards >etags.round

# The book: 49 + 3 records, the one deleted on the phone marked, each phone edit in place.
[ "$(records)" -eq 52 ] || fail "the book holds $(records) records, not 52"
[ "$(unmarked)" -eq 51 ] || fail "the book holds $(unmarked) unmarked records, not 51"
[ "$(field "$PHONE_DELETED" 0 3)" = "***" ] || fail "$PHONE_DELETED, deleted on the phone, is not marked"
[ "$(field "$PHONE_NUMBER" 166 10)" = 3055550999 ] || fail "$PHONE_NUMBER's phone 1: $(field "$PHONE_NUMBER" 166 10)"
[ "$(field "$PHONE_STREET" 94 30)" = "77 Coral Way" ] || fail "$PHONE_STREET's street: $(field "$PHONE_STREET" 94 30)"
[ "$(field "$PHONE_STREET" 157 9)" = 33109 ] || fail "$PHONE_STREET's zip: $(field "$PHONE_STREET" 157 9)"
[ "$(field "Ines Mora" 166 10)$(field "Ines Mora" 176 10)" = 3055550181 ] || fail "Ines Mora's phones"
[ "$(field "Jon Pike" 94 30)" = "9 Bay Rd" ] || fail "Jon Pike's street: $(field "Jon Pike" 94 30)"
[ -n "$(field "Kim Reyes" 33 30)" ] || fail "no record of Kim Reyes"
[ -z "$(field "$REMOVED" 33 30)" ] || fail "$REMOVED, removed with P, came back"
"$BIN" list WORK --csv | tail -n +2 | cut -d, -f3,4 | sort | uniq -d | grep . &&
  fail "names twice in the book"

# The server and the phone: the same 51 cards, every name once.
[ "$(wc -l <etags.round)" -eq 51 ] || fail "the server holds $(wc -l <etags.round) cards, not 51"
server_cards_digest >server.cards
cards_of phone | cmp -s - server.cards || fail "the phone and the server differ: $(cards_of phone | diff - server.cards | head)"
cards_of ~/contacts/work | cmp -s - server.cards ||
  fail "ORBECK's folder and the server differ: $(cards_of ~/contacts/work | diff - server.cards | head)"
grep -h '^FN:' phone/*.vcf | tr -d '\r' | sort | uniq -d | grep . && fail "names twice on the phone"
# ORBECK's edits: in place under the same UIDs, the phone's e-mail kept beside the new street.
server_card "$BOTH_UID" >both.vcf
grep -q '^ADR;TYPE=HOME:;;12 Sunset Dr;' both.vcf || fail "$BOTH's card lacks ORBECK's street: $(cat both.vcf)"
grep -q '^EMAIL;TYPE=INTERNET:ann36@example.org' both.vcf || fail "$BOTH's card lost the phone's e-mail: $(cat both.vcf)"
server_card "$BOOK_PHONE_UID" | grep -q '813.*555.*0199' || fail "$BOOK_PHONE's card lacks ORBECK's phone 2"
# The removed record's card and the deleted contact are gone from the server.
grep -q " $REMOVED_UID\$" etags.round && fail "$REMOVED's card is still on the server"
grep -q " $DELETED_UID\$" etags.round && fail "the card deleted on the phone came back"
# Only ORBECK's two edits rewrote a card, on the server and on the phone: the phone's edits,
# its new contacts (as khard wrote them) and the sort none.
expected=$(printf '%s\n' "$BOTH_UID" "$BOOK_PHONE_UID" | sort | tr '\n' ' ')
changed=$(comm -13 etags.week etags.round | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$changed" = "$expected" ] || fail "the round rewrote the server's cards $changed, not $expected"
changed=$(cards_of phone | comm -13 phone.week - | awk '{ print $1 }' | sort | tr '\n' ' ')
[ "$changed" = "$expected" ] || fail "the round rewrote the phone's cards $changed, not $expected"

# A second round changes nothing: not the book, not a card's ETag, not the phone.
cp WORK.ORK WORK.before
cards_of phone >phone.before
routine
phone_sync
cmp -s WORK.ORK WORK.before || fail "a second round changed the book"
server_cards | cmp -s - etags.round || fail "a second round changed cards: $(server_cards | diff etags.round -)"
cards_of phone | cmp -s - phone.before || fail "a second round changed the phone"

echo "a week in step: radicale $(radicale --version), $(vdirsyncer --version), khard $(khard --version)"
