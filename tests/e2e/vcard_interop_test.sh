# The vCard file of `orbeck export` read by other address books: abook reads the many-card
# file; khard reads one card per file, so the file is split into its address-book folder.
# What they read back must hold the names and phones of the book. When either is not
# installed, the other is checked and the test is reported as skipped
# (tools/install_test_packages.sh installs them).
set -euo pipefail
source "$(dirname "$0")/peers_lib.sh" "$1" WORK

: >WORK.ORK
printf '%s\n' 'Category,First Name,Last Name,Middle Initial,Address,City,State,Zip Code,Home Phone,Work Phone,Comment 1,Comment 2' \
  'Family,José,Núñez,Q,"1 Main St, Apt 2",Miami,FL,331011234,(305)555-0100,(305)555-0101,"says ""hi""",second' \
  'Work,Bo,Day,,9 Elm,Tampa,FL,33601,,(813)555-0102,,' >in.csv
"$BIN" import WORK in.csv 2>/dev/null
"$BIN" export WORK out.vcf

ran=0
skipped=""
if command -v abook >/dev/null; then
  # abook's own format lists every field it read from each card.
  abook --convert --informat vcard --infile out.vcf --outformat abook --outfile abook.txt
  for line in 'name=José Q. Núñez' 'phone=(305)555-0100' 'workphone=(305)555-0101' \
      'city=Miami' 'zip=33101-1234' 'name=Bo Day' 'workphone=(813)555-0102'; do
    grep -qxF "$line" abook.txt || fail "abook: no '$line' in: $(cat abook.txt)"
  done
  [ "$(grep -c '^name=' abook.txt)" -eq 2 ] || fail "abook read $(grep -c '^name=' abook.txt) cards"
  ran=$((ran + 1))
else
  skipped+=" abook"
fi

if command -v khard >/dev/null; then
  mkdir -p book
  csplit -s -z -f book/card -b '%03d.vcf' out.vcf '/^BEGIN:VCARD/' '{*}'
  write_khard_config "$DIR/book"
  khard -c khard.conf list --parsable >khard.list 2>khard.err || fail "khard list: $(cat khard.err)"
  [ "$(wc -l <khard.list)" -eq 2 ] || fail "khard read $(wc -l <khard.list) cards: $(cat khard.list khard.err)"
  grep -q 'José Q Núñez' khard.list || fail "khard: no José: $(cat khard.list)"
  khard -c khard.conf phone --parsable >khard.phones 2>&1
  grep -q '(305)555-0101.*WORK' khard.phones || fail "khard: no work phone: $(cat khard.phones)"
  ! grep -qi 'error\|warning' khard.err || fail "khard complained: $(cat khard.err)"
  ran=$((ran + 1))
else
  skipped+=" khard"
fi
echo "vCard read by $ran of 2 address books"
[ -z "$skipped" ] || { echo "SKIP: not installed:$skipped"; exit 77; }
