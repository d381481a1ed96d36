"""ORBECK on a pseudo-terminal, its raw output fed to the pyte terminal emulator.

The screens under xterm-256color in C.UTF-8 are the reference (the tmux tests check them
glyph for glyph). Every other TERM and locale must show the same cells through the mapping
README states: box drawing through the terminal's line-drawing set, other glyphs in the
codeset or as ASCII; bright colours as bold on 8 colours; on a monochrome terminal reverse
video for a background other than black or blue, bold for a bright foreground, blink as blink.
"""
import codecs
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata
from locale import LC_ALL, Error as LocaleError, setlocale

import pyte

ORBECK = os.path.realpath(sys.argv[1])
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10"))
LATIN1 = "en_US.ISO-8859-1"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def capability(term, name):
    """A capability of the terminfo entry, as tput gives it; empty when the entry lacks it."""
    result = subprocess.run(["tput", "-T", term, name], capture_output=True)
    return result.stdout if result.returncode == 0 else b""


def write_config(directory, book="ADDRESS"):
    with open(os.path.join(directory, "ORBECK.CFG"), "wb") as f:
        f.write(b"408\r\nCOM1:\r\n" + book.encode() + b"\r\nYES\r\n")


class BlinkingScreen(pyte.Screen):
    """pyte keeps no blink attribute: SGR 5 and 25 are kept in the italics one, which ORBECK
    never sends."""

    def select_graphic_rendition(self, *attrs, private=False):
        attrs = [{5: 3, 25: 23}.get(a, a) for a in attrs]
        super().select_graphic_rendition(*attrs)


# As a shell runs a job: the session's leader stays, and ORBECK runs in its own process group,
# the terminal's foreground one, so that a stop is a stop (an orphaned group ignores SIGTSTP).
JOB_SHELL = """
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    os.execv(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(pid, pid)
except PermissionError:
    pass  # the child has set it itself and gone on to exec
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status) % 256)
"""


