# Helpers for end-to-end tests of the real binary in tmux. A test sources this file with the
# binary's path as its first argument, then starts ORBECK with start_orbeck.
#
# Each test has its own tmux server (a private socket) and its own temporary directory, which
# is ORBECK's current directory. The pane is exactly 80 x 25 and is kept after ORBECK exits
# (remain-on-exit), so what ORBECK leaves on the normal screen can be read.
set -euo pipefail

ORBECK_BIN=$(realpath "$1")
E2E_DIR=$(mktemp -d)
E2E_SOCKET="orbeck-e2e-$$"
E2E_TIMEOUT=${E2E_TIMEOUT:-10}
export LC_ALL=C.UTF-8

tm() { tmux -L "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"; }

e2e_cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  tm capture-pane -p -t orbeck -S -50 >&2 || true
  exit 1
}

# ORBECK.CFG: area code, serial device, default book, export field set.
write_config() {
  printf '%s\r\n' "${1:-408}" "${2:-COM1:}" "${3:-ADDRESS}" "${4:-YES}" >"$E2E_DIR/ORBECK.CFG"
}

# Runs the given command line (ORBECK, maybe under a wrapper such as strace or prlimit) in
# directory dir, under a small shell script that, once it ends, prints one line: "exit STATUS,
# terminal cooked|raw" (raw when the terminal was left without echo or line editing).
start_command_in() {
  local dir=$1
  shift
  cat >"$E2E_DIR/tmux.conf" <<'CONF'
set -g remain-on-exit on
set -g status off
CONF
  cat >"$E2E_DIR/run.sh" <<'SCRIPT'
"$@"
status=$?
if stty -a | grep -Eqw -- '-icanon|-echo'; then mode=raw; else mode=cooked; fi
echo "exit $status, terminal $mode"
SCRIPT
  tm new-session -d -s orbeck -x 80 -y 25 -c "$dir" \
    env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 sh "$E2E_DIR/run.sh" "$@"
}

# Starts ORBECK with the given arguments in the test's directory (see start_command_in).
start_orbeck() { start_command_in "$E2E_DIR" "$ORBECK_BIN" "$@"; }

# The visible screen as text; with -e, with its colours as escape sequences.
screen() { tm capture-pane -p -t orbeck "$@"; }

# Polls until the check command succeeds, for up to E2E_TIMEOUT seconds.
poll() {
  local what=$1
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.05
  done
}

screen_has() { screen "${@:2}" | grep -qF -- "$1"; }
screen_lacks() { ! screen_has "$@"; }

wait_for() { poll "\"$1\" on the screen" screen_has "$@"; }
wait_for_gone() { poll "\"$1\" to leave the screen" screen_lacks "$@"; }

expect_screen_has() { screen_has "$@" || fail "expected \"$1\" on the screen"; }

send_keys() { tm send-keys -t orbeck "$@"; }

resize() { tm resize-window -t orbeck -x "$1" -y "$2"; }

# The pid of ORBECK itself (the child of the wrapper script).
orbeck_pid() { ps -o pid= --ppid "$(tm display -p -t orbeck '#{pane_pid}')" | tr -d ' '; }

# Waits for ORBECK to end and the wrapper to report; prints the report line.
wait_for_exit() {
  wait_for "exit "
  screen | grep -o 'exit [0-9]*, terminal [a-z]*'
}

# Ends the title panel ORBECK starts with by a key: ORBECK then stands at the main menu.
leave_title_panel() {
  wait_for "Press any key to continue"
  send_keys x
  wait_for " ORBECK  VERSION 6.1 "
}

# Starts ORBECK with the given arguments and leaves its title panel.
start_at_main_menu() {
  start_orbeck "$@"
  leave_title_panel
}

# Leaves the main menu with the quit key (q unless given), ends the title panel with a key and
# checks that ORBECK ended with status 0 and gave the terminal back as it found it.
quit_cleanly() {
  send_keys "${1:-q}"
  wait_for "Press any key to continue"
  send_keys x
  local report
  report=$(wait_for_exit)
  [ "$report" = "exit 0, terminal cooked" ] || fail "after quitting: $report"
}
