"""ORBECK on a pseudo-terminal, its raw output fed to the pyte terminal emulator.

The screens under xterm-256color in C.UTF-8 are the reference (the tmux tests check them
glyph for glyph). Every other TERM and locale must show the same cells through the mapping
README states: box drawing through the terminal's line-drawing set, other glyphs in the
codeset or as ASCII; bright colours as bold on 8 colours; on a monochrome terminal reverse
video for a background other than black or blue, bold for a bright foreground, blink as blink.
"""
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


class Orbeck:
    """ORBECK in its own session on a pseudo-terminal of the given size."""

    def __init__(self, directory, env, rows=25, cols=80, encoding="utf-8"):
        self.master, slave = os.openpty()
        self.slave_name = os.ttyname(slave)
        self.resize(rows, cols)
        self.process = subprocess.Popen(
            [ORBECK], cwd=directory, env=env, stdin=slave, stdout=slave, stderr=slave,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.raw = b""
        self.encoding = encoding
        self.screen = BlinkingScreen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        # pyte takes the designation of the line-drawing set only outside UTF-8 mode.
        self.stream.use_utf8 = encoding == "utf-8"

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
        self.stream.feed(data.decode(self.encoding, errors="replace"))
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
    orbeck.process.send_signal(signal.SIGTERM)
    orbeck.finish()
    if codeset == "ascii" and any(b >= 0x80 for b in orbeck.raw):
        fail(f"{term} {locale}: bytes outside ASCII were sent")


def emulator_table(directory):
    reference = {}
    for name, orbeck in run_screens("xterm-256color", "C.UTF-8", "utf-8", directory):
        reference[name] = [[(c.data, attrs(c)) for c in row] for row in cells(orbeck.screen)]
    title = "".join(c for c, _ in reference["title panel"][0])
    if "╔" not in "".join(c for row in reference["main screen"] for c, _ in row):
        fail("the reference main screen has no double-line frame")
    print("TERM            locale            starts glyphs colours keys restore")
    for term in TERMS:
        colours = int(capability(term, "colors") or 0) if capability(term, "setaf") else 0
        acsc = capability(term, "acsc").decode() if capability(term, "smacs") else ""
        acs = acsc[0::2]
        for locale, codeset in LOCALES:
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


def main():
    directory = tempfile.mkdtemp()
    try:
        write_config(directory)
        emulator_table(directory)
    finally:
        shutil.rmtree(directory)
    sys.exit(1 if failures else 0)


main()
