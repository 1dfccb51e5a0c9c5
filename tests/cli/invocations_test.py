#!/usr/bin/env python3
"""sealdrop-cli as scripts call it, with no terminal: each mode with and without -o, the
failures a file can meet, --json against what the batch command answers through
sealdrop-ipc for the same batch, usage errors, password sources and the exit statuses."""

import json
import os
import signal
import subprocess
from pathlib import Path
import time

from cli_support import (CLI, IPC, NO_TERMINAL, PASSWORD, PNG, VERSION, WRONG_KEY_CONTAINER,
                         WRONG_PASSWORD, Scratch, cli, key_of, main, openssl_encrypt)

JPEG = b"\xff\xd8\xff\xe0" + os.urandom(5000)
OTHER = os.urandom(100_000)


def strong_vector(title_start: str) -> bytes:
    """The container of a known-answer vector of the strong container."""
    vectors = Path(__file__).resolve().parent.parent / "strong" / "vectors.txt"
    blocks = vectors.read_text(encoding="utf-8").split("\n\n")
    block = next(b for b in blocks if b.startswith("# " + title_start))
    return bytes.fromhex(next(line for line in block.splitlines() if line.startswith("Container = "))[12:])


# Written under the empty password: a compatible container, and a strong one kept as "photo.jpg".
EMPTY_PASSWORD_COMPATIBLE = openssl_encrypt(PNG, "")
EMPTY_PASSWORD_STRONG = strong_vector("the empty password")


def openssl_decrypt(container: bytes, password: str) -> bytes:
    key, cipher = key_of(password)
    return subprocess.run(["openssl", "enc", "-d", f"-{cipher}", "-K", key.hex(), "-iv", container[:16].hex()],
                          input=container[16:], capture_output=True, check=True).stdout


