#!/usr/bin/env bash
# The real binary at the program's edges: standard descriptors closed, export targets that
# would replace a book or lead where their name does not show, and signals that end a verb.
# The cases that need root or a working strace are reported as skipped when they cannot run.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

BIN=$ORBECK_BIN
cd "$E2E_DIR"
write_config 305 COM1: FRIENDS YES
skipped=""
printf 'First Name,Last Name,Home Phone\nAnn,Lee,3055550100\nBo,Day,\n' >in.csv
: >FRIENDS.ORK
"$BIN" import friends in.csv 2>/dev/null
cp FRIENDS.ORK book.orig

# Each command with descriptor 0, 1 or 2 closed ends as it does with all three open and leaves
# the book as that run left it: no listing and no message lands in a book opened on their
# number. A verb whose data goes to standard output (the table's "out" rows) fails instead
# when descriptor 1 is closed, and says so. The screen program refuses to start without a
# terminal either way.
run_closed() {
  local fd=$1
  shift
  bash -c "exec $fd>&-; exec \"\$0\" \"\$@\"" "$BIN" "$@"
}
while read -r data words_line; do
  read -r -a words <<<"$words_line"
  cp book.orig FRIENDS.ORK
  want=0
  "$BIN" "${words[@]}" </dev/null >/dev/null 2>&1 || want=$?
  cp FRIENDS.ORK book.want
  for fd in 0 1 2; do
    cp book.orig FRIENDS.ORK
    got=0
    run_closed "$fd" "${words[@]}" </dev/null >/dev/null 2>closed.err || got=$?
    expected=$want
    if [ "$data" = out ] && [ "$fd" = 1 ]; then
      expected=1
      [ "$(cat closed.err)" = "orbeck: standard output is closed" ] ||
        fail "${words[*]} with descriptor 1 closed said: $(cat closed.err)"
    fi
    [ "$got" = "$expected" ] || fail "${words[*]} with descriptor $fd closed: exit $got, not $expected"
    cmp -s FRIENDS.ORK book.want ||
      fail "${words[*]} with descriptor $fd closed: the book holds $(head -c 60 FRIENDS.ORK | tr -c '[:print:]' .)"
  done
done <<'TABLE'
out list friends
out list friends --csv
out export friends - --format csv
-   export friends out.csv
-   import friends in.csv
-   friends
TABLE
cp book.orig FRIENDS.ORK

# A second ORBECK holds OTHER.ORK; its screen's M is asked to export over its own book.
cp book.orig OTHER.ORK
ln -s OTHER.ORK X.ASC
start_at_main_menu other
send_keys m
wait_for "ASCII File Name:"
send_keys x Enter
wait_for "The file cannot be written:"
# The reason is whole, on the lines it needs.
expect_screen_has "Permission denied: ./OTHER.ORK (the name"
expect_screen_has "of an address book)"
cmp -s OTHER.ORK book.orig || fail "M through a link replaced the open book"
[ -L X.ASC ] || fail "M replaced the link X.ASC"

# Export targets the verb refuses: setup, target, message. Nothing is written: the book, the
# files and links in the directory stay as they were.
while IFS='|' read -r setup target message; do
  if ! eval "$setup" 2>/dev/null; then
    skipped+=" $target (its setup needs root)"
    continue
  fi
  before=$(ls -lR --time-style=+ . | md5sum)
  got=0
  "$BIN" export friends "$target" 2>export.err || got=$?
  [ "$got" = 1 ] || fail "export to $target: exit $got, expected 1"
  [ "$(cat export.err)" = "orbeck: $message" ] || fail "export to $target said: $(cat export.err)"
  rm export.err
  [ "$before" = "$(ls -lR --time-style=+ . | md5sum)" ] || fail "export to $target wrote a file"
  cmp -s FRIENDS.ORK book.orig || fail "export to $target changed the book"
done <<'TABLE'
ln -s FRIENDS.ORK x.csv|x.csv|Permission denied: ./FRIENDS.ORK (the name of an address book)
cp book.orig SPARE.ork && ln -s SPARE.ork spare.asc|spare.asc|Permission denied: ./SPARE.ork (the name of an address book)
ln FRIENDS.ORK hard.csv|hard.csv|Permission denied: hard.csv (a book open in ORBECK)
ln OTHER.ORK other.csv|other.csv|Permission denied: other.csv (a book open in ORBECK)
ln -s nowhere.csv gone.csv|gone.csv|File not found: gone.csv (a link to nowhere.csv, which does not exist)
mkdir -m 1777 shared && mkdir mine && ln -s ../mine shared/sub && chown -h 65534 shared/sub|shared/sub/out.csv|Permission denied: shared/sub (another user's link in a shared directory)
TABLE
quit_cleanly
cmp -s OTHER.ORK book.orig || fail "the second ORBECK's book changed"

# SIGTERM, SIGINT and SIGHUP during an export: the hidden temporary file is removed, the old
# file stays, the signal is named and the status is 128 + its number. The export is held at
# the flush of its new file (strace delays fsync), so the signal lands while it is under way.
if strace -o /dev/null true 2>/dev/null; then
  while read -r name number said; do
    echo old >sig.csv
    strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=1000000 \
      "$BIN" export friends sig.csv 2>sig.err &
    tracer=$!
    poll "the export's temporary file" compgen -G ".sig.csv.orbeck-*" >/dev/null
    kill -"$name" "$(ps -o pid= --ppid "$tracer" | tr -d ' ')"
    got=0
    wait "$tracer" || got=$?
    [ "$got" = $((128 + number)) ] || fail "SIG$name: exit $got"
    ! compgen -G ".sig.csv.orbeck-*" >/dev/null || fail "SIG$name left the temporary file"
    [ "$(cat sig.csv)" = old ] || fail "SIG$name: the old file was replaced"
    grep -qx "orbeck: $said" sig.err || fail "SIG$name said: $(cat sig.err)"
  done <<'TABLE'
TERM 15 Terminated
INT 2 Interrupt
HUP 1 Hangup
TABLE
else
  skipped+=" the signals (strace is missing or cannot trace here)"
fi

[ -z "$skipped" ] || { echo "SKIP:$skipped"; exit 77; }
echo "PASS"
