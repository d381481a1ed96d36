"""What each row of an imported file holds, whatever dialect wrote the file.

Writes the same rows as CSV and ASC files in the dialects other programs write (LF, CR LF and CR
line ends, minimal, full and no quoting, empty and unquoted last fields, UTF-8 text), checks with
Python's csv module that each file reads back as those rows, imports each into an empty book with
`orbeck import`, and checks that `orbeck list --csv` shows the records written out below, field
by field (phones and zips as the list formats them).
"""
import csv
import io
import os
import subprocess
import sys

BIN = sys.argv[1]
HEADER = ["Category", "First Name", "Last Name", "Middle Initial", "Address", "City", "State",
          "Zip Code", "Home Phone", "Work Phone", "Comment 1", "Comment 2"]
ROWS = [
    ["Family", "José", "Núñez", "Q", "1 Main St, Apt 2", "Miami", "FL", "331011234",
     "(305)555-0100", "305-555-0101", "says \"hi\"", ""],
    ["", "Ann", "Lee", "", "", "", "", "", "", "", "", ""],
    ["Work", "Bo", "Day", "", "9 Elm", "Fort Lauderdale", "FL", "33301", "+1 954 555 0102",
     "555-0103", "a comment", "last"],
    ["Straße", "Zoë", "Ödegård", "", "", "", "", "", "954.555.0104", "", "", "x"],
]

# The records the rows above give, as `orbeck list --csv` shows them: a nine-digit zip with its
# dash, a phone as its last ten digits whatever its punctuation, one of seven digits with a blank
# area code.
RECORDS = [
    ["Family", "José", "Núñez", "Q", "1 Main St, Apt 2", "Miami", "FL", "33101-1234",
     "(305)555-0100", "(305)555-0101", "says \"hi\"", ""],
    ["", "Ann", "Lee", "", "", "", "", "", "", "", "", ""],
    ["Work", "Bo", "Day", "", "9 Elm", "Fort Lauderdale", "FL", "33301", "(954)555-0102",
     "(   )555-0103", "a comment", "last"],
    ["Straße", "Zoë", "Ödegård", "", "", "", "", "", "(954)555-0104", "", "", "x"],
]


def listed(book):
    out = subprocess.run([BIN, "list", book, "--csv"], check=True, capture_output=True).stdout
    rows = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
    assert rows[0] == ["Record"] + HEADER, rows[0]
    assert [row[0] for row in rows[1:]] == [str(n) for n in range(1, len(rows))], rows
    return [row[1:] for row in rows[1:]]


def check(name, text, rows, header, records):
    """Imports text, written as name, into a new book; csv must read rows from it (after the
    header line, if it has one) and the book must hold records."""
    book = "T%d" % check.count
    check.count += 1
    open(book + ".ORK", "wb").close()
    path = name
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    subprocess.run([BIN, "import", book, path], check=True, capture_output=True)
    with open(path, encoding="utf-8", newline="") as f:
        read = [r for r in csv.reader(f) if r]
    if read != ([HEADER] if header else []) + rows:
        print("FAIL: %s does not hold the rows written: %r" % (name, read))
        sys.exit(1)
    got = listed(book)
    if got != records:
        print("FAIL: %s\n  orbeck:   %r\n  expected: %r" % (name, got, records))
        sys.exit(1)


check.count = 0

for terminator in ["\r\n", "\n", "\r"]:
    for quoting in [csv.QUOTE_MINIMAL, csv.QUOTE_ALL, csv.QUOTE_NONNUMERIC]:
        for header in [True, False]:
            out = io.StringIO()
            writer = csv.writer(out, lineterminator=terminator, quoting=quoting)
            if header:
                writer.writerow(HEADER)
            writer.writerows(ROWS)
            # A last line with no line end, as some programs write it.
            text = out.getvalue()[: -len(terminator)]
            name = "in%d.%s" % (check.count, "csv" if header else "asc")
            check(name, text, ROWS, header, RECORDS)

# Short and long rows damage only themselves: a short row's missing fields are empty, a long
# row's extra items are left out, an empty line is no record; letters in a phone leave it empty.
check("ragged.asc", "a,b\nc,d,e,f,g,h,i,j,k,l,m,n,o\n\nlast\n",
      [["a", "b"], list("cdefghijklmno"), ["last"]], False,
      [["a", "b"] + [""] * 10,
       ["c", "d", "e", "f", "g", "h", "i", "j", "", "", "m", "n"],
       ["last"] + [""] * 11])
print("oracle: %d files hold the expected records" % check.count)