class FileRuns(Scratch):
    # name, files before, arguments, password, exit status, stdout lines,
    # files after: path -> plaintext (a .enc file is decrypted first)
    CASES = [
        ("encrypt beside each input",
         {"photos/a.jpg": JPEG, "photos/b.png": PNG}, ["encrypt", "photos/a.jpg", "photos/b.png"], PASSWORD, 0,
         ["ok  photos/a.jpg -> photos/a.enc", "ok  photos/b.png -> photos/b.enc"],
         {"photos/a.enc": JPEG, "photos/b.enc": PNG}),
        ("encrypt into -o",
         {"photos/a.jpg": JPEG}, ["encrypt", "-o", "out", "photos/a.jpg"], PASSWORD, 0,
         ["ok  photos/a.jpg -> out/a.enc"], {"out/a.enc": JPEG}),
        ("decrypt into -o, named by content",
         {"enc/cat.enc": openssl_encrypt(PNG, PASSWORD)}, ["decrypt", "enc/cat.enc", "-o", "out"], PASSWORD, 0,
         ["ok  enc/cat.enc -> out/cat.png"], {"out/cat.png": PNG}),
        ("decrypt beside the input",
         {"enc/cat.enc": openssl_encrypt(PNG, PASSWORD)}, ["decrypt", "enc/cat.enc"], PASSWORD, 0,
         ["ok  enc/cat.enc -> enc/cat.png"], {"enc/cat.png": PNG}),
        ("a missing file fails, the others go on",
         {"photos/a.jpg": JPEG}, ["encrypt", "-o", "out", "photos/nope.jpg", "photos/a.jpg"], PASSWORD, 1,
         ["fail photos/nope.jpg: 打开文件失败: No such file or directory (os error 2)",
          "ok  photos/a.jpg -> out/a.enc"], {"out/a.enc": JPEG}),
        ("a name clash inside one batch gets a number",
         {"a/cat.jpg": JPEG, "b/cat.png": PNG}, ["encrypt", "-o", "out", "a/cat.jpg", "b/cat.png"], PASSWORD, 0,
         ["ok  a/cat.jpg -> out/cat.enc", "ok  b/cat.png -> 'out/cat (1).enc'"],
         {"out/cat.enc": JPEG, "out/cat (1).enc": PNG}),
        ("a wrong password writes nothing",
         {"x.enc": WRONG_KEY_CONTAINER}, ["decrypt", "-o", "out", "x.enc"], WRONG_PASSWORD, 1,
         ["fail x.enc: 解密失败: 密钥错误或数据损坏"], {}),
        ("options after the files, -- before a file named like an option",
         {"photos/a.jpg": JPEG, "-b.jpg": JPEG}, ["encrypt", "photos/a.jpg", "-o", "out", "--", "-b.jpg"],
         PASSWORD, 0, ["ok  photos/a.jpg -> out/a.enc", "ok  -b.jpg -> out/-b.enc"],
         {"out/a.enc": JPEG, "out/-b.enc": JPEG}),
        ("names are quoted as ls quotes them: none forges a line or drives the terminal",
         {"enc/\nfail taxes.enc": openssl_encrypt(PNG, PASSWORD), "enc/\x1b[2J.enc": openssl_encrypt(PNG, PASSWORD)},
         ["decrypt", "-o", "out", "enc/\nfail taxes.enc", "enc/\x1b[2J.enc"], PASSWORD, 0,
         ["ok  'enc/'$'\\n''fail taxes.enc' -> 'out/'$'\\n''fail taxes.png'",
          "ok  'enc/'$'\\033''[2J.enc' -> 'out/'$'\\033''[2J.png'"],
         {"out/\nfail taxes.png": PNG, "out/\x1b[2J.png": PNG}),
        ("decrypting takes the empty password",
         {"a.enc": EMPTY_PASSWORD_COMPATIBLE, "b.enc": EMPTY_PASSWORD_STRONG}, ["decrypt", "-o", "out", "a.enc", "b.enc"],
         "", 0, ["ok  a.enc -> out/a.png", "ok  b.enc -> out/photo.jpg"],
         {"out/a.png": PNG, "out/photo.jpg": b"fifteen bytes!!"}),
    ]

    def test_cases(self):
        for number, (name, files, args, password, status, lines, outputs) in enumerate(self.CASES):
            with self.subTest(name):
                case = self.dir / f"case-{number}"  # the run's working folder
                for path, data in files.items():
                    self.write(f"{case.name}/{path}", data)
                (case / "out").mkdir()
                (self.dir / f"pw-{number}").write_text(password + "\n")
                before = set(case.rglob("*"))
                run = cli(*args, password_file=self.dir / f"pw-{number}", cwd=case)
                self.assertEqual(run.stdout.decode().splitlines(), lines, run.stderr.decode())
                self.assertEqual(run.returncode, status)
                self.assertEqual(run.stderr, b"", "no progress line without a terminal")
                written = sorted(str(p.relative_to(case)) for p in set(case.rglob("*")) - before)
                self.assertEqual(written, sorted(outputs))
                for path, plaintext in outputs.items():
                    data = (case / path).read_bytes()
                    if path.endswith(".enc"):
                        data = openssl_decrypt(data, password)
                    self.assertEqual(data, plaintext, path)


