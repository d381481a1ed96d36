"""ORBECK on a pseudo-terminal, its raw output fed to the pyte terminal emulator.

The screens under xterm-256color in C.UTF-8 are the reference (the tmux tests check them
glyph for glyph). Every other TERM and locale must show the same cells through the mapping
README states: box drawing through the terminal's line-drawing set, other glyphs in the
codeset or as ASCII; bright colours as bold on 8 colours; on a monochrome terminal reverse
video for a background other than black or blue, bold for a bright foreground, blink as blink;
on a direct-colour terminal RGB values, each nearest to the cell's PC colour. A terminal that
wraps at once (am without xenl) is a model of its own that moves to the next line as soon as a
row's last column is written: no line may scroll away, and the last screen stays whole. Where
the cursor cannot be hidden it must rest in the bottom-left corner, on a blank, after each
frame that hides it.
"""
import codecs
import re
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unicodedata
from locale import LC_ALL, Error as LocaleError, setlocale

import pyte
from pyte import modes

import pty_session

ORBECK = os.path.realpath(sys.argv[1])
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10"))
LATIN1 = "en_US.ISO-8859-1"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def capability(term, name, *parameters):
    """A capability of the terminfo entry, as tput gives it (without padding bytes, which ORBECK
    leaves out); empty when the entry lacks it."""
    result = subprocess.run(["tput", "-T", term, name, *map(str, parameters)],
                            capture_output=True)
    return result.stdout.replace(b"\0", b"") if result.returncode == 0 else b""


def flag(term, name):
    return subprocess.run(["tput", "-T", term, name], capture_output=True).returncode == 0


def write_config(directory, book="ADDRESS"):
    with open(os.path.join(directory, "ORBECK.CFG"), "wb") as f:
        f.write(b"408\r\nCOM1:\r\n" + book.encode() + b"\r\nYES\r\n")


class BlinkingScreen(pyte.Screen):
    """pyte keeps no blink attribute: SGR 5 and 25 are kept in the italics one, which ORBECK
    never sends."""

    def select_graphic_rendition(self, *attrs, private=False):
        attrs = [{5: 3, 25: 23}.get(a, a) for a in attrs]
        super().select_graphic_rendition(*attrs)


class WrapAtOnceScreen(BlinkingScreen):
    """A terminal that moves to the next line as soon as a row's last column is written, as
    terminfo's am without xenl says (pyte waits for the next character, as xenl says); the lines
    that scroll off the top are kept in `scrolled`."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.scrolled = []

    def draw(self, data):
        for char in data:
            super().draw(char)
            if self.cursor.x == self.columns and modes.DECAWM in self.mode:
                self.carriage_return()
                self.linefeed()

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if self.cursor.y == bottom:
            self.scrolled.append("".join(self.buffer[top][x].data for x in range(self.columns)))
        super().index()


# pyte reads SGR parameters separated by ';' only; direct-colour entries send the RGB of a
# colour as sub-parameters, 38:2::r:g:b (with an empty colour space) or 38:2:r:g:b. Nor does it
# know cons25's cursor types (ESC [ = n C), which it would show as text; they change no cell.
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
CURSOR_TYPE = re.compile(r"\x1b\[=[0-9]*C")
SEQUENCE_START = re.compile(r"\x1b(\[[0-9;:=]*)?")


def for_pyte(text):
    def rewrite(match):
        groups = []
        for group in match.group(1).split(";"):
            parts = group.split(":")
            if len(parts) == 6:
                del parts[2]
            groups.append(";".join(parts))
        return "\x1b[" + ";".join(groups) + "m"
    return SGR.sub(rewrite, CURSOR_TYPE.sub("", text))


class Orbeck:
    """ORBECK in its own session on a pseudo-terminal of the given size."""

    def __init__(self, directory, env, rows=25, cols=80, encoding="utf-8", wraps_at_once=False):
        # As a shell runs a job, so that a stop is a stop.
        self.master, self.slave_name, self.process = pty_session.start(
            ORBECK, directory, env, leads=False, rows=rows, cols=cols)
        self.raw = b""
        self.decoder = codecs.getincrementaldecoder(encoding)(errors="replace")
        self.screen = (WrapAtOnceScreen if wraps_at_once else BlinkingScreen)(cols, rows)
        self.stream = pyte.Stream(self.screen)
        self.held = ""  # the start of a sequence whose end has not been read yet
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
        pty_session.set_size(self.master, rows, cols)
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
        text = self.held + self.decoder.decode(data)
        start = text.rfind("\x1b")
        self.held = ""
        if start >= 0 and SEQUENCE_START.fullmatch(text, start):
            text, self.held = text[:start], text[start:]
        self.stream.feed(for_pyte(text))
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


ANSI_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]  # PC order
VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def nearest_pc_colour(colour):
    """The PC colour (0-15) of a pyte colour: a palette name, or an RGB value judged by the
    nearest colour of the VGA palette."""
    if colour in ANSI_NAMES:
        return ANSI_NAMES.index(colour)
    rgb = int(colour, 16)
    def distance(pc):
        return sum(((rgb >> s & 255) - (VGA[pc] >> s & 255)) ** 2 for s in (0, 8, 16))
    return min(range(16), key=distance)


def pc_colours(at, reference):
    """A cell's attributes with its colours as PC colours; in the reference (16 colours or
    more, where pyte shows bright foregrounds as bold) bold is the foreground's bright half."""
    fg, bg, bold, blink, reverse = at
    pc_fg = nearest_pc_colour(fg)
    if reference:
        pc_fg, bold = pc_fg + (8 if bold else 0), False
    return (pc_fg, nearest_pc_colour(bg), bold, blink, reverse)


