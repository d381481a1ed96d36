# Every way out restores the terminal. A fatal error, SIGTERM and SIGINT leave the last screen on the
# normal screen and end with a non-zero status, as does SIGHUP; a crash signal ends with the
# signal's status.
source "$(dirname "$0")/lib.sh"

start_orbeck  # no ORBECK.CFG yet
report=$(wait_for_exit)
[ "$report" = "exit 1, terminal cooked" ] || fail "after the fatal error: $report"
expect_screen_has "ERROR: Unable to locate config file ORBECK.CFG"
tm kill-server

write_config
for signal in TERM:Terminated INT:Interrupt; do
  start_at_main_menu
  kill -"${signal%%:*}" "$(orbeck_pid)"
  report=$(wait_for_exit)
  [ "$report" = "exit 1, terminal cooked" ] || fail "after SIG${signal%%:*}: $report"
  expect_screen_has "ORBECK: ${signal#*:}"
  expect_screen_has "ORBECK  VERSION 6.1" -S -50  # scrolled up by the lines after it
  tm kill-server
done

# A hang-up (the terminal window closed) ends ORBECK with a failure status, the terminal restored.
start_at_main_menu
kill -HUP "$(orbeck_pid)"
report=$(wait_for_exit)
[[ "$report" =~ ^exit\ ([0-9]+),\ terminal\ cooked$ ]] || fail "after SIGHUP: $report"
[ "${BASH_REMATCH[1]}" -ne 0 ] || fail "after SIGHUP: $report"
tm kill-server

# A sanitizer build would chain to the sanitizer's own report; keep the default action.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0"
start_orbeck
wait_for "Press any key to continue"
kill -SEGV "$(orbeck_pid)"
report=$(wait_for_exit)
[ "$report" = "exit 139, terminal cooked" ] || fail "after SIGSEGV: $report"
