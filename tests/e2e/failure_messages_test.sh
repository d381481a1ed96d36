# Every ending failure leaves its fatal screen or last screen in view and then one line on
# standard error, "orbeck: " with the file or device and the reason, exit status 1: each
# configuration error (a missing ORBECK.CFG adds one line on how to make one), a serial device
# that is not there, a spooler that complains.
source "$(dirname "$0")/lib.sh"

# Starts ORBECK with the arguments after the first; once it has ended, checks for exit status
# 1, the given line on the screen, and as many "orbeck: " lines as the first argument says.
expect_ending() {
  local lines=$1 message=$2
  shift 2
  local report
  report=$(wait_for_exit)
  [ "$report" = "exit 1, terminal cooked" ] || fail "after \"$message\": $report"
  screen -J | grep -qxF -- "$message" || fail "no line \"$message\""
  local count
  count=$(screen -J | grep -c '^orbeck: ')
  [ "$count" -eq "$lines" ] || fail "$count lines of orbeck: for \"$message\""
}

start_orbeck
expect_ending 2 "orbeck: Unable to locate config file ORBECK.CFG"
expect_screen_has "ERROR: Unable to locate config file ORBECK.CFG"
screen -J | grep -qE '^orbeck: to make one, copy /.*/share/doc/orbeck/ORBECK.CFG into this directory' ||
  fail "no hint on how to make ORBECK.CFG"
tm kill-server

# ORBECK.CFG's four items and the arguments, then the message.
while IFS='|' read -r items args message; do
  read -ra config <<<"$items"
  printf '%s\r\n' "${config[@]}" >"$E2E_DIR/ORBECK.CFG"
  read -ra words <<<"$args"
  start_orbeck "${words[@]}"
  expect_ending 1 "orbeck: $message"
  [ "${#config[@]}" -lt 4 ] || expect_screen_has "ERROR: $message"
  tm kill-server
done <<'TABLE'
3055 COM1: ADDRESS YES||First line in ORBECK.CFG should be 3 numbers
305 COM1 ADDRESS YES||Comm Port parameter in ORBECK.CFG missing colen
305 COM1: NINECHARS YES||Name of default address book in ORBECK.CFG entered incorrectly
305 COM1: MY.BOOK YES||Name of address book in ORBECK.CFG can't have a period
305 COM1: ADDRESS YES|abcdefghi|Name on command line was too long. 8 characters max!
305 COM1: ADDRESS YES|my.book|Name on command line can't have a period
305 COM1: ADDRESS YES|/x|Name on command line can't have a /
305 COM1: SUB/X YES||Name of address book in ORBECK.CFG can't have a /
305 COM1: ADDRESS||Input past end of file: ORBECK.CFG
TABLE

# A record whose first phone is long distance, so K dials at once.
printf '%-3s%-30s%-30s%-30s%-1s%-30s%-30s%-3s%-9s%-10s%-10s%-35s%-35s' \
  '' Family Margaret Halloway J 'Seagrape Drive' 'Coral Bend' FL 33156 4085550147 '' '' '' \
  >"$E2E_DIR/ADDRESS.ORK"
write_config 305 COM1: ADDRESS YES

ORBECK_COM1="$E2E_DIR/no/modem" start_at_main_menu
send_keys K
expect_ending 1 "orbeck: Device unavailable: $E2E_DIR/no/modem (No such file or directory)"
tm kill-server

# No printer set up: the spooler says so and fails; ORBECK says what it said.
mkdir "$E2E_DIR/bin"
printf '#!/bin/sh\necho "lp: No default destination" >&2\nexit 1\n' >"$E2E_DIR/bin/lp"
chmod +x "$E2E_DIR/bin/lp"
PATH="$E2E_DIR/bin:$PATH" start_at_main_menu
send_keys I
wait_for " Print by category "
send_keys Down Enter
expect_ending 1 "orbeck: Device fault: lp -o raw: lp: No default destination; set ORBECK_PRINTER to a file, a device or |command to print elsewhere"
echo "failure messages: ok"