# The three screens: keys that lead to each, a text it shows, whether the cursor shows.
STEPS = [
    ("title panel", b"", "Press any key to continue", True),
    ("main screen", b"x", "VERSION 6.1", False),
    ("add form", b"a", "VERSION 6.1", True),
]
# Frames on the main screen with the cursor hidden, after which a cursor that cannot be hidden
# must be at rest: keys, and a text the frame shows, no longer shows (with "!"), or None.
REST_STEPS = [("the bar moved down", b"\x1b[B", None), ("sort menu", b"f", "Select field"),
              ("its bar moved down", b"\x1b[B", None),
              ("the main menu again, its bar on A", b"\x1b", "!Select field")]
LOCALES = [("C.UTF-8", "utf-8"), ("C", "ascii"), (LATIN1, "latin-1")]
UTF8 = LOCALES[:1]
# Each TERM with the locales it is shown in: ansi and pcansi draw lines in a PC font of their
# own (SGR 11 or 12 with code page 437 bytes), which pyte lacks, so they are compared in UTF-8.
TERMS = [(term, LOCALES) for term in [
    "xterm-256color", "xterm", "screen", "linux", "vt220",
    "vt100", "xterm-mono", "xterm-color",                          # no civis
    "cons25",                                                      # am without xenl, no civis
    "xterm-direct", "xterm-direct256", "vte-direct", "kitty-direct", "konsole-direct",
    "tmux-direct"]] + [("ansi", UTF8), ("pcansi", UTF8)]           # all three


def locale_missing(name):
    try:
        setlocale(LC_ALL, name)
    except LocaleError:
        return True
    setlocale(LC_ALL, "C")
    return False


# A locale this machine lacks is left out of the table, and the test reported as skipped.
MISSING_LOCALES = [name for name, _ in LOCALES if locale_missing(name)]


class Entry:
    """What the test needs to know of a terminfo entry."""

    def __init__(self, term):
        self.term = term
        self.colours = int(capability(term, "colors") or 0) if capability(term, "setaf") else 0
        acsc = capability(term, "acsc").decode("latin-1") if capability(term, "smacs") else ""
        self.acs = acsc[0::2]
        self.direct = self.colours >= 1 << 24
        self.wraps_at_once = flag(term, "am") and not flag(term, "xenl")
        self.inserts = any(capability(term, c) for c in ("ich1", "ich")) or (
            capability(term, "smir") and capability(term, "rmir"))
        self.shown = capability(term, "cnorm")
        self.hidden = capability(term, "civis")
        self.rest = capability(term, "cup", 24, 0)


