#!/usr/bin/env python3
"""Ctrl-C (SIGINT) and SIGTERM in the middle of a large file: the batch stops as cancelling
it from the window does. Exit 130 (143 for SIGTERM), a line for every file (the done ones
ok, the rest "已取消"), no temporary or partial file left, the outputs made before intact.
And a stream from an endless pipe stops the same way."""

import os
import signal
import subprocess
import time
from pathlib import Path

from cli_support import CLI, NO_TERMINAL, PASSWORD, Scratch, key_of, main

BIG = 768 << 20  # large enough that the signal lands while it is read


def read_position(pid: int, path: Path) -> int | None:
    """Where the process is in reading `path`, or None while it has it not open."""
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            if os.readlink(f"/proc/{pid}/fd/{fd}") == str(path):
                with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                    return int(info.readline().split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


def openssl_decrypt(container: bytes, password: str) -> bytes:
    key, cipher = key_of(password)
    return subprocess.run(["openssl", "enc", "-d", f"-{cipher}", "-K", key.hex(), "-iv", container[:16].hex()],
                          input=container[16:], capture_output=True, check=True).stdout


class StopInTheMiddle(Scratch):
    def signal_mid_file(self, args, big: Path, signal_number) -> subprocess.CompletedProcess:
        process = subprocess.Popen([CLI, *args, "--password-file", str(self.password_file)], cwd=self.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, **NO_TERMINAL)
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                position = read_position(process.pid, big)
                if position is not None and 0 < position < big.stat().st_size:
                    break
                if process.poll() is not None:
                    self.fail(f"the run ended before the signal: {process.communicate()}")
                time.sleep(0.002)
            else:
                self.fail("the large file was never seen being read")
            process.send_signal(signal_number)
            stdout, stderr = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)

    def test_encrypt(self):
        first = self.write("first.bin", os.urandom(300_000))
        big = self.dir / "big.bin"
        with open(big, "wb") as f:
            f.truncate(BIG)  # sparse: quick to make, as slow to encrypt as any
        self.write("last.bin", b"last")
        for signal_number, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal.Signals(signal_number).name):
                out = self.dir / f"out-{signal_number}"
                out.mkdir()
                run = self.signal_mid_file(["encrypt", "-o", out.name, "first.bin", "big.bin", "last.bin"],
                                           big, signal_number)
                self.assertEqual(run.returncode, status, run.stderr)
                self.assertEqual(run.stdout.decode().splitlines(),
                                 [f"ok  first.bin -> {out.name}/first.enc", "fail big.bin: 已取消",
                                  "fail last.bin: 已取消"])
                self.assertEqual(sorted(p.name for p in out.iterdir()), ["first.enc"])
                self.assertEqual(openssl_decrypt((out / "first.enc").read_bytes(), PASSWORD), first.read_bytes())

    def test_decrypt(self):
        first = self.write("first.bin", b"\xff\xd8\xff\xe0" + os.urandom(300_000))
        with open(self.dir / "big.bin", "wb") as f:
            f.truncate(BIG)
        made = subprocess.run([CLI, "encrypt", "-q", "first.bin", "big.bin", "--password-file", "pw.txt"],
                              cwd=self.dir, capture_output=True, timeout=300, **NO_TERMINAL)
        self.assertEqual(made.returncode, 0, made.stdout)
        (self.dir / "big.bin").unlink()
        (self.dir / "out").mkdir()
        run = self.signal_mid_file(["decrypt", "-o", "out", "first.enc", "big.enc"], self.dir / "big.enc",
                                   signal.SIGINT)
        self.assertEqual(run.returncode, 130, run.stderr)
        self.assertEqual(run.stdout.decode().splitlines(), ["ok  first.enc -> out/first.jpg", "fail big.enc: 已取消"])
        self.assertEqual(sorted(p.name for p in (self.dir / "out").iterdir()), ["first.jpg"])
        self.assertEqual((self.dir / "out" / "first.jpg").read_bytes(), first.read_bytes())


class StopAStream(Scratch):
    def test_pipe_waiting_for_input(self):
        process = subprocess.Popen([CLI, "encrypt", "-", "-o", "-", "--password-file", str(self.password_file)],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   **NO_TERMINAL)
        try:
            # 8 MiB written to a pipe of 64 KiB: the program is reading. Then it waits for
            # more, in a read the signal must wake; the pipe stays open until it has exited.
            for _ in range(128):
                process.stdin.write(bytes(64 << 10))
            process.stdin.flush()
            process.send_signal(signal.SIGINT)
            process.wait(timeout=60)
            stderr = process.stderr.read()
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdin.close()
            process.stderr.close()
        self.assertEqual((process.returncode, stderr.decode()), (130, "fail -: 已取消\n"))


if __name__ == "__main__":
    main()
