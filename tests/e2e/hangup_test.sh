# A hangup under a running ORBECK, at the menu and in a field: status 129, the book whole.
set -euo pipefail
# Without tput (ncurses-bin) the test is skipped: status 77.
if ! command -v tput >/dev/null; then
  echo "SKIP: the hangup test needs ncurses-bin" >&2
  exit 77
fi
exec /usr/bin/python3 -B "$(dirname "$0")/hangup_test.py" "$1"
