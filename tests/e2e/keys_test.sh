# Keys as the terminal sends them: an arrow moves the menu bar, a lone Esc leaves the menu.
source "$(dirname "$0")/lib.sh"

write_config
start_at_main_menu
# The two colour sequences in front of the first item are the bar's.
bar=$(screen -e | grep -o $'\e\\[[0-9;]*m\e\\[[0-9;]*mA - Add' | head -1)
[ -n "$bar" ] || fail "no bar colours on the first item"
send_keys Down
wait_for "${bar%A - Add}B - Edit current record" -e
send_keys Escape
wait_for "Press any key to continue"
