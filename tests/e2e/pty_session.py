"""ORBECK started on a pseudo-terminal of its own, the controlling terminal of a new session:
either ORBECK leads the session, or it runs as the session's foreground job under a leader that
stays, as a shell runs a job.
"""
import fcntl
import os
import struct
import subprocess
import sys
import termios

# The leader that stays: ORBECK runs in a process group of its own, the terminal's foreground
# one, so that a stop is a stop (an orphaned group ignores SIGTSTP), with the default SIGTTOU and
# SIGHUP. The leader ignores SIGHUP, waits for ORBECK and passes on ORBECK's status.
STAYING_LEADER = """
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
signal.signal(signal.SIGHUP, signal.SIG_IGN)
try:
    os.setpgid(pid, pid)
except PermissionError:
    pass  # the child has set it itself and gone on to exec
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status) % 256)
"""


def set_size(master, rows, cols):
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def start(orbeck, directory, env, leads, rows=25, cols=80):
    """Starts ORBECK in directory on a new pseudo-terminal of rows x cols. Returns the master
    side, the name of the terminal ORBECK reads and writes, and the process that leads the
    session (ORBECK itself when it leads)."""
    master, slave = os.openpty()
    slave_name = os.ttyname(slave)
    set_size(master, rows, cols)
    command = [orbeck] if leads else [sys.executable, "-c", STAYING_LEADER, orbeck]
    process = subprocess.Popen(command, cwd=directory, env=env, stdin=slave, stdout=slave,
                               stderr=slave, start_new_session=True,
                               preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    return master, slave_name, process
