# The real binary on a pseudo-terminal, its output read by a terminal emulator (pyte): every
# TERM and locale of the table in terminal_test.py, and the terminal's edge cases.
set -euo pipefail
exec /usr/bin/python3 "$(dirname "$0")/terminal_test.py" "$1"
