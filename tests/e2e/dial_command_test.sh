# Dialling through a command set in ORBECK_COM1: README's two examples, a command that fails
# (shown on the dial screen, ORBECK goes on), and a blank phone that dials nothing.
source "$(dirname "$0")/lib.sh"

# Phone 1 long distance (dialled at once), phone 2 blank.
printf '%-3s%-30s%-30s%-30s%-1s%-30s%-30s%-3s%-9s%-10s%-10s%-35s%-35s' \
  '' Family Margaret Halloway J 'Seagrape Drive' 'Coral Bend' FL 33156 4085550147 '' '' '' \
  >"$E2E_DIR/ADDRESS.ORK"
write_config 305 COM1: ADDRESS YES

# A stand-in for the desktop's handler of tel: links.
mkdir "$E2E_DIR/bin"
printf '#!/bin/sh\necho "$@" >>"%s/opened.txt"\n' "$E2E_DIR" >"$E2E_DIR/bin/xdg-open"
chmod +x "$E2E_DIR/bin/xdg-open"
PATH="$E2E_DIR/bin:$PATH" ORBECK_COM1='|xdg-open "tel:$ORBECK_DIAL_NUMBER"' start_at_main_menu
send_keys K
wait_for "[Q]=Quit - [R]=Redial"
[ "$(cat "$E2E_DIR/opened.txt")" = "tel:14085550147" ] || fail "xdg-open got: $(cat "$E2E_DIR/opened.txt")"
send_keys Q
wait_for_gone "[Q]=Quit - [R]=Redial"
quit_cleanly
tm kill-server

HOME="$E2E_DIR" ORBECK_COM1='|echo "$(date "+%F %R") $ORBECK_DIAL_NUMBER" >> ~/to-dial.txt' \
  start_at_main_menu
send_keys K
wait_for "[Q]=Quit - [R]=Redial"
send_keys R
wait_for "Waiting 2 seconds..."
wait_for "[Q]=Quit - [R]=Redial"
send_keys Q
wait_for_gone "[Q]=Quit - [R]=Redial"
grep -Eqx '[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} 14085550147' "$E2E_DIR/to-dial.txt" ||
  fail "to-dial.txt holds: $(cat "$E2E_DIR/to-dial.txt")"
[ "$(wc -l <"$E2E_DIR/to-dial.txt")" -eq 2 ] || fail "the redial was not written"
# A blank phone 2 beeps and dials nothing: after L and K, K's dial alone is added.
send_keys L K
wait_for "[Q]=Quit - [R]=Redial"
send_keys Q
wait_for_gone "[Q]=Quit - [R]=Redial"
[ "$(wc -l <"$E2E_DIR/to-dial.txt")" -eq 3 ] || fail "a blank phone was dialled"
quit_cleanly
tm kill-server

ORBECK_COM1='|echo no softphone runs >&2; exit 1' start_at_main_menu
send_keys K
wait_for "The number was not dialled:"
wait_for "no softphone runs"
wait_for "[Q]=Quit - [R]=Redial"
send_keys Q
wait_for_gone "[Q]=Quit - [R]=Redial"
quit_cleanly
echo "dial command: ok"