class Orbeck:
    """ORBECK in its own session on a pseudo-terminal of the given size."""

    def __init__(self, directory, env, rows=25, cols=80, encoding="utf-8"):
        self.master, slave = os.openpty()
        self.slave_name = os.ttyname(slave)
        self.resize(rows, cols)
        self.process = subprocess.Popen(
            [sys.executable, "-c", JOB_SHELL, ORBECK], cwd=directory, env=env, stdin=slave, stdout=slave, stderr=slave,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.raw = b""
        self.decoder = codecs.getincrementaldecoder(encoding)(errors="replace")
        self.screen = BlinkingScreen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        # pyte takes the designation of the line-drawing set only outside UTF-8 mode.
        self.stream.use_utf8 = encoding == "utf-8"

    def orbeck_pid(self):
        return os.tcgetpgrp(self.master)

    def signal(self, number):
        os.kill(self.orbeck_pid(), number)

    def stopped(self):
        with open(f"/proc/{self.orbeck_pid()}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"

    def resize(self, rows, cols):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        if hasattr(self, "screen"):
            self.screen.resize(rows, cols)

    def read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.raw += data
        self.stream.feed(self.decoder.decode(data))
        return True

    def wait(self, what, check):
        deadline = time.monotonic() + TIMEOUT
        while not check():
            if time.monotonic() > deadline:
                raise TimeoutError("timed out waiting for " + what + "\n" + self.text())
            self.read(0.05)

    def text(self):
        return "\n".join(self.screen.display)

    def send(self, data):
        os.write(self.master, data)

    def finish(self):
        """Reads everything ORBECK writes until it ends; returns its exit status."""
        deadline = time.monotonic() + TIMEOUT
        while self.process.poll() is None and time.monotonic() < deadline:
            self.read(0.05)
        while self.read(0.05):
            pass
        if self.process.poll() is None:
            self.process.kill()
            raise TimeoutError("ORBECK did not end")
        os.close(self.master)
        return self.process.returncode


def cells(screen):
    return [[screen.buffer[y][x] for x in range(screen.columns)] for y in range(screen.lines)]


# The single-line forms of CP437's double and mixed lines, as the VT100 line-drawing set has them.
LINES = {"═": "─", "║": "│", "╔": "┌", "╒": "┌", "╓": "┌", "╗": "┐", "╕": "┐", "╖": "┐",
         "╚": "└", "╘": "└", "╙": "└", "╝": "┘", "╛": "┘", "╜": "┘", "╠": "├", "╞": "├",
         "╟": "├", "╣": "┤", "╡": "┤", "╢": "┤", "╦": "┬", "╤": "┬", "╥": "┬", "╩": "┴",
         "╧": "┴", "╨": "┴", "╬": "┼", "╪": "┼", "╫": "┼", "░": "▒", "▓": "▒",
         "▄": "█", "▀": "█", "▌": "█", "▐": "█", "■": "█"}
VT100 = {"─": "q", "│": "x", "┌": "l", "┐": "k", "└": "m", "┘": "j", "├": "t", "┤": "u",
         "┬": "w", "┴": "v", "┼": "n", "▒": "a", "█": "0"}
ASCII_LINES = {"─": "-", "│": "|", "▒": "#", "█": "#"}


def expected_glyph(ch, codeset, acs):
    if codeset == "utf-8" or ord(ch) < 0x80:
        return ch
    single = LINES.get(ch, ch)
    if single in VT100:
        if VT100[single] in acs:
            return single
        return ASCII_LINES.get(single, "+")
    try:
        ch.encode(codeset)
        return ch
    except UnicodeEncodeError:
        plain = {"·": ".", "∙": "."}.get(ch) or unicodedata.normalize("NFD", ch).encode(
            "ascii", "ignore").decode()
        return plain if len(plain) == 1 else "?"


def expected_attrs(cell, colours):
    fg, bg, bold, blink, reverse = cell
    if colours >= 16:
        return cell
    bright = fg.startswith("bright")
    if colours >= 8:
        return (fg[len("bright"):] if bright else fg, bg, bold or bright, blink, reverse)
    return ("default", "default", bold or bright, blink, bg not in ("black", "blue"))


def attrs(cell):
    return (cell.fg, cell.bg, cell.bold, cell.italics, cell.reverse)


# The three screens: keys that lead to each, a text it shows, whether the cursor shows.
STEPS = [
    ("title panel", b"", "Press any key to continue", True),
    ("main screen", b"x", "VERSION 6.1", False),
    ("add form", b"a", "VERSION 6.1", True),
]
TERMS = ["xterm-256color", "xterm", "screen", "linux", "vt220"]
LOCALES = [("C.UTF-8", "utf-8"), ("C", "ascii"), (LATIN1, "latin-1")]


def locale_missing(name):
    try:
        setlocale(LC_ALL, name)
    except LocaleError:
        return True
    setlocale(LC_ALL, "C")
    return False


# A locale this machine lacks is left out of the table, and the test reported as skipped.
MISSING_LOCALES = [name for name, _ in LOCALES if locale_missing(name)]


def run_screens(term, locale, codeset, directory):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": term, "LC_ALL": locale,
           "HOME": directory}
    orbeck = Orbeck(directory, env, encoding=codeset)
    shown = capability(term, "cnorm")
    hidden = capability(term, "civis")
    screens = []
    for name, keys, marker, visible in STEPS:
        orbeck.send(keys)
        end = shown if visible else hidden
        orbeck.wait(name, lambda: marker in orbeck.text() and orbeck.raw.endswith(end) and
                    orbeck.screen.cursor.hidden != visible)
        screens.append((name, orbeck))
        yield name, orbeck
    # SIGTERM ends it from the form: the terminal is restored and the last screen printed.
    orbeck.signal(signal.SIGTERM)
    orbeck.finish()
    if codeset == "ascii" and any(b >= 0x80 for b in orbeck.raw):
        fail(f"{term} {locale}: bytes outside ASCII were sent")
    if codeset == "latin-1" and any(0x80 <= b < 0xa0 for b in orbeck.raw):
        fail(f"{term} {locale}: C1 control bytes were sent")


def emulator_table(directory):
    reference = {}
    for name, orbeck in run_screens("xterm-256color", "C.UTF-8", "utf-8", directory):
        reference[name] = [[(c.data, attrs(c)) for c in row] for row in cells(orbeck.screen)]
    title = "".join(c for c, _ in reference["title panel"][0])
    if "╔" not in "".join(c for row in reference["main screen"] for c, _ in row):
        fail("the reference main screen has no double-line frame")
    print("TERM            locale            title, main screen, add form")
    for term in TERMS:
        colours = int(capability(term, "colors") or 0) if capability(term, "setaf") else 0
        acsc = capability(term, "acsc").decode() if capability(term, "smacs") else ""
        acs = acsc[0::2]
        for locale, codeset in LOCALES:
            if locale in MISSING_LOCALES:
                continue
            mismatch = None
            try:
                for name, orbeck in run_screens(term, locale, codeset, directory):
                    def matches():
                        for y, row in enumerate(cells(orbeck.screen)):
                            for x, cell in enumerate(row):
                                ch, at = reference[name][y][x]
                                want = (expected_glyph(ch, codeset, acs),
                                        expected_attrs(at, colours))
                                if (cell.data, attrs(cell)) != want:
                                    return (name, y + 1, x + 1, (cell.data, attrs(cell)), want)
                        return None
                    deadline = time.monotonic() + TIMEOUT
                    while (mismatch := matches()) and time.monotonic() < deadline:
                        orbeck.read(0.05)
                    if mismatch:
                        break
            except TimeoutError as error:
                mismatch = str(error)
            result = "ok" if not mismatch else "MISMATCH"
            print(f"{term:15} {locale:17} {result}")
            if mismatch:
                fail(f"{term} {locale}: {mismatch}")


def environment(directory, **changes):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
           "LC_ALL": "C.UTF-8", "HOME": directory}
    env.update(changes)
    return {k: v for k, v in env.items() if v is not None}


