# The real binary on a pseudo-terminal, its output read by a terminal emulator (pyte): every
# TERM and locale of the table in terminal_test.py, and the terminal's edge cases.
set -euo pipefail
# Without pyte (python3-pyte) or tput (ncurses-bin) the test is skipped: status 77.
if ! /usr/bin/python3 -c "import pyte" 2>/dev/null || ! command -v tput >/dev/null; then
  echo "SKIP: the terminal emulator test needs python3-pyte and ncurses-bin" >&2
  exit 77
fi
exec /usr/bin/python3 -B "$(dirname "$0")/terminal_test.py" "$1"
