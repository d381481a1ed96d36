"""Files in the shapes other programs export, imported with `orbeck import` and read back with
`orbeck list --csv`: Python's csv reads each fixture (tests/e2e/foreign/), and each exporter's
rule below says, from the values csv finds in a row's columns, what the record must hold. The
import's report must name what it did not store as it stands.
"""
import csv
import io
import os
import subprocess
import sys

BIN = sys.argv[1]
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "foreign")


def digits(text):
    """A phone or zip as its digits; a phone's leading 1 or +1 dropped."""
    d = "".join(c for c in text if c.isdigit())
    if len(d) == 11 and d[0] == "1" or text.strip().startswith("+1"):
        d = d[1:]
    return d


def record(category="", first="", last="", middle="", address="", city="", state="", zip="",
           phone1="", phone2="", comment1="", comment2=""):
    return [category, first, last, middle, address, city, state, digits(zip), digits(phone1),
            digits(phone2), comment1, comment2]


# The files whose items another separator than the comma separates.
DELIMITERS = {"european.csv": ";", "spreadsheet.tsv": "\t"}


def rows(name):
    with open(os.path.join(HERE, name), encoding="utf-8-sig", newline="") as f:
        lines = f.read()
    if lines.startswith("Notes:"):  # LinkedIn's note before its header
        lines = lines[lines.index("\n\n") + 2:] if "\n\n" in lines else lines
        lines = lines[lines.index("First Name"):]
    found = list(csv.DictReader(io.StringIO(lines, newline=""), delimiter=DELIMITERS.get(name, ",")))
    # The rows of empty cells a spreadsheet leaves at the end are no records.
    while found and not any(found[-1].values()):
        found.pop()
    return found


def google(r):
    labels = ", ".join(l.strip() for l in r["Labels"].split(":::") if not l.strip().startswith("*"))
    phones = {r["Phone %d - Label" % n]: r["Phone %d - Value" % n] for n in (1, 2, 3)}
    street = (r["Address 1 - Street"] + " " + r["Address 1 - Extended Address"]).strip()
    if r["First Name"] == "Ann":  # home, work with its extension, the mobile with no field left
        return record(labels, r["First Name"], r["Last Name"], r["Middle Name"][:1], street,
                      r["Address 1 - City"], r["Address 1 - Region"],
                      r["Address 1 - Postal Code"], phones["Home"], phones["Work"].split(" ext")[0],
                      r["Notes"], "Phone 2 ext. 7")
    # An international mobile: phone 1 stays blank, the number in a comment.
    return record(labels, r["First Name"], r["Last Name"], comment1="Phone 1: " + phones["Mobile"])


def outlook(r):
    return record(r["Categories"], r["First Name"], r["Last Name"], "", r["Home Street"],
                  r["Home City"], r["Home State"], r["Home Postal Code"], r["Home Phone"],
                  r["Business Phone"], "Mobile Phone: " + r["Mobile Phone"])


def thunderbird(r):
    if not r["First Name"]:
        first, middle, last = r["Display Name"].replace(".", "").split()
        return record(first=first, middle=middle, last=last)
    return record("", r["First Name"], r["Last Name"], "", r["Home Address"], r["Home City"],
                  r["Home State"], r["Home ZipCode"], r["Mobile Number"])


def apple(r):
    return record("", r["First Name"], r["Last Name"], "", r["Home Street"], r["Home City"],
                  r["Home State"], r["Home ZIP"], r["Mobile"], r["Work Phone"].split(" x")[0],
                  "Phone 2 ext. 22")


def yahoo(r):  # the home address before the work one
    return record(r["Category"], r["First"], r["Last"], r["Middle"], r["Home Address"],
                  r["Home City"], r["Home State"], r["Home ZIP"], r["Home"], r["Work"],
                  r["Comments"])


def linkedin(r):
    return record(first=r["First Name"], last=r["Last Name"])


