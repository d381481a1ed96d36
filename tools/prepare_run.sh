#!/bin/sh
# Prepares the directory ORBECK runs in for `make run`: a default ORBECK.CFG and a demo book
# FRIENDS.ORK, each written only when it is missing, so a book edited in earlier runs stays.
set -eu

dir=${1:-run}
sample="$(cd "$(dirname "$0")/.." && pwd)/doc/ORBECK.CFG"
mkdir -p "$dir"
cd "$dir"

if [ ! -e ORBECK.CFG ]; then
  # The sample that `make install` ships: area code, serial device, default book, export all
  # fields, with DOS line ends.
  cp "$sample" ORBECK.CFG
fi

# One 256-byte record from its twelve fields (category, first name, last name, middle initial,
# address, city, state, zip code, phone 1, phone 2, comment 1, comment 2), each cut or padded
# with blanks to its width, after a deletion mark of three blanks.
record() {
  printf '%-3.3s%-30.30s%-30.30s%-30.30s%-1.1s%-30.30s%-30.30s%-3.3s%-9.9s%-10.10s%-10.10s%-35.35s%-35.35s' \
    '' "$@"
}

if [ ! -e FRIENDS.ORK ]; then
  {
    record Family Margaret Halloway J '1420 Seagrape Drive' 'Coral Bend' FL 331560412 3055550147 3055550190 'Sister; birthday 14 March' 'Calls on Sundays'
    record Family Thomas Halloway R '1420 Seagrape Drive' 'Coral Bend' FL 331560412 3055550147 '' 'Prefers letters to calls' ''
    record Friends Lucia Okonkwo A '88 Banyan Court, Apt 3' 'Palm Harbor' FL 33409 5615550126 5615550777 'Book club, first Tuesday' 'Two cats'
    record Friends Daniel Ferreira '' '301 Old Mill Road' Ashford GA 30601 7065550183 '' 'Met at the marina' ''
    record Friends Priya Raman K '9 Lantern Lane' Westbrook ME 040921133 2075550164 2075550108 'Summer cabin in July' 'Allergic to nuts'
    record Work Harold Brenner T '500 Commerce Plaza, Suite 12' Miami FL 33131 3055550102 3055550103 'Accountant' 'Office hours 9-5'
    record Work Sandra Kowalczyk '' '77 Industrial Parkway' Hialeah FL 330120077 3055550155 '' 'Supplier, paper goods' 'Ask for extension 214'
    record Work Marcus Ellery D '2 Harbour Square' Tampa FL 33602 8135550139 8135550140 'Former colleague' ''
    record Doctors Ellen Marsh '' '1200 Bayview Medical Center' Miami FL 33136 3055550111 '' 'Family doctor' 'Check-up in October'
    record Doctors Victor Lindqvist P '45 Gulf Breeze Way' 'Key Harbor' FL 33037 3055550172 '' 'Dentist' ''
    record Neighbors Rosa Delgado M '1418 Seagrape Drive' 'Coral Bend' FL 331560412 3055550133 '' 'Has a spare key' 'Waters plants in August'
    record Neighbors Walter Pruitt '' '1422 Seagrape Drive' 'Coral Bend' FL 331560412 3055550168 3055550169 'Lends the ladder' ''
  } > FRIENDS.ORK
fi