def at_main_menu(directory):
    orbeck = Orbeck(directory, environment(directory))
    orbeck.wait("the title panel", lambda: "Press any key" in orbeck.text())
    orbeck.send(b"x")
    orbeck.wait("the main menu", lambda: "VERSION 6.1" in orbeck.text() and orbeck.screen.cursor.hidden)
    return orbeck


def edge_cases(directory):
    book = os.path.join(directory, "ADDRESS.ORK")
    for name, term in [("unset", None), ("dumb", "dumb"), ("unknown", "no-such-terminal")]:
        if os.path.exists(book):
            os.remove(book)
        orbeck = Orbeck(directory, environment(directory, TERM=term))
        status = orbeck.finish()
        said = orbeck.raw.decode(errors="replace")
        if status != 1 or "TERM" not in said or "\x1b" in said or os.path.exists(book):
            fail(f"TERM {name}: status {status}, said {said!r}, book made: {os.path.exists(book)}")

    # Too small: keys beep and change nothing; growing back repaints the same screen.
    orbeck = at_main_menu(directory)
    before, book_before = orbeck.text(), open(book, "rb").read()
    orbeck.resize(20, 70)
    orbeck.wait("the size notice", lambda: "needs a terminal of 80 x 25" in orbeck.text())
    mark = len(orbeck.raw)
    orbeck.send(b"a\x1b")
    orbeck.wait("two beeps", lambda: orbeck.raw[mark:].count(b"\a") >= 2)
    orbeck.resize(25, 80)
    orbeck.wait("the main menu again", lambda: orbeck.text() == before)
    if open(book, "rb").read() != book_before:
        fail("keys while too small changed the book")

    # SIGTSTP from outside: the terminal restored, then stopped; SIGCONT repaints.
    orbeck.screen.reset()
    mark = len(orbeck.raw)
    orbeck.signal(signal.SIGTSTP)
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        orbeck.read(0.05)
        if orbeck.stopped():
            break
    else:
        fail("SIGTSTP did not stop ORBECK")
    while orbeck.read(0.05):
        pass
    slave = os.open(orbeck.slave_name, os.O_RDWR | os.O_NOCTTY)
    lflag = termios.tcgetattr(slave)[3]
    os.close(slave)
    if not (lflag & termios.ECHO and lflag & termios.ICANON):
        fail("the terminal was left raw while ORBECK was stopped")
    if not orbeck.raw[mark:].endswith(capability("xterm-256color", "rmcup")):
        fail(f"stopping did not restore the screen: {orbeck.raw[mark:]!r}")
    orbeck.signal(signal.SIGCONT)
    orbeck.wait("the repaint after SIGCONT", lambda: orbeck.text() == before)

    # The application keypad: digits are digits, keypad Enter is Enter.
    orbeck.send(b"a")
    orbeck.wait("the add form", lambda: not orbeck.screen.cursor.hidden)
    orbeck.send(b"\x1bOq\x1bOr\x1bOM")
    orbeck.wait("12 and the next field", lambda: orbeck.screen.display[1][42:44] == "12" and
                orbeck.screen.cursor.y == 3)
    orbeck.signal(signal.SIGTERM)
    orbeck.finish()

    # The fatal error screen's beep reaches the terminal.
    write_config(directory, book="A.B")
    orbeck = Orbeck(directory, environment(directory))
    status = orbeck.finish()
    if b"\a" not in orbeck.raw or "ERROR" not in orbeck.text():
        fail(f"fatal error (status {status}): no beep or no error screen")
    write_config(directory)


def main():
    directory = tempfile.mkdtemp()
    try:
        write_config(directory)
        edge_cases(directory)
        emulator_table(directory)
    finally:
        shutil.rmtree(directory)
    if failures:
        sys.exit(1)
    if MISSING_LOCALES:
        print("SKIP: the locale " + ", ".join(MISSING_LOCALES) + " is not installed")
        sys.exit(77)


main()