class ExistingFiles(Scratch):
    """Files from before the run: without a terminal no one can be asked, so they fail unless
    --force or --keep-both says what to do; the run's own inputs are never replaced."""

    EARLIER = openssl_encrypt(b"the earlier backup", PASSWORD)

    def test_without_a_terminal(self):
        # options, exit status, stdout lines, what a.enc holds after, the new photo's container
        cases = [
            ([], 1, ["fail a.jpg: 写入文件失败: 文件已存在"], b"the earlier backup", None),
            (["--force"], 0, ["ok  a.jpg -> a.enc"], JPEG, "a.enc"),
            (["--keep-both"], 0, ["ok  a.jpg -> 'a (1).enc'"], b"the earlier backup", "a (1).enc"),
            (["--keep-both", "--keep-both"], 0, ["ok  a.jpg -> 'a (1).enc'"], b"the earlier backup",
             "a (1).enc"),
        ]
        for options, status, lines, held, written in cases:
            with self.subTest(options):
                case = self.dir / ("case" + "".join(options))
                self.write(f"{case.name}/a.jpg", JPEG)
                self.write(f"{case.name}/a.enc", self.EARLIER)
                run = cli("encrypt", *options, "a.jpg", password_file=self.password_file, cwd=case)
                self.assertEqual(run.stdout.decode().splitlines(), lines, run.stderr.decode())
                self.assertEqual(run.returncode, status)
                self.assertEqual(openssl_decrypt((case / "a.enc").read_bytes(), PASSWORD), held)
                expected = {"a.jpg", "a.enc"} | ({written} if written else set())
                self.assertEqual({p.name for p in case.iterdir()}, expected)
                if written:
                    self.assertEqual(openssl_decrypt((case / written).read_bytes(), PASSWORD), JPEG)

    def test_force_and_keep_both_together_are_refused(self):
        self.write("a.jpg", JPEG)
        run = cli("encrypt", "--force", "--keep-both", "a.jpg", password_file=self.password_file,
                  cwd=self.dir)
        self.assertEqual(run.returncode, 2)
        self.assertTrue(run.stderr.decode().startswith("sealdrop-cli: give one of --force and --keep-both\n"),
                        run.stderr)
        self.assertEqual(self.names(), ["a.jpg", "pw.txt"])

    def test_inputs_named_like_outputs_are_never_replaced(self):
        # data.* as a shell expands it: an older backup among the inputs.
        csv, db = b"a,b\n1,2\n", os.urandom(3 << 20)
        self.write("data.csv", csv)
        self.write("data.db", db)
        self.write("data.enc", self.EARLIER)
        run = cli("encrypt", "data.csv", "data.db", "data.enc", password_file=self.password_file,
                  cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(run.stdout.decode().splitlines(),
                         ["ok  data.csv -> 'data (1).enc'", "ok  data.db -> 'data (2).enc'",
                          "ok  data.enc -> 'data (3).enc'"])
        self.assertEqual((self.dir / "data.enc").read_bytes(), self.EARLIER)
        for name, plaintext in (("data (1).enc", csv), ("data (2).enc", db), ("data (3).enc", self.EARLIER)):
            self.assertEqual(openssl_decrypt((self.dir / name).read_bytes(), PASSWORD), plaintext, name)


class RunFaults(Scratch):
    """Faults of the run itself rather than of a file: each is told once, with the status a
    script can act on, and no input is harmed."""

    def closed_stdout(self, *args):
        """Runs sealdrop-cli with its standard output closed, as `cli ... >&-` does."""
        return subprocess.run(["bash", "-c", 'exec "$0" "$@" >&-', CLI, *args, "--password-file",
                               str(self.password_file)], cwd=self.dir, capture_output=True, timeout=120,
                              **NO_TERMINAL)

    def interrupt_while_waiting_for_a_writer(self) -> subprocess.CompletedProcess:
        fifo = self.dir / "password.fifo"
        os.mkfifo(fifo)
        process = subprocess.Popen([CLI, "encrypt", "a.jpg", "--password-file", str(fifo)], cwd=self.dir,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, **NO_TERMINAL)
        try:
            # Waiting for the writer: in the open (which no signal may leave hanging) or with
            # the FIFO open and polled.
            deadline = time.monotonic() + 60
            while not self.waits_on(process.pid, fifo):
                self.assertIsNone(process.poll(), "the run ended before the signal")
                self.assertLess(time.monotonic(), deadline, "never seen waiting for the FIFO")
                time.sleep(0.01)
            process.send_signal(signal.SIGINT)
            stdout, stderr = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)

    @staticmethod
    def waits_on(pid: int, fifo) -> bool:
        try:
            with open(f"/proc/{pid}/syscall") as call:
                if call.read().split()[0] == "257":  # openat
                    return True
            return any(os.readlink(f"/proc/{pid}/fd/{fd}") == str(fifo) for fd in os.listdir(f"/proc/{pid}/fd"))
        except (FileNotFoundError, ProcessLookupError, IndexError):
            return False

    def test_cases(self):
        self.write("a.jpg", JPEG)
        self.write("a-file", b"not a folder")
        encrypted = openssl_encrypt(PNG, PASSWORD)
        self.write("b.enc", encrypted)
        missing = "sealdrop-cli: 输出文件夹不存在: {}\n"
        # name, how it runs, exit status, stdout, stderr, the files it adds to the folder
        cases = [
            ("Ctrl-C while the password FIFO has no writer", self.interrupt_while_waiting_for_a_writer, 130,
             "", "", ["password.fifo"]),
            ("standard output closed", lambda: self.closed_stdout("encrypt", "a.jpg"), 1, "",
             "sealdrop-cli: 写入标准输出失败: Bad file descriptor (os error 9)\nok  a.jpg -> a.enc\n", ["a.enc"]),
            ("standard output closed, the data going there", lambda: self.closed_stdout("decrypt", "b.enc", "-o", "-"),
             1, "", "fail b.enc: 写入文件失败: Bad file descriptor (os error 9)\n", []),
            ("a missing output folder",
             lambda: cli("encrypt", "a.jpg", "-o", "nowhere", password_file=self.password_file, cwd=self.dir),
             2, "", missing.format("nowhere"), []),
            ("a missing folder above it, told before the password is asked",
             lambda: cli("decrypt", "b.enc", "-o", "no/out", cwd=self.dir), 2, "", missing.format("no/out"), []),
            ("a file named as the output folder",
             lambda: cli("encrypt", "a.jpg", "-o", "a-file", password_file=self.password_file, cwd=self.dir),
             2, "", missing.format("a-file"), []),
        ]
        before = self.names()
        for name, run, status, stdout, stderr, added in cases:
            with self.subTest(name):
                for left in set(self.names()) - set(before):  # by a case before
                    (self.dir / left).unlink()
                done = run()
                self.assertEqual((done.returncode, done.stdout.decode(), done.stderr.decode()),
                                 (status, stdout, stderr))
                self.assertEqual(self.names(), sorted(before + added))
                self.assertEqual((self.dir / "a.jpg").read_bytes(), JPEG)
                self.assertEqual((self.dir / "b.enc").read_bytes(), encrypted)
                if "a.enc" in added:
                    self.assertEqual(openssl_decrypt((self.dir / "a.enc").read_bytes(), PASSWORD), JPEG)


