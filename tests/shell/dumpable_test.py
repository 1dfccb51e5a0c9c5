#!/usr/bin/env python3
"""The desktop program makes itself non-dumpable before anything else: no core file of it can
hold a password typed into its window, and other processes of its user cannot read its memory.
Seen from outside, as the kernel shows it: the /proc files of a non-dumpable process belong
to root. The program runs as the user nobody (as root every /proc file is root's anyway), and
is looked at while it is held in its first write, which it makes after the start of main:
--version into a pipe that is already full."""
import fcntl
import os
import platform
import subprocess
import sys
import time

SKIP = 77
UNPRIVILEGED = 65534  # nobody
# The number of write(2), as /proc/PID/syscall gives it.
WRITE = {"x86_64": 1, "aarch64": 64}

program = os.path.abspath(sys.argv[1])
if os.geteuid() != 0:
    print("skipped: needs root, to start the program as the user nobody")
    sys.exit(SKIP)
if platform.machine() not in WRITE:
    print(f"skipped: no write(2) number known for {platform.machine()}")
    sys.exit(SKIP)

read_end, write_end = os.pipe()
fcntl.fcntl(write_end, fcntl.F_SETFL, os.O_NONBLOCK)
try:
    while True:
        os.write(write_end, b"\0" * 4096)
except BlockingIOError:
    pass
fcntl.fcntl(write_end, fcntl.F_SETFL, 0)


def as_nobody():
    os.setgroups([])
    os.setgid(UNPRIVILEGED)
    os.setuid(UNPRIVILEGED)


env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
process = subprocess.Popen([program, "--version"], stdout=write_end, stderr=subprocess.DEVNULL,
                           cwd="/", env=env, preexec_fn=as_nobody)
os.close(write_end)


def in_write() -> bool:
    """Whether the program waits in a write to its standard output."""
    with open(f"/proc/{process.pid}/syscall") as syscall:
        fields = syscall.read().split()
    return fields[:2] == [str(WRITE[platform.machine()]), "0x1"]


failure = None
try:
    # A busy machine takes seconds to load the program's libraries: wait for the write itself.
    deadline = time.monotonic() + 120
    while not in_write():
        if process.poll() is not None:
            failure = f"the program ended (exit {process.returncode}) before it wrote"
            break
        if time.monotonic() > deadline:
            failure = "the program never reached its write"
            break
        time.sleep(0.05)
    if failure is None:
        uid = [line.split()[1] for line in open(f"/proc/{process.pid}/status") if line.startswith("Uid:")]
        owner = os.stat(f"/proc/{process.pid}/status").st_uid
        if uid != [str(UNPRIVILEGED)]:
            failure = f"the program runs as {uid}, not as nobody"
        elif owner != 0:
            failure = f"the program is dumpable: its /proc files belong to uid {owner}"
finally:
    while os.read(read_end, 1 << 16):  # let it finish
        pass
    process.wait(timeout=60)

if failure:
    print("FAIL", failure)
    sys.exit(1)
print("the program is not dumpable")
