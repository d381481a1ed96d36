#!/usr/bin/env bash
# orbeck sync killed (SIGKILL) at random moments, on a book of 3,000 records and its folder with
# changes on both sides (records edited, added and marked; cards edited, added and deleted):
# each time from the same start, killed once, killed again while it finishes the killed run's
# work, then run whole. Each ends as the uninterrupted run ends: the same book byte for byte,
# the same cards, no temporary file and no journal. Then two syncs of one folder at once (one
# is refused, naming the folder), and a card another program writes during a sync, which the
# next one takes in once and leaves as it is.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

kills=${SYNC_KILLS:-24}
cd "$E2E_DIR"
write_config 408 COM1: BOOK YES

# The book: 3,000 people, read from a CSV file.
python3 - <<'PY'
import random
random.seed(27)
rows = ["Category,First Name,Last Name,Address,City,State,Zip Code,Home Phone"]
for i in range(3000):
    first = "".join(random.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(7)).title()
    rows.append("Club,%s,Last%05d,%d Main Street,Town%d,FL,33%03d,305555%04d"
                % (first, i, i + 1, i % 40, i % 1000, i))
open("IN.CSV", "w").write("\r\n".join(rows) + "\r\n")
PY
"$ORBECK_BIN" import --create BOOK IN.CSV >/dev/null 2>&1 || fail "the book's import"
mkdir cards
"$ORBECK_BIN" sync BOOK cards/ >/dev/null || fail "the first sync"
[ "$(ls cards | wc -l)" -eq 3000 ] || fail "the first sync left $(ls cards | wc -l) cards"

# Changes on both sides: in the book 200 records edited (every 15th), 30 marked for deletion
# and 100 appended; on the phone 150 cards edited (every 20th, from the 7th), 50 deleted and
# 100 new ones another program made.
python3 - <<'PY'
import os
book = bytearray(open("BOOK.ORK", "rb").read())
def put(n, offset, width, text):
    book[n * 256 + offset:n * 256 + offset + width] = text.ljust(width).encode()
for n in range(0, 3000, 15):
    put(n, 124, 30, "Edited%d" % n)  # the city
for n in range(1, 3000, 100):
    put(n, 0, 3, "***")
new = bytearray(book[:256])
for i in range(100):
    record = bytearray(b" " * 256)
    record[33:63] = ("New%d" % i).ljust(30).encode()
    record[63:93] = "Booker".ljust(30).encode()
    book += record
open("BOOK.ORK", "wb").write(book)
names = sorted(n for n in os.listdir("cards") if n.endswith(".vcf"))
for name in names[7::20]:
    card = open("cards/" + name, "rb").read()
    card = card.replace(b"\r\nEND:VCARD", b"\r\nEMAIL:x@example.org\r\nNOTE:from the phone\r\nEND:VCARD")
    open("cards/" + name, "wb").write(card)
for name in names[3::60]:
    os.remove("cards/" + name)
for i in range(100):
    open("cards/phone-%03d.vcf" % i, "wb").write(
        b"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-%03d\r\nN:Phone;Made%d;;;\r\nFN:Made%d Phone\r\n"
        b"TEL;TYPE=CELL:+1 305 555 %04d\r\nEND:VCARD\r\n" % (i, i, i, i))
PY
rm -rf start && mkdir start && cp -a BOOK.ORK cards start/

restore() {
  rm -rf cards
  cp -a start/cards start/BOOK.ORK .
}

# The uninterrupted run, and what it leaves.
start_ns=$(date +%s%N)
"$ORBECK_BIN" sync BOOK cards/ >whole.out 2>whole.err || fail "the whole sync: $(cat whole.err)"
span_ms=$(( ($(date +%s%N) - start_ns) / 1000000 + 1 ))
grep -q "records added" whole.out || fail "the whole sync said: $(cat whole.out)"
rm -rf whole && mkdir whole && cp -a BOOK.ORK cards whole/
"$ORBECK_BIN" sync BOOK cards/ >again.out 2>&1 || fail "the second sync: $(cat again.out)"
grep -q "^0 cards written, 0 deleted; 0 records added, 0 changed, 0 marked for deletion; 0 conflicts$" \
  again.out || fail "a second sync was not idle: $(cat again.out)"

