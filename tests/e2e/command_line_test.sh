# The command line of the real binary, no terminal needed: each row is the arguments, the
# exit status, a text its standard output or error must hold, and the files it may leave.
# An ORBECK.CFG that cannot be read stands in the directory: help, version and refusals
# must end before ORBECK.CFG is looked at, so none of them may fail on it or create a book.
set -euo pipefail
BIN=$(realpath "$1")
DIR=$(mktemp -d)
trap 'chmod -R u+rwx "$DIR"; rm -rf "$DIR"' EXIT
cd "$DIR"
printf 'not a configuration\r\n' >ORBECK.CFG
chmod 000 ORBECK.CFG

fail() { echo "FAIL: $*" >&2; exit 1; }

check() {
  local status=$1 text=$2
  shift 2
  local out err got=0
  out=$("$BIN" "$@" 2>"$DIR/stderr") || got=$?
  err=$(cat "$DIR/stderr")
  [ "$got" -eq "$status" ] || fail "orbeck $*: exit $got, expected $status"
  printf '%s\n%s\n' "$out" "$err" | grep -qF -- "$text" || fail "orbeck $*: no \"$text\" in: $out $err"
  local left
  left=$(ls -A | grep -vx -e ORBECK.CFG -e stderr || true)
  [ -z "$left" ] || fail "orbeck $*: left $left"
}

check 0 "Usage: orbeck" --help
check 0 "Usage: orbeck" -h
check 0 "ORBECK 6.1" --version
check 0 "ORBECK 6.1" -V
check 2 "unknown option '-x'" -x
check 2 "unknown option '--list'" --list
check 2 "Usage: orbeck" friends --bogus
check 2 "Try 'orbeck --help'" -q
check 0 "Exit status:" --help
check 0 "ORBECK_PRINTER" --help
check 0 "ORBECK_COM1" --help
check 0 "share/doc/orbeck/ORBECK.CFG" --help
check 0 "orbeck import [--format F] [--create] [--] BOOK FILE" --help
# Without a terminal the screen program ends at once, before ORBECK.CFG or a book is touched.
check 1 "orbeck: " -- -h </dev/null
check 1 "orbeck: " friends </dev/null

# Help and version go to standard output, a refusal to standard error only.
[ -z "$("$BIN" --help 2>&1 >/dev/null)" ] || fail "--help wrote to standard error"
[ -z "$("$BIN" -x 2>/dev/null)" ] || fail "-x wrote to standard output"

# Help and version written to a full device are failures.
got=0
"$BIN" --version >/dev/full 2>/dev/null || got=$?
[ "$got" -eq 1 ] || fail "--version to /dev/full: exit $got, expected 1"
got=0
"$BIN" --help >/dev/full 2>/dev/null || got=$?
[ "$got" -eq 1 ] || fail "--help to /dev/full: exit $got, expected 1"
echo "command line: ok"
