"""Shared by the command line's tests: the programs under test, scratch folders and
containers made without sealdrop.

Each test script takes: SEALDROP_CLI SEALDROP_IPC VERSION."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CLI, IPC, VERSION = sys.argv[1], sys.argv[2], sys.argv[3]

# The program speaks English when the caller's locale asks for it: these tests read its
# Chinese, whatever locale they are started under.
LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
for _name in LOCALE_VARIABLES:
    os.environ.pop(_name, None)
os.environ["LANG"] = "C.UTF-8"

PASSWORD = "correct horse"  # 13 bytes: AES-128
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(200))  # sniffed as png

# Scripts and CI have no terminal: a run never finds /dev/tty unless a test gives it one.
NO_TERMINAL = dict(start_new_session=True)


def key_of(password: str) -> tuple[bytes, str]:
    """The key rule: UTF-8 bytes zero-filled to 16 or 32 bytes, or cut to 32."""
    raw = password.encode()
    size = 16 if len(raw) < 16 else 32
    return (raw + bytes(size))[:size], f"aes-{size * 8}-cbc"


def openssl_encrypt(plaintext: bytes, password: str, iv: bytes = bytes(range(16))) -> bytes:
    """A container made by openssl with a fixed IV: the same bytes on every run."""
    key, cipher = key_of(password)
    body = subprocess.run(["openssl", "enc", "-e", f"-{cipher}", "-K", key.hex(), "-iv", iv.hex()],
                          input=plaintext, capture_output=True, check=True).stdout
    return iv + body


# A container that "wrong password" is known to fail on: fixed IV and plaintext, so the
# wrong key's last block is the same on every run (and is not valid padding by chance).
WRONG_PASSWORD = "not the password"
WRONG_KEY_CONTAINER = openssl_encrypt(PNG, PASSWORD)


def cli(*args, password_file=None, cwd=None, input=None, **options):
    """Runs sealdrop-cli without a terminal; the password, if given, from a file."""
    command = [CLI, *map(str, args)]
    if password_file is not None:  # after the mode, so that a "--" later still ends the options
        command[2:2] = ["--password-file", str(password_file)]
    return subprocess.run(command, cwd=cwd, input=input, capture_output=True, timeout=120,
                          **NO_TERMINAL, **options)


class Scratch(unittest.TestCase):
    """A fresh folder per test, with a password file in it."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="sealdrop-cli-test-")
        self.dir = Path(self._dir.name)
        self.password_file = self.dir / "pw.txt"
        self.password_file.write_text(PASSWORD + "\n")

    def tearDown(self):
        self._dir.cleanup()

    def write(self, name: str, data: bytes) -> Path:
        path = self.dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def names(self, folder=".") -> list[str]:
        return sorted(p.name for p in (self.dir / folder).iterdir())


def main():
    unittest.main(argv=sys.argv[:1], verbosity=2)
