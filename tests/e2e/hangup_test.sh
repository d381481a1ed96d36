# A hangup under a running ORBECK, at the menu and in a field: status 129, the book whole.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/hangup_test.py" "$1"
