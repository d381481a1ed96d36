# Helpers for the tests that run ORBECK's verbs beside other address-book programs, without a
# terminal. A test sources this file with the binary's path and the book's name; it then stands
# in a temporary directory of its own, removed on exit (a test with a trap of its own calls
# peers_cleanup from it), whose ORBECK.CFG names that book.
set -euo pipefail

BIN=$(realpath "$1")
DIR=$(mktemp -d)
peers_cleanup() { rm -rf "$DIR"; }
trap peers_cleanup EXIT
cd "$DIR"
export LC_ALL=C.UTF-8 HOME="$DIR"
printf '305,COM1:,%s,YES\r\n' "$2" >ORBECK.CFG

fail() { echo "FAIL: $*" >&2; exit 1; }

# Writes khard.conf: one address book, orbeck, in the folder; no editor. Lines given after the
# folder are added at the end.
write_khard_config() {
  local folder=$1
  shift
  {
    printf '[addressbooks]\n[[orbeck]]\npath = %s\n' "$folder"
    printf '[general]\neditor = /bin/false\nmerge_editor = /bin/false\n'
    printf '%s\n' "$@"
  } >khard.conf
}