class JsonAnswer(Scratch):
    """--json prints the BatchResult the batch command answers for the same batch, byte for
    byte. Both run on relative paths in twin folders, so their paths match."""

    def twin_runs(self, command: str, direction: str, files: dict, inputs: list[str],
                  recursive: bool = False):
        runs = {}
        for side in ("ipc", "cli"):
            for path, data in files.items():
                self.write(f"{side}/{path}", data)
            (self.dir / side / "out").mkdir()
        call = {"id": 1, "cmd": command, "args": {"inputPaths": inputs, "outputDir": "out", "key": PASSWORD,
                                                  "recursive": recursive}}
        ipc = subprocess.run([IPC], input=(json.dumps(call) + "\n").encode(), cwd=self.dir / "ipc",
                             capture_output=True, timeout=120, check=True)
        prefix = b'{"id":1,"ok":'
        answer = [line for line in ipc.stdout.splitlines() if line.startswith(prefix)]
        self.assertEqual(len(answer), 1, ipc.stdout)
        runs["ipc"] = answer[0][len(prefix):-1]
        run = cli(direction, "--json", "-o", "out", *(["-r"] if recursive else []), *inputs,
                  password_file=self.password_file, cwd=self.dir / "cli")
        runs["cli"] = run.stdout
        return runs, run.returncode

    def test_encrypt(self):
        files = {"a/cat.jpg": JPEG, "b/cat.png": PNG, "c/other.bin": OTHER}
        inputs = ["a/cat.jpg", "b/cat.png", "missing.jpg", "c/other.bin"]
        runs, status = self.twin_runs("batch_encrypt_files", "encrypt", files, inputs)
        self.assertEqual(runs["cli"], runs["ipc"] + b"\n")
        result = json.loads(runs["cli"])
        self.assertEqual((result["success_count"], result["fail_count"]), (3, 1))
        self.assertEqual(status, 1)

    def test_encrypt_folders(self):
        # A file inside a folder given beside it is taken once, with the folder.
        files = {"a/cat.jpg": JPEG, "a/sub/other.bin": OTHER, "b/cat.png": PNG}
        inputs = ["a/cat.jpg", "b/cat.png", "missing.jpg", "a"]
        runs, status = self.twin_runs("batch_encrypt_files", "encrypt", files, inputs, recursive=True)
        self.assertEqual(runs["cli"], runs["ipc"] + b"\n")
        result = json.loads(runs["cli"])
        self.assertEqual((result["success_count"], result["fail_count"]), (3, 1))
        self.assertEqual([r["relative_path"] for r in result["results"]],
                         ["cat.png", "missing.jpg", "a/cat.jpg", "a/sub/other.bin"])
        self.assertEqual(status, 1)

    def test_decrypt(self):
        files = {"good.enc": openssl_encrypt(PNG, PASSWORD), "short.enc": b"0123456789",
                 "again/good.enc": openssl_encrypt(b"plain text\n", PASSWORD),
                 "wrong.enc": openssl_encrypt(PNG, "another password")}
        inputs = ["good.enc", "short.enc", "again/good.enc", "wrong.enc"]
        runs, status = self.twin_runs("batch_decrypt_files", "decrypt", files, inputs)
        self.assertEqual(runs["cli"], runs["ipc"] + b"\n")
        result = json.loads(runs["cli"])
        self.assertEqual([r["message"] for r in result["results"][:2]],
                         ["解密成功 (png 文件)", "解密失败: Data too short"])
        self.assertEqual(status, 1)

    def test_all_succeeded_exits_0(self):
        runs, status = self.twin_runs("batch_encrypt_files", "encrypt", {"a.jpg": JPEG}, ["a.jpg"])
        self.assertEqual(runs["cli"], runs["ipc"] + b"\n")
        self.assertEqual(status, 0)


