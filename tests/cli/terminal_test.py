#!/usr/bin/env python3
"""sealdrop-cli on a terminal, run under a pseudo-terminal as a user at a shell would run it:
the password prompt without echo (twice when encrypting), a confirmation that does not
match, Ctrl-C at the prompt, and the progress line on standard error."""

import os
import pty
import select
import signal
import subprocess
import termios
import time

from cli_support import CLI, PASSWORD as FILE_PASSWORD, Scratch, key_of, main, openssl_encrypt

PASSWORD = "s3cret pass"


class Terminal:
    """sealdrop-cli with a pseudo-terminal as its controlling terminal and its stdin,
    stdout and stderr; everything it shows is kept in `shown`."""

    def __init__(self, args, cwd):
        pid, fd = pty.fork()
        if pid == 0:  # the child: nothing of the test's own runs here
            try:
                os.chdir(cwd)
                os.execv(CLI, [CLI, *args])
            finally:
                os._exit(127)
        self.pid, self.fd, self.shown = pid, fd, b""
        self.expected_up_to = 0  # expect() looks only at what came after its last match

    def _read(self, deadline) -> bool:
        ready, _, _ = select.select([self.fd], [], [], max(0, deadline - time.monotonic()))
        if not ready:
            return True
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # EIO: the program has gone
            return False
        self.shown += chunk
        return bool(chunk)

    def expect(self, text: str, timeout=30):
        wanted = text.encode()
        deadline = time.monotonic() + timeout
        while wanted not in self.shown[self.expected_up_to:]:
            if time.monotonic() > deadline or not self._read(deadline):
                raise AssertionError(f"{text!r} never shown; the terminal shows {self.shown.decode(errors='replace')!r}")
        self.expected_up_to = self.shown.index(wanted, self.expected_up_to) + len(wanted)

    def echoes(self) -> bool:
        return bool(termios.tcgetattr(self.fd)[3] & termios.ECHO)

    def type(self, text: str):
        os.write(self.fd, text.encode())

    def finish(self, timeout=60) -> int:
        """Reads to the end and returns the exit status."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self._read(deadline):
            pass
        exit_deadline = max(deadline, time.monotonic() + 10)
        while True:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                return os.waitstatus_to_exitcode(status)
            if time.monotonic() > exit_deadline:  # a hang: ended here, not left behind
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                raise AssertionError(f"no exit within {timeout} s; the terminal shows {self.shown!r}")
            time.sleep(0.05)

    def close(self):
        os.close(self.fd)


def openssl_decrypt(container: bytes, password: str) -> bytes:
    key, cipher = key_of(password)
    return subprocess.run(["openssl", "enc", "-d", f"-{cipher}", "-K", key.hex(), "-iv", container[:16].hex()],
                          input=container[16:], capture_output=True, check=True).stdout


class PasswordPrompt(Scratch):
    def run_terminal(self, *args):
        terminal = Terminal(list(args), self.dir)
        self.addCleanup(terminal.close)
        return terminal

    def test_encrypt_asks_twice_without_echo(self):
        data = os.urandom(8 << 20)
        self.write("photo.jpg", data)
        (self.dir / "out").mkdir()
        terminal = self.run_terminal("encrypt", "-o", "out", "photo.jpg")
        for prompt in ("请设置密码: ", "请再次输入密码: "):
            terminal.expect(prompt)
            self.assertFalse(terminal.echoes(), f"echo is on at {prompt!r}")
            terminal.type(PASSWORD + "\n")
        self.assertEqual(terminal.finish(), 0, terminal.shown)
        shown = terminal.shown.decode()
        self.assertNotIn(PASSWORD, shown)
        self.assertEqual(openssl_decrypt((self.dir / "out" / "photo.enc").read_bytes(), PASSWORD), data)
        # The progress line, drawn over itself on stderr, then erased before the result line.
        self.assertIn("\r[1/1] photo.jpg  ", shown)
        self.assertIn(" / 8.0 MB", shown)
        self.assertIn("\r\x1b[Kok  photo.jpg -> out/photo.enc\r\n", shown)

    def test_decrypt_asks_once(self):
        self.write("photo.jpg", b"\xff\xd8\xff\xe0 a small photo")
        subprocess.run([CLI, "encrypt", "photo.jpg", "-o", ".", "--password-file", "/dev/stdin"], cwd=self.dir,
                       input=PASSWORD.encode(), check=True, capture_output=True, start_new_session=True)
        (self.dir / "out").mkdir()
        terminal = self.run_terminal("decrypt", "-q", "-o", "out", "photo.enc")
        terminal.expect("请输入解密密码: ")
        self.assertFalse(terminal.echoes())
        terminal.type(PASSWORD + "\n")
        self.assertEqual(terminal.finish(), 0, terminal.shown)
        self.assertNotIn("请再次输入密码", terminal.shown.decode())
        self.assertNotIn("\x1b[K", terminal.shown.decode(), "-q draws no progress line")
        self.assertEqual((self.dir / "out" / "photo.jpg").read_bytes(), b"\xff\xd8\xff\xe0 a small photo")

    def test_refusals_at_the_prompt_write_nothing(self):
        self.write("photo.jpg", b"photo")
        # (what is typed at each prompt, the line shown, exit status)
        cases = [
            (["one\n", "two\n"], "sealdrop-cli: 两次输入的密码不一致", 2),
            (["\n"], "sealdrop-cli: 请设置加密密码", 2),
            (["half a passw\x03"], None, 130),  # Ctrl-C
        ]
        for typed, line, status in cases:
            with self.subTest(typed):
                terminal = self.run_terminal("encrypt", "photo.jpg")
                for text in typed:
                    terminal.expect("密码: ")
                    terminal.type(text)
                self.assertEqual(terminal.finish(), status, terminal.shown)
                if line:
                    self.assertIn(line + "\r\n", terminal.shown.decode())
                self.assertTrue(terminal.echoes(), "the terminal's echo was not restored")
                self.assertEqual(self.names(), ["photo.jpg", "pw.txt"])


class ExistingFileQuestion(Scratch):
    """A file from before the run at an output's name: asked on the terminal, in the file's
    turn, as the help and the manual page describe."""

    QUESTION = "已存在，替换吗？[y/N/a=全部替换/k=保留两者] "

    def run_terminal(self, *args):
        terminal = Terminal(["encrypt", "--password-file", str(self.password_file), *args], self.dir)
        self.addCleanup(terminal.close)
        return terminal

    def earlier(self, name: str) -> bytes:
        data = openssl_encrypt(b"earlier " + name.encode(), FILE_PASSWORD)
        self.write(name, data)
        return data

    def plaintext(self, name: str) -> bytes:
        return openssl_decrypt((self.dir / name).read_bytes(), FILE_PASSWORD)

    def test_each_answer(self):
        # what is typed at each question, the line shown, the files that hold the new photo
        cases = [
            (["y\n"], "ok  photo.jpg -> photo.enc", ["photo.enc"]),
            (["\n"], "skip photo.jpg: 已跳过: 文件已存在", []),
            (["N\n"], "skip photo.jpg: 已跳过: 文件已存在", []),
            (["k\n"], "ok  photo.jpg -> photo (1).enc", ["photo (1).enc"]),
            (["what?\n", "Y\n"], "ok  photo.jpg -> photo.enc", ["photo.enc"]),
        ]
        for typed, line, replaced in cases:
            with self.subTest(typed):
                for stale in self.dir.glob("photo*"):
                    stale.unlink()
                self.write("photo.jpg", b"the new photo")
                earlier = self.earlier("photo.enc")
                terminal = self.run_terminal("photo.jpg")
                for text in typed:
                    terminal.expect("photo.enc " + self.QUESTION)
                    terminal.type(text)
                self.assertEqual(terminal.finish(), 0, terminal.shown)
                self.assertIn(line + "\r\n", terminal.shown.decode())
                for name in replaced:
                    self.assertEqual(self.plaintext(name), b"the new photo")
                if "photo.enc" not in replaced:
                    self.assertEqual((self.dir / "photo.enc").read_bytes(), earlier)
                self.assertEqual(sorted(p.name for p in self.dir.glob("photo*")),
                                 sorted({"photo.jpg", "photo.enc", *replaced}))

    def test_all_replaces_the_rest_unasked(self):
        for name in ("a", "b", "c"):
            self.write(f"{name}.txt", f"new {name}".encode())
            self.earlier(f"{name}.enc")
        terminal = self.run_terminal("-q", "a.txt", "b.txt", "c.txt")
        terminal.expect("a.enc " + self.QUESTION)
        terminal.type("a\n")
        self.assertEqual(terminal.finish(), 0, terminal.shown)
        self.assertEqual(terminal.shown.decode().count(self.QUESTION), 1, terminal.shown)
        for name in ("a", "b", "c"):
            self.assertEqual(self.plaintext(f"{name}.enc"), f"new {name}".encode())

    def test_ctrl_c_at_the_question_keeps_the_file(self):
        self.write("photo.jpg", b"the new photo")
        earlier = self.earlier("photo.enc")
        terminal = self.run_terminal("photo.jpg")
        terminal.expect("photo.enc " + self.QUESTION)
        terminal.type("\x03")
        self.assertEqual(terminal.finish(), 130, terminal.shown)
        self.assertIn("fail photo.jpg: 已取消\r\n", terminal.shown.decode())
        self.assertEqual((self.dir / "photo.enc").read_bytes(), earlier)
        self.assertEqual(sorted(p.name for p in self.dir.glob("photo*")), ["photo.enc", "photo.jpg"])


if __name__ == "__main__":
    main()
