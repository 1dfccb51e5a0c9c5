#!/usr/bin/env python3
"""`cmake --install` puts sealdrop-cli and its manual page in place: the installed program
answers, and the page reads without a groff warning and says what a user must know.

usage: installed_test.py CMAKE BUILD_DIR VERSION"""

import os
import re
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

    def test_english_catalog(self):
        catalog = self.prefix / "share" / "locale" / "en" / "LC_MESSAGES" / "sealdrop-cli.mo"
        self.assertTrue(catalog.is_file(), f"{catalog} is not installed")
        # The installed program finds it beside itself, wherever the tree was installed.
        program = self.prefix / "bin" / "sealdrop-cli"
        runs = {}
        for lang in ("en_US.UTF-8", "C.UTF-8"):
            env = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES")}
            run = subprocess.run([program, "encrypt", "-o", "/nonexistent/folder", "x"], capture_output=True,
                                 env=dict(env, LANG=lang), timeout=30)
            runs[lang] = (run.returncode, run.stderr.decode())
        self.assertEqual(runs, {
            "en_US.UTF-8": (2, "sealdrop-cli: Output folder does not exist: /nonexistent/folder\n"),
            "C.UTF-8": (2, "sealdrop-cli: 输出文件夹不存在: /nonexistent/folder\n"),
        })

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
                       "tar c Documents | sealdrop-cli encrypt - -o -", "ENVIRONMENT",
                       "Decryption failed: Wrong key or damaged data"):
            self.assertIn(needed, text)

    def test_chinese_manual_pages(self):
        # Translated pages go under man/<language>/man1, the English originals stay in man1.
        needed = {
            "sealdrop-cli": ("sealdrop-cli encrypt|decrypt", "--password-file", "解密到标准输出时", "openssl enc -d",
                             "photo.enc 已存在，替换吗？[y/N/a=全部替换/k=保留两者]", "退出状态", "130"),
            "sealdrop": ("用密码加密和解密文件", "--help", "强加密", "退出状态", "101"),
        }
        for name, phrases in needed.items():
            # The window's page comes with the window, which a build without it (the
            # sanitizer build) leaves out.
            if not (self.prefix / "bin" / name).exists():
                continue
            page = self.prefix / "share" / "man" / "zh_CN" / "man1" / f"{name}.1.gz"
            self.assertTrue(page.is_file(), f"{page} is not installed")
            # As lintian reads a page; and Chinese, which breaks between no spaces, must still fit.
            env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
            check = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(page)],
                                   env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual((name, check.returncode, check.stderr.strip()), (name, 0, ""))
            text = subprocess.run(["man", "-l", str(page)], env=dict(env, MANWIDTH="200"), capture_output=True,
                                  text=True, timeout=60).stdout
            text = "".join(text.split())
            for phrase in phrases:
                self.assertIn("".join(phrase.split()), text, name)

    def test_every_option_is_in_each_manual_page(self):
        # The pages are written by hand: an option added to the program must reach every one of them.
        program = self.prefix / "bin" / "sealdrop-cli"
        help_text = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                                   env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
        options = set(re.findall(r"^\s+(?:(-[a-z]), )?(--[a-z-]+)", help_text, re.MULTILINE))
        self.assertIn(("-r", "--recursive"), options)
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="200")
        for page in (Path("man1"), Path("zh_CN") / "man1"):
            page = self.prefix / "share" / "man" / page / "sealdrop-cli.1.gz"
            text = subprocess.run(["man", "-l", str(page)], env=env, capture_output=True, text=True,
                                  timeout=60).stdout
            words = set(re.findall(r"(?<![\w-])-{1,2}[a-z][a-z-]*", text))
            for short, long in options:
                for option in filter(None, (short, long)):
                    self.assertIn(option, words, page)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
