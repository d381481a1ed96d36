#!/usr/bin/env bash
# Bytes of records and files never reach a terminal as controls. A record holding a screen
# clear, a window title and a clipboard write (OSC 52) is listed on a pseudo-terminal, whose
# bytes are checked: each control shows as the screen shows it, in every locale. Piped, the
# listing keeps the record's bytes. Messages that quote a file's header, a link's target or an
# argument show their controls the same way whatever standard error is.
set -euo pipefail

source "$(dirname "$0")/lib.sh"

command -v python3 >/dev/null || { echo "SKIP: the terminal checks need python3"; exit 77; }
cd "$E2E_DIR"
write_config 305 COM1: FRIENDS YES
python3 - "$ORBECK_BIN" <<'PY'
import os, subprocess, sys

orbeck = sys.argv[1]
failures = []
ESC, BEL = "\x1b", "\x07"
with open("in.csv", "wb") as f:
    f.write(b"First Name,Last Name,City,\x1b]0;pwned\x07\r\n"
            b"An\x1b[2Jn,Lee\x07,\x1b]52;c;aGk=\x07Miami\x7f,x\r\n")
open("FRIENDS.ORK", "wb").close()
subprocess.run([orbeck, "import", "friends", "in.csv"], check=True, stderr=subprocess.DEVNULL)
os.symlink("\x1b]0;x\x07.csv", "gone.csv")
locales = set(subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split())
latin1 = next((l for l in ("en_US.iso88591", "en_US.ISO-8859-1") if l in locales), None)


def run(args, locale, terminal):
    """ORBECK's stdout and stderr, stdout on a pseudo-terminal when terminal is true."""
    env = dict(os.environ, LC_ALL=locale, LANG=locale)
    if not terminal:
        done = subprocess.run([orbeck, *args], env=env, capture_output=True,
                              stdin=subprocess.DEVNULL)
        return done.stdout, done.stderr
    master, slave = os.openpty()
    process = subprocess.Popen([orbeck, *args], env=env, stdin=subprocess.DEVNULL,
                               stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    out = b""
    while True:
        try:
            data = os.read(master, 65536)
        except OSError:  # EIO: the last writer closed the terminal
            break
        if not data:
            break
        out += data
    err = process.communicate()[1]
    os.close(master)
    return out, err


def controls(data, eight_bit):
    """The control bytes of what a terminal received, line ends aside."""
    found = [b for b in data if (b < 0x20 and b not in (0x0a, 0x0d)) or b == 0x7f]
    if eight_bit:
        found += [b for b in data if 0x80 <= b < 0xa0]
    else:
        text = data.decode("utf-8", "replace")
        found += [ord(c) for c in text if 0x80 <= ord(c) < 0xa0]
    return found


# Listings: arguments, locale, codeset, on a terminal, what stdout must hold.
listings = [
    (["list", "friends"], "C.UTF-8", "utf-8", True, " An\u2190[2Jn "),
    (["list", "friends"], "C.UTF-8", "utf-8", True, " Lee\u2022 "),
    (["list", "friends"], "C.UTF-8", "utf-8", True, " \u2190]52;c;aGk=\u2022Miami\u2302\r\n"),
    (["list", "friends", "--csv"], "C.UTF-8", "utf-8", True,
     ",An\u2190[2Jn,Lee\u2022,,,\u2190]52;c;aGk=\u2022Miami\u2302,"),
    (["list", "friends"], "C", "ascii", True, " An<[2Jn "),
    (["list", "friends"], "C", "ascii", True, " <]52;c;aGk=oMiami?\r\n"),
    (["list", "friends"], latin1, "latin-1", True, " <]52;c;aGk=oMiami?\r\n"),
    (["list", "friends"], "C.UTF-8", "utf-8", False, ",An\x1b[2Jn,Lee\x07,"),
    (["list", "friends", "--csv"], "C.UTF-8", "utf-8", False, ",\x1b]52;c;aGk=\x07Miami\x7f,"),
]
for args, locale, codeset, terminal, wanted in listings:
    if locale is None:
        continue  # no Latin-1 locale on this system
    name = f"{' '.join(args)} in {locale} on a {'terminal' if terminal else 'pipe'}"
    out, _ = run(args, locale, terminal)
    if terminal and controls(out, codeset != "utf-8"):
        failures.append(f"{name}: control bytes {sorted(set(controls(out, codeset != 'utf-8')))}")
    if wanted.encode(codeset) not in out:
        failures.append(f"{name}: {wanted!r} is not in {out!r}")

# Messages on standard error, a pipe here: arguments, the line standard error must hold.
messages = [
    (["import", "friends", "in.csv"],
     "orbeck: in.csv: line 1: columns ignored: \u2190]0;pwned\u2022\n"),
    (["export", "friends", "gone.csv"],
     "orbeck: File not found: gone.csv (a link to \u2190]0;x\u2022.csv, which does not exist)\n"),
    (["list", "--x\x1b[2J"], "orbeck list: unknown option '--x\u2190[2J'\n"),
    (["--x\x1b[2J"], "orbeck: unknown option '--x\u2190[2J'\n"),
]
for args, wanted in messages:
    for terminal in (False, True):
        _, err = run(args, "C.UTF-8", terminal)
        name = f"{' '.join(args)!r} with stdout on a {'terminal' if terminal else 'pipe'}"
        if controls(err, False):
            failures.append(f"{name}: standard error holds controls: {err!r}")
        if wanted.encode() not in err:
            failures.append(f"{name}: standard error {err!r} lacks {wanted!r}")

for failure in failures:
    print("FAIL: " + failure, file=sys.stderr)
sys.exit(1 if failures else 0)
PY
echo "PASS"
