#!/usr/bin/env python3
"""What sealdrop-cli does to keep the password it holds out of reach: it is non-dumpable (no
core file, no reading of its memory by other processes of its user), and the pages that
hold the password are locked in memory, or, where the limit on locked memory refuses that,
left out of core dumps. Looked at from outside while the program waits for the password,
running as an unprivileged user so that neither is a privilege's doing."""

import os
import resource
import subprocess
import time
import unittest

from cli_support import CLI, NO_TERMINAL, main

UNPRIVILEGED = 65534  # nobody


def status_field(pid: int, name: str) -> str:
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(name + ":"):
                return line.split(":", 1)[1].strip()
    raise AssertionError(f"no {name} in /proc/{pid}/status")


def anonymous_pages_flagged(pid: int, flag: str) -> int:
    """How many anonymous read-write mappings carry `flag` among their VmFlags."""
    found, anonymous = 0, False
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5:  # a mapping's own line
                anonymous = len(fields) == 5 and fields[1].startswith("rw")
            elif fields[0] == "VmFlags:" and anonymous and flag in fields[1:]:
                found += 1
    return found


@unittest.skipUnless(os.geteuid() == 0, "needs to start the program as another user")
class PasswordPages(unittest.TestCase):
    def waiting_for_the_password(self, memlock_limit):
        """sealdrop-cli as `nobody`, waiting for its password on a pipe that stays empty."""
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, write_end)

        def as_nobody():
            if memlock_limit is not None:
                resource.setrlimit(resource.RLIMIT_MEMLOCK, (memlock_limit, memlock_limit))
            os.setgroups([])
            os.setgid(UNPRIVILEGED)
            os.setuid(UNPRIVILEGED)

        process = subprocess.Popen([CLI, "encrypt", "/nonexistent/a.jpg", "--password-fd", str(read_end)],
                                   cwd="/", pass_fds=(read_end,), preexec_fn=as_nobody,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **NO_TERMINAL)
        os.close(read_end)

        def end():
            process.kill()
            process.wait()
            process.stderr.close()
        self.addCleanup(end)
        return process

    def wait_for(self, process, condition, what):
        deadline = time.monotonic() + 60
        while not condition():
            if process.poll() is not None:
                self.fail(f"the program ended: {process.stderr.read()!r}")
            self.assertLess(time.monotonic(), deadline, f"never {what}")
            time.sleep(0.01)

    def test_locked_when_the_limit_allows(self):
        process = self.waiting_for_the_password(memlock_limit=None)  # the system's, 8 MiB here
        self.wait_for(process, lambda: status_field(process.pid, "VmLck") != "0 kB", "locked any page")
        self.assertEqual(status_field(process.pid, "Uid").split()[0], str(UNPRIVILEGED))
        # The files of a process that is not dumpable are owned by root.
        self.assertEqual(os.stat(f"/proc/{process.pid}/status").st_uid, 0, "the program is dumpable")
        self.assertGreaterEqual(anonymous_pages_flagged(process.pid, "lo"), 1)

    def test_left_out_of_core_dumps_when_locking_is_refused(self):
        process = self.waiting_for_the_password(memlock_limit=0)
        # The program gives up dumping before it reads a password: once its page is marked,
        # both are to be seen.
        self.wait_for(process, lambda: anonymous_pages_flagged(process.pid, "dd") >= 1,
                      "left a page out of core dumps")
        self.assertEqual(status_field(process.pid, "VmLck"), "0 kB")
        self.assertEqual(os.stat(f"/proc/{process.pid}/status").st_uid, 0, "the program is dumpable")


if __name__ == "__main__":
    main()
