#!/usr/bin/env python3
"""sealdrop-cli under an English locale (en_US.UTF-8, generated on the machine or not): its
help, errors, file messages and terminal questions in English, its --json output exactly
as under any other locale, and which locale variable decides."""

import json
import os

from cli_support import LOCALE_VARIABLES, PNG, WRONG_KEY_CONTAINER, WRONG_PASSWORD, Scratch, cli, main
from terminal_test import Terminal

ENGLISH = {"LANG": "en_US.UTF-8"}


def env_of(variables: dict) -> dict:
    env = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
    return {**env, **variables}


def has_chinese(text: str) -> bool:
    return any("\u3000" <= ch <= "\u9fff" or "\uff00" <= ch <= "\uffef" for ch in text)


class English(Scratch):
    def test_help_is_english(self):
        run = cli("--help", env=env_of(ENGLISH))
        self.assertEqual(run.returncode, 0)
        help_text = run.stdout.decode()
        self.assertFalse(has_chinese(help_text), help_text)
        for needed in ("Usage: sealdrop-cli encrypt|decrypt [OPTION...] FILE...",
                       "NAME already exists. Replace it? [y/N/a=replace all/k=keep both]",
                       "'skip INPUT: Skipped: File already exists'", "--password-file FILE"):
            self.assertIn(needed, help_text)
        # The Chinese help is the one the program has always printed.
        chinese = cli("--help", env=env_of({})).stdout.decode()
        self.assertIn("NAME 已存在，替换吗？[y/N/a=全部替换/k=保留两者]", chinese)

    def test_errors_and_file_messages(self):
        self.write("x.enc", WRONG_KEY_CONTAINER)
        self.write("a.png", PNG)
        wrong = self.dir / "wrong.txt"
        wrong.write_text(WRONG_PASSWORD + "\n")
        (self.dir / "out").mkdir()
        run = cli("decrypt", "-o", "out", "nope.enc", "x.enc", password_file=wrong, cwd=self.dir,
                  env=env_of(ENGLISH))
        self.assertEqual(run.stdout.decode().splitlines(), [
            "fail nope.enc: Could not open the file: No such file or directory (os error 2)",
            "fail x.enc: Decryption failed: Wrong key or damaged data",
        ])
        self.assertEqual(run.returncode, 1)

        self.write("out/a.enc", b"there before")
        run = cli("encrypt", "-o", "out", "a.png", password_file=self.password_file, cwd=self.dir,
                  env=env_of(ENGLISH))
        self.assertEqual(run.stdout.decode(), "fail a.png: Could not write the file: File already exists\n")

        run = cli("encrypt", "-o", "missing", "a.png", password_file=self.password_file, cwd=self.dir,
                  env=env_of(ENGLISH))
        self.assertEqual((run.returncode, run.stderr.decode()),
                         (2, "sealdrop-cli: Output folder does not exist: missing\n"))

    def test_json_stays_as_it_is(self):
        self.write("x.enc", WRONG_KEY_CONTAINER)
        (self.dir / "out").mkdir()
        wrong = self.dir / "wrong.txt"
        wrong.write_text(WRONG_PASSWORD + "\n")
        outputs = []
        for variables in (ENGLISH, {}):
            run = cli("decrypt", "--json", "-o", "out", "nope.enc", "x.enc", password_file=wrong,
                      cwd=self.dir, env=env_of(variables))
            self.assertEqual(run.returncode, 1)
            outputs.append(run.stdout)
        self.assertEqual(outputs[0], outputs[1])
        messages = [row["message"] for row in json.loads(outputs[0])["results"]]
        self.assertEqual([row["code"] for row in json.loads(outputs[0])["results"]], ["os_error", "wrong_key"])
        self.assertEqual(messages, ["打开文件失败: No such file or directory (os error 2)",
                                    "解密失败: 密钥错误或数据损坏"])

    def test_which_variable_decides(self):
        # name, locale variables, English
        cases = [
            ("LANG", {"LANG": "en_US.UTF-8"}, True),
            ("LANGUAGE first", {"LANGUAGE": "en_GB:fr", "LC_ALL": "zh_CN.UTF-8"}, True),
            ("LC_ALL before LANG", {"LC_ALL": "zh_CN.UTF-8", "LANG": "en_US.UTF-8"}, False),
            ("LC_MESSAGES before LANG", {"LC_MESSAGES": "en_US.UTF-8", "LANG": "C"}, True),
            ("C", {"LANG": "C"}, False),
            ("POSIX", {"LC_ALL": "POSIX"}, False),
            ("unset", {}, False),
        ]
        self.write("a.png", PNG)
        for name, variables, english in cases:
            with self.subTest(name):
                run = cli("encrypt", "-o", "missing", "a.png", password_file=self.password_file,
                          cwd=self.dir, env=env_of(variables))
                said = "Output folder does not exist: missing" if english else "输出文件夹不存在: missing"
                self.assertEqual(run.stderr.decode(), f"sealdrop-cli: {said}\n")


class EnglishTerminal(Scratch):
    def setUp(self):
        super().setUp()
        self._saved = {k: os.environ[k] for k in LOCALE_VARIABLES if k in os.environ}
        for k in LOCALE_VARIABLES:
            os.environ.pop(k, None)
        os.environ.update(ENGLISH)  # the child of pty.fork takes the test's environment

    def tearDown(self):
        for k in LOCALE_VARIABLES:
            os.environ.pop(k, None)
        os.environ.update(self._saved)
        super().tearDown()

    def test_password_prompts(self):
        self.write("a.png", PNG)
        terminal = Terminal(["encrypt", "a.png"], self.dir)
        try:
            terminal.expect("Choose a password: ")
            terminal.type("one\n")
            terminal.expect("Confirm password: ")
            terminal.type("two\n")
            terminal.expect("sealdrop-cli: The passwords do not match")
            self.assertEqual(terminal.finish(), 2)
        finally:
            terminal.close()

    def test_question_about_a_file_there_before(self):
        self.write("photo.jpg", PNG)
        self.write("photo.enc", b"there before")
        terminal = Terminal(["encrypt", "--password-file", str(self.password_file), "photo.jpg"], self.dir)
        try:
            terminal.expect("photo.enc already exists. Replace it? [y/N/a=replace all/k=keep both] ")
            terminal.type("\n")
            terminal.expect("skip photo.jpg: Skipped: File already exists")
            self.assertEqual(terminal.finish(), 0)
        finally:
            terminal.close()


if __name__ == "__main__":
    main()
