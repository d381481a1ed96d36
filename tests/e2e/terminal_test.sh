# The real binary on a pseudo-terminal, its output read by a terminal emulator (pyte): every
# TERM and locale of the table in terminal_test.py, and the terminal's edge cases.
set -euo pipefail
if ! /usr/bin/python3 -c 'import pyte' 2>/dev/null; then
  echo "SKIP: the terminal emulator pyte (python3-pyte) is not installed"
  exit 77
fi
exec /usr/bin/python3 "$(dirname "$0")/terminal_test.py" "$1"
