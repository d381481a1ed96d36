#!/bin/sh
# The real program against the tools a user might take instead, on the same 32,767 records:
# its sort against GNU sort of the exported file (by the last name field; GNU sort's field split
# ignores quotes, so the comparison is rough), and its import and export against abook's
# conversion between its own format and CSV. Every output is on the disk when its time ends: the
# peers' outputs are synced, as ORBECK syncs its own. A peer that is not installed is skipped.
# Run after `make bench`, on the program make build makes and the sample book of make bench:
# bench/peers.sh [BUILD-DIRECTORY]   (medians of 5, milliseconds)
set -eu
BUILD=$(cd "${1:-build}" && pwd)
ORBECK="$BUILD/orbeck"
BENCH="$BUILD-bench/bench/orbeck_bench"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

now() { date +%s%N; }
# median_ms PREPARE COMMAND: the median wall time of COMMAND over 5 runs, each after PREPARE.
median_ms() {
  for _ in 1 2 3 4 5; do
    eval "$1"
    start=$(now)
    eval "$2" >/dev/null 2>&1 || { echo "failed: $2" >&2; exit 1; }
    echo $(( ($(now) - start) / 1000 ))
  done | sort -n | sed -n 3p | awk '{ printf "%.1f", $1 / 1000 }'
}
row() { printf '%-58s %9s ms %9s ms  %s\n' "$1" "$2" "$3" "$(awk -v a="$2" -v b="$3" \
  'BEGIN { if (a < b) printf "faster (%.2fx)", b / a; else printf "SLOWER (%.2fx)", a / b }')"; }

"$BENCH" --sample-book 32767 BOOK.ORK
printf '408\r\nCOM1:\r\nBOOK\r\nYES\r\n' >ORBECK.CFG
"$ORBECK" export BOOK BOOK.ASC >/dev/null
printf '%-58s %12s %12s\n' "figure" "orbeck" "peer"

if command -v python3 >/dev/null; then
  # The sort by last name on the real program's screen (a pseudo-terminal): from the keys that
  # start it until the sorted book has taken the old one's place and the screen is quiet.
  ours=$(python3 - "$ORBECK" <<'PY'
import os, pty, select, sys, time
def drain(fd, quiet):
    out = b""
    while select.select([fd], [], [], quiet)[0]:
        try: out += os.read(fd, 65536)
        except OSError: break
    return out
times = []
for _ in range(5):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LC_ALL="C.UTF-8")
        os.execv(sys.argv[1], [sys.argv[1], "BOOK"])
    drain(fd, 0.3); os.write(fd, b" "); drain(fd, 0.3)
    os.write(fd, b"f"); drain(fd, 0.3)
    inode = os.stat("BOOK.ORK").st_ino
    start = time.perf_counter()
    os.write(fd, b"\x1b[B\r")
    while os.stat("BOOK.ORK").st_ino == inode: pass
    end = time.perf_counter()
    drain(fd, 0.2)
    os.kill(pid, 15); drain(fd, 0.2); os.waitpid(pid, 0)
    times.append((end - start) * 1000)
print("%.1f" % sorted(times)[2])
PY
)
  if command -v sort >/dev/null && sort --version 2>/dev/null | grep -q GNU; then
    theirs=$(median_ms "rm -f SORTED.ASC" "sort -s -t, -k3,3 BOOK.ASC >SORTED.ASC && sync SORTED.ASC")
    row "sort by last name (GNU sort -s -t, -k3,3, synced)" "$ours" "$theirs"
  fi
fi

if command -v abook >/dev/null; then
  abook --convert --informat csv --infile BOOK.ASC --outformat abook --outfile PEER.ABOOK
  ours=$(median_ms ": >INTO.ORK" "'$ORBECK' import INTO BOOK.ASC")
  theirs=$(median_ms "rm -f INTO.ABOOK" \
    "abook --convert --informat csv --infile BOOK.ASC --outformat abook --outfile INTO.ABOOK && sync INTO.ABOOK")
  row "import of the .ASC (abook --convert csv -> abook, synced)" "$ours" "$theirs"
  ours=$(median_ms "rm -f OUT.ASC" "'$ORBECK' export BOOK OUT.ASC")
  theirs=$(median_ms "rm -f OUT.CSV" \
    "abook --convert --informat abook --infile PEER.ABOOK --outformat csv --outfile OUT.CSV && sync OUT.CSV")
  row "export to .ASC (abook --convert abook -> csv, synced)" "$ours" "$theirs"
fi