class StrongContainer(Scratch):
    """--strong writes the strong container under the plain name; decryption needs no option,
    restores the stored name, and refuses a strong container as a stream before any output."""

    def test_round_trip_restores_the_stored_name(self):
        self.write("notes.md", b"# plain text keeps its name\n")
        (self.dir / "enc").mkdir()
        (self.dir / "out").mkdir()
        run = cli("encrypt", "--strong", "-o", "enc", "notes.md", password_file=self.password_file,
                  cwd=self.dir)
        self.assertEqual((run.returncode, run.stdout), (0, b"ok  notes.md -> enc/notes.enc\n"))
        container = (self.dir / "enc/notes.enc").read_bytes()
        self.assertEqual(container[:8], b"SEALDROP")
        run = cli("decrypt", "-o", "out", "enc/notes.enc", password_file=self.password_file, cwd=self.dir)
        self.assertEqual((run.returncode, run.stdout), (0, b"ok  enc/notes.enc -> out/notes.md\n"))
        self.assertEqual((self.dir / "out/notes.md").read_bytes(), b"# plain text keeps its name\n")

    def test_streams_are_refused_before_any_output(self):
        self.write("notes.md", b"text")
        run = cli("encrypt", "--strong", "notes.md", password_file=self.password_file, cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        refusal = "解密失败: 强加密的文件只能解密到文件夹"
        by_name = cli("decrypt", "-o", "-", "notes.enc", password_file=self.password_file, cwd=self.dir)
        piped = cli("decrypt", "-o", "-", "-", password_file=self.password_file, cwd=self.dir,
                    input=(self.dir / "notes.enc").read_bytes())
        for run in (by_name, piped):
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stdout, b"")
            self.assertIn(refusal, run.stderr.decode())


class UsageErrors(Scratch):
    """Exit 2, the reason on the first line of stderr, the usage after it, nothing written."""
    CASES = [
        ([], "missing command: encrypt or decrypt"),
        (["scramble", "a.jpg"], "unknown command 'scramble': expected encrypt or decrypt"),
        (["encrypt"], "no input files"),
        (["encrypt", "--verbose", "a.jpg"], "unknown option '--verbose'"),
        (["decrypt", "-o"], "option '-o' needs a folder"),
        (["encrypt", "-o", "", "a.jpg"], "option '-o' needs a folder, not an empty name"),
        (["encrypt", "-o", "x", "-o", "y", "a.jpg"], "option '-o' given twice"),
        (["encrypt", "-", "a.jpg", "-o", "-"], "'-' (standard input) must be the only input"),
        (["encrypt", "-"], "reading standard input ('-') needs '-o -' (standard output)"),
        (["decrypt", "-o", "-", "a.enc", "b.enc"], "'-o -' (standard output) takes one input only"),
        (["decrypt", "--json", "-o", "-", "a.enc"],
         "--json cannot be used with '-o -': standard output carries the data"),
        (["decrypt", "--strong", "a.enc"], "--strong is for encrypt: decrypt reads both containers"),
        (["encrypt", "--strong", "-o", "-", "a.jpg"],
         "--strong cannot write to standard output: a strong container is written to a folder"),
        (["encrypt", "--password-fd", "three", "a.jpg"],
         "option '--password-fd' needs a descriptor number, not 'three'"),
        (["encrypt", "--password-file", "pw.txt", "--password-fd", "0", "a.jpg"],
         "give one password source: --password-file or --password-fd"),
    ]
    SECRET = ["--password=hunter2", "--password", "-phunter2", "--key=hunter2"]

    def test_cases(self):
        self.write("a.jpg", JPEG)
        for args, reason in self.CASES:
            with self.subTest(" ".join(args)):
                run = cli(*args, cwd=self.dir)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                lines = run.stderr.decode().splitlines()
                self.assertEqual(lines[0], "sealdrop-cli: " + reason)
                self.assertIn("Usage: sealdrop-cli", run.stderr.decode())
        self.assertEqual(self.names(), ["a.jpg", "pw.txt"])

    def test_password_as_argument_is_refused_with_the_reason(self):
        for option in self.SECRET:
            with self.subTest(option):
                run = cli("encrypt", option, "a.jpg", cwd=self.dir)
                self.assertEqual(run.returncode, 2)
                self.assertIn("never taken as an argument", run.stderr.decode().splitlines()[0])