# The book and the cards as the whole run left them: same book bytes, same card files, no
# temporary file nor journal; the whole run's result itself: no card twice, no record twice.
check_as_whole() {
  python3 - "$1" <<'PY' || fail "after $1: not as the whole run left it"
import os, re, sys
def cards(d):
    return {n: open(d + "/" + n, "rb").read() for n in os.listdir(d) if not n.startswith(".")}
left = [n for n in os.listdir("cards")
        if re.fullmatch(r"\..*\.orbeck-[A-Za-z0-9]{6}", n) or n == ".orbeck-sync.journal"]
if left:
    sys.exit("left behind: %s" % left[:3])
if open("BOOK.ORK", "rb").read() != open("whole/BOOK.ORK", "rb").read():
    sys.exit("the book differs")
got, want = cards("cards"), cards("whole/cards")
if got != want:
    diff = sorted(set(got) ^ set(want)) or [n for n in got if got[n] != want[n]]
    sys.exit("the cards differ: %s" % diff[:3])
PY
}

python3 - <<'PY' || fail "the whole run's result"
import collections, os
book = open("BOOK.ORK", "rb").read()
records = [book[i:i + 256] for i in range(0, len(book), 256)]
# 3,000 + 100 made in the book + 100 made on the phone; the 50 the phone deleted marked.
assert len(records) == 3200, len(records)
names = collections.Counter(r[33:93] for r in records)
assert max(names.values()) == 1, names.most_common(1)
# Marked: the 30 the book marked, and those whose cards the phone deleted, but those the book
# edited, which get new cards.
marked = sum(r[:3] == b"***" for r in records)
assert 30 < marked <= 80, marked
uids = collections.Counter()
for n in os.listdir("cards"):
    if n.endswith(".vcf"):
        card = open("cards/" + n, "rb").read()
        uids[card.split(b"\r\nUID:")[1].split(b"\r\n")[0]] += 1
assert max(uids.values()) == 1
assert sum(b"from the phone" in open("cards/" + n, "rb").read() for n in os.listdir("cards")
           if n.endswith(".vcf")) == 150
PY

# A random moment within the whole run's time.
moment() { awk -v r="$RANDOM" -v span="$span_ms" 'BEGIN { printf "%.3f", r / 32768 * span / 1000 }'; }
killed_sync() {
  "$ORBECK_BIN" sync BOOK cards/ >/dev/null 2>&1 &
  local pid=$!
  sleep "$(moment)"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

for i in $(seq "$kills"); do
  restore
  killed_sync
  killed_sync
  "$ORBECK_BIN" sync BOOK cards/ >run.out 2>run.err || fail "kill $i: the run after: $(cat run.err)"
  check_as_whole "kill $i"
done

# Two syncs of one folder at once (of two books: one book's lock would refuse the second
# first): the second is refused, naming the folder, exit 1; the first syncs as a whole run.
cp start/BOOK.ORK OTHER.ORK
met=no
for attempt in 1 2 3 4 5; do
  restore
  "$ORBECK_BIN" sync BOOK cards/ >a.out 2>a.err & pid_a=$!
  sleep "$(awk -v span="$span_ms" 'BEGIN { printf "%.3f", span / 4000 }')"
  status_b=0
  "$ORBECK_BIN" sync OTHER cards/ >b.out 2>b.err || status_b=$?
  wait "$pid_a" || fail "the first of two syncs at once: $(cat a.err)"
  if grep -q "Folder in use: cards" b.err; then met=yes; break; fi
done
[ "$met" = yes ] || fail "the second sync was never refused for the folder: $(cat b.err)"
[ "$status_b" -eq 1 ] || fail "the refused sync exited $status_b"
check_as_whole "two syncs at once"

# A card another program writes while a sync runs: the sync takes it in, or leaves it to the
# next; after the next, its record is in the book once and the card as it was written.
restore
late=$'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:late-1\r\nN:Comer;Late;;;\r\nFN:Late Comer\r\nEND:VCARD\r\n'
"$ORBECK_BIN" sync BOOK cards/ >/dev/null 2>&1 & pid=$!
sleep "$(moment)"
printf '%s' "$late" >cards/late.vcf.part && mv cards/late.vcf.part cards/late.vcf
wait "$pid" || fail "the sync during the late card"
"$ORBECK_BIN" sync BOOK cards/ >/dev/null 2>&1 || fail "the sync after the late card"
[ "$(cat cards/late.vcf)" = "$(printf '%s' "$late")" ] || fail "the late card was rewritten"
count=$(python3 -c '
book = open("BOOK.ORK", "rb").read()
print(sum(book[i + 33:i + 37] == b"Late" for i in range(0, len(book), 256)))')
[ "$count" -eq 1 ] || fail "the late card gave $count records"
echo "PASS"
