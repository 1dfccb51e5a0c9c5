#!/usr/bin/env python3
"""sealdrop-cli in pipes: a tar stream encrypted from standard input to standard output and
opened again by the README's openssl recipe, the reverse (a container made by openssl with
the key rule, decrypted from a pipe and unpacked by tar), and the failures of a stream: a
wrong password or a damaged container from a pipe (found at its end, exit 1), from a file
(found before any plaintext goes out), a missing input, a folder."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from cli_support import (CLI, NO_TERMINAL, PASSWORD, PNG, WRONG_KEY_CONTAINER, WRONG_PASSWORD, Scratch,
                         main, openssl_encrypt)

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "recipe"))
from recipe_test import assigned_name, extract_recipe  # noqa: E402

README = Path(__file__).resolve().parents[2] / "README.md"


def bash(script: str, cwd: Path, **options):
    return subprocess.run(["bash", "-c", "set -o pipefail\n" + script], cwd=cwd, capture_output=True,
                          timeout=120, **NO_TERMINAL, **options)


class TarPipes(Scratch):
    def setUp(self):
        super().setUp()
        tree = self.dir / "src" / "photos"
        for i in range(5):
            self.write(f"src/photos/p{i}.jpg", b"\xff\xd8\xff\xe0" + os.urandom(150_000 + i))
        (tree / "nested").mkdir()
        self.write("src/photos/nested/note.txt", "笔记\n".encode())
        self.write("src/photos/nested/empty", b"")

    def test_tar_encrypted_from_a_pipe_opens_with_the_readme_recipe(self):
        run = bash(f'tar -C src -c photos | tee original.tar | "{CLI}" encrypt - -o - --password-fd 3 3<pw.txt >x.enc',
                   self.dir)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        original = (self.dir / "original.tar").read_bytes()
        self.assertEqual(len((self.dir / "x.enc").read_bytes()), 16 + (len(original) // 16 + 1) * 16)

        recipe = extract_recipe(README)
        work = self.dir / "recipe"
        work.mkdir()
        shutil.copyfile(self.dir / "x.enc", work / assigned_name(recipe, "container"))
        (work / "recipe.sh").write_text(recipe)
        opened = subprocess.run(["bash", "recipe.sh"], cwd=work, input=(PASSWORD + "\n").encode(),
                                capture_output=True, timeout=120)
        self.assertEqual(opened.returncode, 0, opened.stderr)
        self.assertEqual((work / assigned_name(recipe, "output")).read_bytes(), original)

    def test_openssl_container_decrypted_from_a_pipe_unpacks(self):
        original = subprocess.run(["tar", "-C", "src", "-c", "photos"], cwd=self.dir, capture_output=True,
                                  check=True).stdout
        (self.dir / "x.enc").write_bytes(openssl_encrypt(original, PASSWORD, os.urandom(16)))
        (self.dir / "restored").mkdir()
        run = bash(f'cat x.enc | "{CLI}" decrypt - -o - --password-fd 3 3<pw.txt | tee restored.tar | tar -C restored -x',
                   self.dir)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertEqual((self.dir / "restored.tar").read_bytes(), original)
        for path in (self.dir / "src").rglob("*"):
            twin = self.dir / "restored" / path.relative_to(self.dir / "src")
            self.assertEqual(twin.is_file(), path.is_file(), twin)
            if path.is_file():
                self.assertEqual(twin.read_bytes(), path.read_bytes(), twin)


class StreamFailures(Scratch):
    def test_cases(self):
        self.write("wrong.enc", WRONG_KEY_CONTAINER)
        self.write("damaged.enc", openssl_encrypt(PNG, PASSWORD)[:-5])
        self.write("photo.jpg", PNG)
        (self.dir / "a folder").mkdir()
        self.write("wrong-pw.txt", (WRONG_PASSWORD + "\n").encode())
        plaintext_before_last_block = len(WRONG_KEY_CONTAINER) - 32
        # (name, shell command, stdout bytes expected, line on stderr, exit status)
        cases = [
            ("a wrong password from a pipe: found at the end",
             f'cat wrong.enc | "{CLI}" decrypt - -o - --password-file wrong-pw.txt',
             plaintext_before_last_block, "fail -: 解密失败: 密钥错误或数据损坏", 1),
            ("a damaged container from a pipe",
             f'"{CLI}" decrypt - -o - --password-file pw.txt <damaged.enc',
             None, "fail -: 解密失败: Invalid ciphertext length", 1),
            ("a wrong password on a file: nothing goes out",
             f'"{CLI}" decrypt wrong.enc -o - --password-file wrong-pw.txt',
             0, "fail wrong.enc: 解密失败: 密钥错误或数据损坏", 1),
            ("a damaged container file: nothing goes out",
             f'"{CLI}" decrypt -o - damaged.enc --password-file pw.txt',
             0, "fail damaged.enc: 解密失败: Invalid ciphertext length", 1),
            ("a missing input", f'"{CLI}" encrypt -o - nope.jpg --password-file pw.txt',
             0, "fail nope.jpg: 打开文件失败: No such file or directory (os error 2)", 1),
            ("a folder", f'"{CLI}" encrypt -o - "a folder" --password-file pw.txt',
             0, "fail 'a folder': 打开文件失败: Is a directory (os error 21)", 1),
        ]
        for name, script, out_size, line, status in cases:
            with self.subTest(name):
                run = bash(script, self.dir)
                self.assertEqual(run.returncode, status)
                self.assertEqual(run.stderr.decode(), line + "\n")
                if out_size is not None:
                    self.assertEqual(len(run.stdout), out_size)

    def test_a_file_to_standard_output_and_back(self):
        self.write("photo.jpg", PNG)
        run = bash(f'"{CLI}" encrypt photo.jpg -o - --password-file pw.txt >photo.enc && '
                   f'"{CLI}" decrypt photo.enc -o - --password-file pw.txt', self.dir)
        self.assertEqual((run.returncode, run.stderr, run.stdout), (0, b"", PNG))
        self.assertEqual(self.names(), ["photo.enc", "photo.jpg", "pw.txt"])


if __name__ == "__main__":
    main()
