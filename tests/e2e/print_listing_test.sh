# The real binary prints a general listing and mailing labels to a file named by
# ORBECK_PRINTER: every run is appended, with CR LF line ends, exactly as the printer gets it.
source "$(dirname "$0")/lib.sh"

# One 256-byte record: a deletion mark of three blanks, then the twelve fields in their order
# (category, first name, last name, middle initial, address, city, state, zip code, phone 1,
# phone 2, comment 1, comment 2), each padded with blanks or cut to its width.
record() {
  printf '%-3.3s%-30.30s%-30.30s%-30.30s%-1.1s%-30.30s%-30.30s%-3.3s%-9.9s%-10.10s%-10.10s%-35.35s%-35.35s' \
    '' "$@"
}

write_config 305 COM1: ADDRESS YES
{
  record Family Margaret Halloway J '1420 Seagrape Drive' 'Coral Bend' FL 331560412 3055550147 3055550190 Sister Sundays
  record Friends Lucia Okonkwo '' '88 Banyan Court' 'Palm Harbor' FL 33409 5615550126 '' 'Book club' ''
} >"$E2E_DIR/ADDRESS.ORK"
book_before=$(sha256sum <"$E2E_DIR/ADDRESS.ORK")

export ORBECK_PRINTER="$E2E_DIR/printer.out"
expected="$E2E_DIR/expected.out"
: >"$expected"

# Waits until the printer file holds exactly what was expected so far.
printed_as_expected() { cmp -s "$ORBECK_PRINTER" "$expected"; }
expect_printed() {
  printf "$@" >>"$expected"
  poll "the printed output" printed_as_expected
}

start_at_main_menu

# I, " Print all records ": both records, two lines and an empty line each.
send_keys I
wait_for " Print by category "
send_keys Down Enter
expect_printed '%s\r\n' \
  'Margaret J Halloway 1420 Seagrape Drive Coral Bend, FL. 33156-0412' \
  '(305)555-0147 (305)555-0190 Sister Sundays' '' \
  'Lucia  Okonkwo 88 Banyan Court Palm Harbor, FL. 33409-    ' \
  '(561)555-0126 (   )   -     Book club ' ''
wait_for_gone " Print by category "

# I, " Print by category ", a category typed in lower case: only that record, appended.
send_keys I
wait_for " Print by category "
send_keys Enter
wait_for "Category :"
send_keys -l friends
send_keys Enter
expect_printed '%s\r\n' \
  'Lucia  Okonkwo 88 Banyan Court Palm Harbor, FL. 33409-    ' \
  '(561)555-0126 (   )   -     Book club ' ''
wait_for_gone "Category :"

# J, by category: one six-line label.
send_keys J
wait_for " Print by category "
send_keys Enter
wait_for "Category :"
send_keys -l family
send_keys Enter
expect_printed '%s\r\n' 'Margaret J Halloway' '1420 Seagrape Drive' 'Coral Bend, FL. 33156-0412' '' '' ''
wait_for_gone "Category :"

# Esc in the pop-up prints nothing.
send_keys I
wait_for " Print by category "
send_keys Escape
wait_for_gone " Print by category "

quit_cleanly Q
printed_as_expected || fail "the printer got more than the three runs"
[ "$(sha256sum <"$E2E_DIR/ADDRESS.ORK")" = "$book_before" ] || fail "the book changed"