class PasswordSources(Scratch):
    def test_no_terminal_and_no_source_is_one_line_and_exit_2(self):
        self.write("a.jpg", JPEG)
        run = cli("encrypt", "a.jpg", cwd=self.dir)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(run.stderr.decode(),
                         "sealdrop-cli: no terminal to ask the password on: "
                         "give --password-file FILE or --password-fd N\n")
        self.assertEqual(self.names(), ["a.jpg", "pw.txt"])

    def test_refusals(self):
        self.write("a.jpg", JPEG)
        self.write("a.enc", openssl_encrypt(PNG, ""))
        self.write("empty.txt", b"")
        self.write("blank-line.txt", b"\nsecond line\n")
        cases = [
            (["encrypt", "a.jpg", "--password-file", "empty.txt"], "--password-file empty.txt: 请设置加密密码"),
            (["encrypt", "a.jpg", "--password-file", "blank-line.txt"],
             "--password-file blank-line.txt: 请设置加密密码"),
            (["encrypt", "a.jpg", "--password-file", "nope.txt"],
             "--password-file nope.txt: No such file or directory (os error 2)"),
            (["encrypt", "a.jpg", "--password-fd", "9"], "--password-fd 9: Bad file descriptor (os error 9)"),
            (["encrypt", "a.jpg", "--password-file", "no\x1b[2J\npe.txt"],
             "--password-file 'no'$'\\033''[2J'$'\\n''pe.txt': No such file or directory (os error 2)"),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args)):
                run = cli(*args, cwd=self.dir)
                self.assertEqual((run.returncode, run.stderr.decode()), (2, f"sealdrop-cli: {message}\n"))
                self.assertEqual(run.stdout, b"")
        self.assertNotIn("a.png", self.names())
        self.assertEqual(len([n for n in self.names() if n.endswith(".enc")]), 1)

    def test_first_line_without_its_line_end_from_a_file_or_a_descriptor(self):
        self.write("a.jpg", JPEG)
        self.write("crlf.txt", b"pass word\r\nnot this line\n")
        run = cli("encrypt", "a.jpg", "--password-file", "crlf.txt", cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertEqual(openssl_decrypt((self.dir / "a.enc").read_bytes(), "pass word"), JPEG)

        # From a pipe on descriptor 3, the last line without a line end; restored over the
        # original, which only --force may replace without a terminal.
        read_end, write_end = os.pipe()
        os.write(write_end, b"pass word")
        os.close(write_end)
        try:
            run = subprocess.run(["bash", "-c", f'exec "{CLI}" decrypt a.enc -o . --force --password-fd 3 3<&{read_end}'],
                                 cwd=self.dir, capture_output=True, timeout=60, pass_fds=(read_end,),
                                 **NO_TERMINAL)
        finally:
            os.close(read_end)
        self.assertEqual(run.stdout.decode(), "ok  a.enc -> ./a.jpg\n")
        self.assertEqual((self.dir / "a.jpg").read_bytes(), JPEG)


class Information(Scratch):
    def test_help_and_version(self):
        for args in (["--help"], ["-h"], ["encrypt", "a.jpg", "--help"]):
            with self.subTest(args):
                run = cli(*args)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                text = run.stdout.decode()
                self.assertTrue(text.startswith("Usage: sealdrop-cli encrypt|decrypt"))
                # The stream rules users must know before they pipe plaintext somewhere.
                self.assertIn("'-' as the only input reads standard input and needs '-o -'", text)
                self.assertIn("Decrypting to\nstandard output writes the plaintext as it is decrypted", text)
        run = cli("--version")
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, f"sealdrop-cli {VERSION}\n".encode(), b""))


if __name__ == "__main__":
    main()