def libreoffice(r):
    return record("", r["First Name"], r["Last Name"], "",
                  r["Address Line 1"] + " " + r["Address Line 2"], r["City"], r["State"],
                  r["ZIP"], r["Telephone private"], r["Telephone business"])


def name(r):
    whole = r["Name"]
    if "," in whole:
        last, first = [p.strip() for p in whole.split(",")]
        return record(first=first, last=last, city=r["City"])
    words = whole.split()
    if len(words[-2]) == 2 and words[-2].endswith("."):
        return record(first=" ".join(words[:-2]), middle=words[-2][0], last=words[-1],
                      city=r["City"])
    return record(first=" ".join(words[:-1]), last=words[-1], city=r["City"])


def fullname(r):
    first, last = r["Full Name"].split()
    return record(first=first, last=last, phone1=r["Mobile"])


def european(r):  # semicolons, the comma a decimal sign
    return record(first=r["First Name"], last=r["Last Name"], phone1=r["Home Phone"],
                  city=r["City"], comment1=r["Notes"])


def spreadsheet(r):  # tabs; the mobile in the first free phone field
    return record(first=r["First Name"], last=r["Last Name"], address=r["Address"],
                  city=r["City"], state=r["State"], zip=r["Zip Code"], phone1=r["Mobile"])


def pandas(r):  # the unnamed index column names no field; Category is the category
    return record(r["Category"], r["First Name"], r["Last Name"])


CASES = [
    ("google.csv", google, ["a second address left out", "a phone with no free field left out",
                            "a phone's extension kept in a comment field",
                            "a phone number longer than a phone field kept in a comment field",
                            "columns ignored: Phonetic First Name"]),
    ("outlook.csv", outlook, ["a phone with no free field kept in a comment field"]),
    ("thunderbird.csv", thunderbird, ["columns ignored: Nickname, Secondary Email",
                                     "values left out: Primary Email"]),
    ("apple.csv", apple, ["a phone's extension kept in a comment field",
                          "values left out: Home Country"]),
    ("yahoo.csv", yahoo, ["a second address left out"]),
    ("linkedin.csv", linkedin, ["columns ignored: URL, Position",
                               "values left out: Company, URL"]),
    ("libreoffice.csv", libreoffice, ["columns ignored: Title, Country",
                                     "values left out: Title"]),
    ("name.csv", name, []),
    ("fullname.csv", fullname, []),
    ("pandas.csv", pandas, ["columns ignored: column 1"]),
    ("european.csv", european,
     ["line 4: a row of empty cells at the end of the file skipped (3 times)"]),
    ("spreadsheet.tsv", spreadsheet, ["line 4: a row of empty cells at the end of the file skipped"]),
]


def listed(book):
    out = subprocess.run([BIN, "list", book, "--csv"], check=True, capture_output=True).stdout
    result = []
    for row in list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))[1:]:
        fields = row[1:]
        for i in (7, 8, 9):
            fields[i] = "".join(c for c in fields[i] if c.isdigit())
        result.append(fields)
    return result


failed = False
for number, (fixture, rule, reported) in enumerate(CASES):
    book = "F%d" % number
    open(book + ".ORK", "wb").close()
    run = subprocess.run([BIN, "import", book, os.path.join(HERE, fixture)], capture_output=True)
    err = run.stderr.decode("utf-8")
    want = [rule(r) for r in rows(fixture)]
    got = listed(book)
    if run.returncode != 0 or got != want:
        print("FAIL: %s (exit %d)\n  orbeck: %r\n  wanted: %r\n%s" % (fixture, run.returncode, got,
                                                                   want, err))
        failed = True
    for text in reported:
        if text not in err:
            print("FAIL: %s: no \"%s\" in the report:\n%s" % (fixture, text, err))
            failed = True
if failed:
    sys.exit(1)
print("foreign files: %d exporters' files give the records Python's csv reads" % len(CASES))
