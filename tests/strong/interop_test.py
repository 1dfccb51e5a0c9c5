"""The C++ reader and writer against the second implementation in
container_v2.py, written from docs/container-v2.md alone: each reads what the
other wrote, both agree with the known-answer vectors, and both refuse the
same damage with the same text.

usage: interop_test.py SEALDROP_STRONG_TOOL VECTORS_FILE
"""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest

import container_v2 as v2

TOOL = None
VECTORS = None
SMALL = (32, 1, 1)  # Argon2id memory KiB, passes, lanes: the parameters travel in the header

CASES = [  # (plaintext size, stored name, password)
    (0, "empty.txt", "pw"),
    (1, "报告 2024.docx", "密码 with spaces"),
    (v2.CHUNK - 1, ".hidden", ""),
    (v2.CHUNK, "exact.bin", "a passphrase well beyond thirty-two bytes of length"),
    (2 * v2.CHUNK + 1234, "video (1).mp4", "pw"),
]


def load_vectors(path):
    vectors, current = [], {}
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for line in lines + [""]:
        if not line:
            if current:
                vectors.append(current)
            current = {}
        elif not line.startswith("#"):
            key, _, value = line.partition(" =")
            current[key] = value.strip()
    return vectors


def pattern(n):
    return bytes(i % 251 for i in range(n))


class Interop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def tool(self, *args):
        return subprocess.run([TOOL, *args], capture_output=True)

    def tool_decrypt(self, container, password):
        with open(self.path("in.enc"), "wb") as f:
            f.write(container)
        run = self.tool("decrypt", self.path("in.enc"), self.path("out"), password)
        return run

    def test_python_reads_what_the_program_wrote(self):
        for size, name, password in CASES:
            plaintext = os.urandom(size)
            with open(self.path("plain"), "wb") as f:
                f.write(plaintext)
            run = self.tool("encrypt", self.path("plain"), self.path("c.enc"), password, name, *map(str, SMALL))
            self.assertEqual(run.returncode, 0, run.stderr.decode())
            with open(self.path("c.enc"), "rb") as f:
                container = f.read()
            self.assertEqual(v2.open_container(container, password.encode()), (name.encode(), plaintext), (size, name))

    def test_the_program_reads_what_python_wrote(self):
        for size, name, password in CASES:
            plaintext = os.urandom(size)
            container = v2.seal(password.encode(), name.encode(), plaintext, *SMALL, os.urandom(16), os.urandom(32))
            run = self.tool_decrypt(container, password)
            self.assertEqual(run.returncode, 0, run.stderr.decode())
            self.assertEqual(run.stdout.decode().rstrip("\n"), name)
            with open(self.path("out"), "rb") as f:
                self.assertEqual(f.read(), plaintext, (size, name))

    def test_python_writes_and_reads_the_known_answer_vectors(self):
        for v in load_vectors(VECTORS):
            plaintext = pattern(int(v["PlaintextPattern"])) if "PlaintextPattern" in v else bytes.fromhex(v["Plaintext"])
            params = (int(v["Memory"]), int(v["Passes"]), int(v["Lanes"]))
            container = v2.seal(bytes.fromhex(v["Password"]), bytes.fromhex(v["Name"]), plaintext, *params,
                                bytes.fromhex(v["Salt"]), bytes.fromhex(v["Seed"]))
            if "HeaderKey" in v:
                derived = v2.keys(bytes.fromhex(v["Password"]), *params, bytes.fromhex(v["Salt"]), bytes.fromhex(v["Seed"]))
                self.assertEqual([k.hex() for k in derived], [v["HeaderKey"], v["NameKey"], v["PayloadKey"]])
            if "Container" in v:
                self.assertEqual(container.hex(), v["Container"])
            else:
                self.assertEqual(hashlib.sha256(container).hexdigest(), v["ContainerSHA256"])
            # The reader gets the vector's own bytes (for the long ones, the same bytes by their digest).
            listed = bytes.fromhex(v["Container"]) if "Container" in v else container
            self.assertEqual(v2.open_container(listed, bytes.fromhex(v["Password"])),
                             (bytes.fromhex(v["Name"]), plaintext))

    def test_both_restore_control_characters_as_underscores(self):
        for stored, restored in [(b"\nfail taxes.enc", b"_fail taxes.enc"), (b"\x1b[2J\x7f.txt", b"_[2J_.txt"),
                                 (b"c1 \xc2\x85.txt", b"c1 _.txt"), (b"\xc2\xa0.txt", b"\xc2\xa0.txt")]:
            container = v2.seal(b"pw", stored, b"data", *SMALL, os.urandom(16), os.urandom(32))
            self.assertEqual(v2.open_container(container, b"pw"), (restored, b"data"), stored)
            run = self.tool_decrypt(container, "pw")
            self.assertEqual(run.returncode, 0, run.stderr.decode())
            self.assertEqual(run.stdout, restored + b"\n")

    def test_both_refuse_damage_with_the_same_text(self):
        plaintext = pattern(2 * v2.CHUNK + 10)
        good = v2.seal(b"pw", b"f.bin", plaintext, *SMALL, os.urandom(16), os.urandom(32))
        h = 128 + 0 + 5  # name of 5 bytes and n odd: no pad
        damaged = {
            "wrong MAC": good[:h - 1] + bytes([good[h - 1] ^ 1]) + good[h:],
            "chunk": good[:h + 5] + bytes([good[h + 5] ^ 1]) + good[h + 6:],
            "truncated": good[:-1],
            "trailing": good + b"\0",
            "ceiling": good[:9] + (2**21).to_bytes(4, "big") + good[13:],
            "bad name": v2.seal(b"pw", b"../x", b"", *SMALL, os.urandom(16), os.urandom(32)),
            "another version": good[:8] + b"\x03" + good[9:],
            "cut inside the magic": good[:3],
            "cut after the version": good[:9],
            "cut inside the fixed fields": good[:64],
            "cut before the MAC's end": good[:h - 1],
        }
        for what, container in damaged.items():
            with self.assertRaises(v2.ReadFailure, msg=what) as caught:
                v2.open_container(container, b"pw")
            run = self.tool_decrypt(container, "pw")
            self.assertNotEqual(run.returncode, 0, what)
            self.assertEqual(run.stderr.decode().strip(), caught.exception.message, what)
            self.assertEqual(run.returncode == 4, caught.exception.may_be_compatible, what)


if __name__ == "__main__":
    TOOL, VECTORS = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
