# The real binary at 80 x 25: title panel, main screen, a resize below 80 x 25 and back,
# quitting with Q, and the last screen left on the normal screen.
source "$(dirname "$0")/lib.sh"

write_config
start_at_main_menu
for glyph in ╔ ═ ╗ ║; do
  expect_screen_has "$glyph"
done
# The frame's last row is row 23 of the 25.
screen | sed -n 23p | grep -q '^╚═*╝╚═*╧═*╝$' || fail "the frame does not end on row 23"

resize 70 20
wait_for "ORBECK needs a terminal of 80 x 25"
wait_for_gone "VERSION 6.1"
resize 80 25
wait_for " ORBECK  VERSION 6.1 "
wait_for_gone "ORBECK needs a terminal"
expect_screen_has "╔"

quit_cleanly Q
# The alternate screen is gone; the title panel was printed on the normal screen.
expect_screen_has "Press any key to continue" -S -50
# ... in its colours: yellow on blue (tmux names a colour once, where it starts).
screen -e -S -50 | grep -qE $'\e\\[(0;)?93(m\e\\[|;)44m' ||
  fail "the title panel after exit is not yellow on blue"
