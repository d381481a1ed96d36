"""A hangup: the pseudo-terminal's master side closed under a running ORBECK, at the main menu
and in a form field, with ORBECK leading the terminal's session (it gets SIGHUP and its reads
end) and as a job under a leader that stays (its reads end, no SIGHUP comes). Each time ORBECK
ends with 128 + SIGHUP, the book byte for byte as before and no temporary file left.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

import pty_session

ORBECK = os.path.realpath(sys.argv[1])
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "10"))
failures = []


def start(directory, leads):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color",
           "LC_ALL": "C.UTF-8", "HOME": directory}
    master, _, process = pty_session.start(ORBECK, directory, env, leads)
    return master, process


def wait_for(master, raw, check, what):
    """Reads ORBECK's output into raw[0] until check(raw[0]) holds."""
    deadline = time.monotonic() + TIMEOUT
    while not check(raw[0]):
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}: {raw[0][-300:]!r}")
        if select.select([master], [], [], 0.05)[0]:
            raw[0] += os.read(master, 65536)


def finish(process):
    try:
        return process.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        return None


def make_book(directory):
    with open(os.path.join(directory, "ORBECK.CFG"), "wb") as f:
        f.write(b"408\r\nCOM1:\r\nADDRESS\r\nYES\r\n")
    # The book made by ORBECK itself (title, main menu, Esc, a key to end), then two records.
    master, process = start(directory, True)
    raw = [b""]
    wait_for(master, raw, lambda r: b"Press any key" in r, "the title panel")
    os.write(master, b"x")
    wait_for(master, raw, lambda r: b"VERSION 6.1" in r, "the main menu")
    mark = len(raw[0])
    os.write(master, b"\x1b")
    wait_for(master, raw, lambda r: b"Press any key" in r[mark:], "the title panel again")
    os.write(master, b"x")
    status = finish(process)
    os.close(master)
    if status != 0:
        raise RuntimeError(f"making the book: status {status}")
    with open(os.path.join(directory, "in.csv"), "w") as f:
        f.write("First Name,Last Name,Home Phone\nAda,Byron,305-555-0100\nBo,Day,305-555-0101\n")
    subprocess.run([ORBECK, "import", "ADDRESS", "in.csv"], cwd=directory, check=True,
                   capture_output=True)


def main():
    directory = tempfile.mkdtemp()
    try:
        make_book(directory)
        book = os.path.join(directory, "ADDRESS.ORK")
        with open(book, "rb") as f:
            before = f.read()
        files = sorted(os.listdir(directory))
        shown = subprocess.run(["tput", "-T", "xterm-256color", "cnorm"],
                               capture_output=True).stdout
        for leads in (True, False):
            for place in ("the main menu", "a field"):
                name = f"{place}, ORBECK {'leading the session' if leads else 'a job'}"
                master, process = start(directory, leads)
                raw = [b""]
                try:
                    wait_for(master, raw, lambda r: b"Press any key" in r, "the title panel")
                    os.write(master, b"x")
                    wait_for(master, raw, lambda r: b"VERSION 6.1" in r, "the main menu")
                    if place == "a field":
                        # Edit the first record and type into its first field, not accepted.
                        mark = len(raw[0])
                        os.write(master, b"b")
                        wait_for(master, raw, lambda r: r[mark:].endswith(shown), "the form")
                        os.write(master, b"XYZ")
                        wait_for(master, raw, lambda r: b"XYZ" in r[mark:], "the typed text")
                except TimeoutError as error:
                    failures.append(f"{name}: {error}")
                    process.kill()
                os.close(master)
                status = finish(process)
                with open(book, "rb") as f:
                    after = f.read()
                left = sorted(os.listdir(directory))
                ok = status == 129 and after == before and left == files
                print(f"{name:45} status {status}, book {'whole' if after == before else 'CHANGED'}"
                      f"{'' if left == files else ', files ' + str(left)}")
                if not ok:
                    failures.append(f"{name}: status {status}, files {left}")
    finally:
        shutil.rmtree(directory)
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


main()
