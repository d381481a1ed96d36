"""Python's csv module as the oracle for what each row of an imported file holds.

Writes CSV and ASC files in the dialects other programs write (LF, CR LF and CR line ends,
minimal, full and no quoting, empty and unquoted last fields, UTF-8 text), imports each into an
empty book with `orbeck import`, reads the book back with `orbeck list --csv` and checks that
every record holds what csv.reader reads from the row, field by field (cut to the field's
width, trailing blanks removed, phones by their digits).
"""
import csv
import io
import os
import subprocess
import sys

BIN = sys.argv[1]
HEADER = ["Category", "First Name", "Last Name", "Middle Initial", "Address", "City", "State",
          "Zip Code", "Home Phone", "Work Phone", "Comment 1", "Comment 2"]
WIDTHS = [30, 30, 30, 1, 30, 30, 3, 9, 10, 10, 35, 35]
ROWS = [
    ["Family", "José", "Núñez", "Q", "1 Main St, Apt 2", "Miami", "FL", "331011234",
     "(305)555-0100", "305-555-0101", "says \"hi\"", ""],
    ["", "Ann", "Lee", "", "", "", "", "", "", "", "", ""],
    ["Work", "Bo", "Day", "", "9 Elm", "Fort Lauderdale", "FL", "33301", "+1 954 555 0102",
     "555-0103", "a comment", "last"],
    ["Straße", "Zoë", "Ödegård", "", "", "", "", "", "954.555.0104", "", "", "x"],
]


def phone(text):
    """The ten stored characters of a phone, as the import keeps them."""
    if len(text) == 13 and text[0] == "(" and text[4] == ")" and text[8] == "-":
        return text[1:4] + text[5:8] + text[9:13]
    digits = "".join(c for c in text if c.isdigit())[-10:]
    return digits.rjust(10)


def expected(row):
    fields = []
    for i, width in enumerate(WIDTHS):
        value = row[i] if i < len(row) else ""
        if i in (8, 9):
            fields.append(phone(value).strip())
        elif i == 7 and len(value) == 9 and value.isdigit():
            fields.append(value[:5] + "-" + value[5:])  # as the list shows a zip
        else:
            fields.append(value.rstrip(" ")[:width].rstrip(" "))
    return fields


def listed(book):
    out = subprocess.run([BIN, "list", book, "--csv"], check=True, capture_output=True).stdout
    rows = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
    assert rows[0] == ["Record"] + HEADER, rows[0]
    result = []
    for row in rows[1:]:
        fields = row[1:]
        fields[8] = phone(fields[8]).strip() if fields[8] else ""
        fields[9] = phone(fields[9]).strip() if fields[9] else ""
        result.append(fields)
    return result


def check(name, text, header):
    book = "T%d" % check.count
    check.count += 1
    open(book + ".ORK", "wb").close()
    path = name
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    subprocess.run([BIN, "import", book, path], check=True, capture_output=True)
    with open(path, encoding="utf-8", newline="") as f:
        oracle = [r for r in csv.reader(f) if r]
    if header:
        oracle = oracle[1:]
    want = [expected(r) for r in oracle]
    got = listed(book)
    if got != want:
        print("FAIL: %s\n  orbeck: %r\n  csv:    %r" % (name, got, want))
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
            check(name, text, header)

# Short and long rows damage only themselves.
check("ragged.asc", "a,b\nc,d,e,f,g,h,i,j,k,l,m,n,o\n\nlast\n", False)
print("oracle: %d files agree with Python's csv" % check.count)