def run_screens(entry, locale, codeset, directory):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": entry.term, "LC_ALL": locale,
           "HOME": directory}
    orbeck = Orbeck(directory, env, encoding=codeset, wraps_at_once=entry.wraps_at_once)
    label = f"{entry.term} {locale}"

    def at_rest():
        # Where civis is missing the cursor shows, in the bottom-left corner, on a blank.
        cursor = orbeck.screen.cursor
        return (orbeck.raw.endswith(entry.rest) and (cursor.y, cursor.x) == (24, 0) and
                orbeck.screen.buffer[24][0].data == " ")

    for name, keys, marker, visible in STEPS:
        mark = len(orbeck.raw)
        orbeck.send(keys)
        if visible or entry.hidden:
            end = entry.shown if visible else entry.hidden
            orbeck.wait(name, lambda: marker in orbeck.text() and orbeck.raw.endswith(end) and
                        orbeck.screen.cursor.hidden != visible)
        else:
            orbeck.wait(name + " with the cursor at rest",
                        lambda: marker in orbeck.text() and len(orbeck.raw) > mark and at_rest())
        yield name, orbeck
        if name == "main screen" and not entry.hidden:
            for step, step_keys, text in REST_STEPS:
                mark = len(orbeck.raw)
                orbeck.send(step_keys)
                shows = lambda: text is None or (
                    text[1:] not in orbeck.text() if text[0] == "!" else text in orbeck.text())
                try:
                    orbeck.wait(step, lambda: len(orbeck.raw) > mark and shows() and at_rest())
                except TimeoutError as error:
                    cursor = orbeck.screen.cursor
                    fail(f"{label}: {step}: the cursor at {cursor.y + 1};{cursor.x + 1}: {error}")
    # SIGTERM ends it from the form: the terminal is restored and the last screen printed.
    last = list(orbeck.screen.display)
    orbeck.signal(signal.SIGTERM)
    orbeck.finish()
    if entry.wraps_at_once:
        # The last screen, printed on the normal screen, has every row of the form in order, one
        # line each (a row of 80 followed by a line end would leave a blank line after each).
        lines = [line.rstrip() for line in orbeck.screen.scrolled + orbeck.screen.display]
        rows = [row.rstrip() for row in last]
        if not any(lines[i:i + len(rows)] == rows for i in range(len(lines))):
            fail(f"{label}: the last screen is not whole:\n" + "\n".join(lines))
    if codeset == "ascii" and any(b >= 0x80 for b in orbeck.raw):
        fail(f"{label}: bytes outside ASCII were sent")
    if codeset == "latin-1" and any(0x80 <= b < 0xa0 for b in orbeck.raw):
        fail(f"{label}: C1 control bytes were sent")


def emulator_table(directory):
    reference = {}
    for name, orbeck in run_screens(Entry("xterm-256color"), "C.UTF-8", "utf-8", directory):
        reference[name] = [[(c.data, attrs(c)) for c in row] for row in cells(orbeck.screen)]
    title = "".join(c for c, _ in reference["title panel"][0])
    if "╔" not in "".join(c for row in reference["main screen"] for c, _ in row):
        fail("the reference main screen has no double-line frame")
    print("TERM            locale            title, main screen, add form")
    for term, locales in TERMS:
        entry = Entry(term)
        for locale, codeset in locales:
            if locale in MISSING_LOCALES:
                continue
            mismatch = None
            try:
                for name, orbeck in run_screens(entry, locale, codeset, directory):
                    def matches():
                        for y, row in enumerate(cells(orbeck.screen)):
                            for x, cell in enumerate(row):
                                # Where the terminal wraps at once and cannot insert, the
                                # bottom-right cell is left as the clear left it.
                                if (y, x) == (24, 79) and entry.wraps_at_once and \
                                        not entry.inserts:
                                    continue
                                ch, at = reference[name][y][x]
                                got = (cell.data, attrs(cell))
                                want = (expected_glyph(ch, codeset, entry.acs),
                                        expected_attrs(at, entry.colours))
                                if entry.direct:
                                    got = (cell.data, pc_colours(attrs(cell), False))
                                    want = (want[0], pc_colours(at, True))
                                if got != want:
                                    return (name, y + 1, x + 1, got, want)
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
