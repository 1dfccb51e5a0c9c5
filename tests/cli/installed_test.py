#!/usr/bin/env python3
"""`cmake --install` puts sealdrop-cli and its manual page in place: the installed program
answers, and the page reads without a groff warning and says what a user must know.

usage: installed_test.py CMAKE BUILD_DIR VERSION"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CMAKE, BUILD, VERSION = sys.argv[1:4]


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._prefix = tempfile.TemporaryDirectory(prefix="sealdrop-cli-install-")
        cls.prefix = Path(cls._prefix.name)
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(cls.prefix)], check=True,
                       capture_output=True, timeout=300)

    @classmethod
    def tearDownClass(cls):
        cls._prefix.cleanup()

    def test_program(self):
        program = self.prefix / "bin" / "sealdrop-cli"
        self.assertTrue(os.access(program, os.X_OK), f"{program} is not installed")
        run = subprocess.run([program, "--version"], capture_output=True, timeout=30)
        self.assertEqual((run.returncode, run.stdout), (0, f"sealdrop-cli {VERSION}\n".encode()))
        # Linked against the core only: no GTK or WebKit to load, so no display is needed.
        libraries = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
        for library in ("libgtk", "libwebkit", "libgdk", "libglib", "libX11"):
            self.assertNotIn(library, libraries)

    def test_manual_page(self):
        page = self.prefix / "share" / "man" / "man1" / "sealdrop-cli.1.gz"
        self.assertTrue(page.is_file(), f"{page} is not installed")
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
        check = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(page)],
                               env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual((check.returncode, check.stderr.strip()), (0, ""))
        # Wide, and with the justification's spaces folded, so that phrases read whole.
        text = subprocess.run(["man", "-l", str(page)], env=dict(env, MANWIDTH="200"), capture_output=True,
                              text=True, timeout=60).stdout
        text = " ".join(text.split())
        for needed in ("sealdrop-cli encrypt|decrypt", "--password-file", "--password-fd", "--json",
                       "STREAMS", "writes the plaintext as it is decrypted", "openssl enc -d", "130",
                       "tar c Documents | sealdrop-cli encrypt - -o -"):
            self.assertIn(needed, text)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
