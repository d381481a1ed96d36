# Every way out restores the terminal. A fatal error and the termination signals leave the last
# screen on the normal screen and end with a non-zero status; a crash signal ends with the
# signal's status.
source "$(dirname "$0")/lib.sh"

start_orbeck  # no ORBECK.CFG yet
report=$(wait_for_exit)
[ "$report" = "exit 1, terminal cooked" ] || fail "after the fatal error: $report"
expect_screen_has "ERROR: Unable to locate config file ORBECK.CFG"
tm kill-server

write_config
# A termination signal ends ORBECK with 128 + its number, the terminal restored, the last
# screen in view and one line naming the signal.
for signal in TERM:Terminated:143 INT:Interrupt:130 QUIT:Quit:131 HUP:Hangup:129; do
  IFS=: read -r name text status <<<"$signal"
  start_at_main_menu
  kill -"$name" "$(orbeck_pid)"
  report=$(wait_for_exit)
  [ "$report" = "exit $status, terminal cooked" ] || fail "after SIG$name: $report"
  expect_screen_has "orbeck: $text"
  expect_screen_has "ORBECK  VERSION 6.1" -S -50  # scrolled up by the lines after it
  tm kill-server
done

# A sanitizer build would chain to the sanitizer's own report; keep the default action.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0"
start_orbeck
wait_for "Press any key to continue"
kill -SEGV "$(orbeck_pid)"
report=$(wait_for_exit)
[ "$report" = "exit 139, terminal cooked" ] || fail "after SIGSEGV: $report"
