# The cards abook and khard write, imported by `orbeck import`: each gives the record its
# writer meant, the home voice number in Home Phone whatever comes first, the home address
# with its apartment. When either is not installed, the other is checked and the test is
# reported as skipped, 77 (tools/install_test_packages.sh installs them).
set -euo pipefail
source "$(dirname "$0")/peers_lib.sh" "$1" WORK

# Imports the card file into a new book and checks the one record's listing.
expect_record() {
  local file=$1 record=$2
  rm -f BOOK.ORK && : >BOOK.ORK
  "$BIN" import BOOK "$file" 2>import.err || fail "import $file: $(cat import.err)"
  "$BIN" list BOOK --csv | tr -d "\r" >list.csv
  [ "$(sed 1d list.csv)" = "$record" ] || fail "$file gave: $(sed 1d list.csv), expected: $record"
}

ran=0
skipped=""
if command -v abook >/dev/null; then
  cat >book.abook <<'BOOK'
[format]
program=abook
version=0.6.1

[0]
name=Ana María Núñez
address=1420 Seagrape Dr
address2=Apt 4B
city=Naples
state=FL
zip=34102
phone=305-555-0147
workphone=+1 305 555 0148
fax=305-555-0149
mobile=305-555-0150
BOOK
  abook --convert --informat abook --infile book.abook --outformat vcard --outfile abook.vcf
  expect_record abook.vcf \
    '1,,Ana María,Núñez,,1420 Seagrape Dr Apt 4B,Naples,FL,34102,(305)555-0147,(305)555-0148,Mobile: 305-555-0150,Fax: 305-555-0149'
  ran=$((ran + 1))
else
  skipped+=" abook"
fi

if command -v khard >/dev/null; then
  cat >contact.yaml <<'YAML'
First name : Ana
Additional : Q
Last name  : Núñez
Phone :
    "fax, home" : 305-555-0149
    "home, pref" : 305-555-0147
    "work, voice" : 305-555-0148
    cell : 305-555-0150
Address :
    work :
        Street   : 9 Harbor Way
        City     : Tampa
        Region   : FL
        Code     : "33601"
    home :
        Extended : Apt 4B
        Street   : 1420 Seagrape Dr
        Code     : "34102"
        City     : Naples
        Region   : FL
Note : |
    line one
    line two
YAML
  for version in 3.0 4.0; do
    rm -rf book && mkdir book
    write_khard_config "$DIR/book" '[vcard]' "preferred_version = $version"
    khard -c khard.conf new -a orbeck -i contact.yaml >/dev/null 2>khard.err ||
      fail "khard new: $(cat khard.err)"
    grep -q "^VERSION:$version" book/*.vcf || fail "khard wrote no $version card: $(cat book/*.vcf)"
    expect_record book/*.vcf \
      '1,,Ana,Núñez,Q,1420 Seagrape Dr Apt 4B,Naples,FL,34102,(305)555-0147,(305)555-0148,line one,line two'
  done
  ran=$((ran + 1))
else
  skipped+=" khard"
fi
echo "cards of $ran of 2 address books imported"
[ -z "$skipped" ] || { echo "SKIP: not installed:$skipped"; exit 77; }
