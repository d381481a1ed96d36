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

# Starts Radicale on a free port of 127.0.0.1, its storage in the directory, with the options
# given (its login rules), and waits until it answers; sets PORT and SERVER_PID.
start_radicale() {
  PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  radicale --config "" --server-hosts "127.0.0.1:$PORT" "$@" \
    --storage-filesystem-folder "$DIR/storage" --logging-level warning >radicale.log 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$PORT/" && return
    kill -0 "$SERVER_PID" 2>/dev/null || fail "radicale did not start: $(cat radicale.log)"
    sleep 0.1
  done
  fail "radicale did not answer: $(cat radicale.log)"
}

# Makes the address book at the URL as a CardDAV client does (an extended MKCOL), logged in as
# USER:PASSWORD.
make_address_book() {
  curl -sf -u "$2" -X MKCOL "$1" -H 'Content-Type: application/xml' --data-binary \
    '<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop>
     <resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>' \
    || fail "MKCOL: $(cat radicale.log)"
}
