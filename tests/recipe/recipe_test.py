#!/usr/bin/env python3
"""Runs the README's "Decrypting without sealdrop" recipe, exactly as written there, on
containers made by sealdrop, and compares every restored file with its original byte for byte.

usage: recipe_test.py SEALDROP_IPC README_MD

The recipe is the fenced code block between <!-- recipe:begin --> and <!-- recipe:end -->.
It is run unchanged with bash in a fresh directory that holds the container under the name the
recipe's `container=` line gives; the password goes to its standard input, as typed by a user.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

BEGIN, END = "<!-- recipe:begin -->", "<!-- recipe:end -->"

CJK_40 = "pw-" + "文件加密工具密码测试中文" + "!"  # 3 + 12 × 3 + 1 bytes; byte 32 splits a character

PASSWORDS = {
    "3 bytes, AES-128": "abc",
    "exactly 16 bytes, AES-256": "0123456789abcdef",
    "20 bytes, AES-256": "twenty-byte-password",
    "40 bytes with CJK, cut to 32": CJK_40,
    "32 bytes, two equal halves": "0123456789abcdef" * 2,  # od folds repeated lines
    "shell-special, 15 bytes": " it's $HOME\"`\\ ",  # AES-128's last length
}

PLAINTEXTS = {
    "empty": b"",
    "16 bytes": bytes(range(16)),
    "300 KiB random": os.urandom(300 * 1024 + 7),
}


def extract_recipe(readme: Path) -> str:
    text = readme.read_text(encoding="utf-8")
    if text.count(BEGIN) != 1 or text.count(END) != 1:
        sys.exit(f"{readme}: expected one {BEGIN} and one {END}")
    section = text[text.index(BEGIN) + len(BEGIN) : text.index(END)]
    blocks = re.findall(r"^```[a-z]*\n(.*?)^```\s*$", section, re.S | re.M)
    if len(blocks) != 1:
        sys.exit(f"{readme}: expected one code block between the recipe markers")
    return blocks[0]


def assigned_name(recipe: str, variable: str) -> str:
    match = re.search(rf"^{variable}=(\S+)", recipe, re.M)
    if not match:
        sys.exit(f"the recipe sets no `{variable}=`")
    return match.group(1)


def encrypt_with_sealdrop(ipc: str, jobs: list[tuple[Path, Path, str]]) -> None:
    """Makes one container per (input, output, password) with the program's encrypt_file."""
    calls = [
        {"id": i, "cmd": "encrypt_file",
         "args": {"inputPath": str(src), "outputPath": str(dst), "key": password}}
        for i, (src, dst, password) in enumerate(jobs)
    ]
    stdin = "".join(json.dumps(call) + "\n" for call in calls)
    run = subprocess.run([ipc], input=stdin.encode(), capture_output=True, timeout=300)
    if run.returncode != 0:
        sys.exit(f"sealdrop-ipc exited {run.returncode}: {run.stderr.decode(errors='replace')}")
    answers = {}
    for line in run.stdout.decode().splitlines():
        message = json.loads(line)
        if "id" in message:
            answers[message["id"]] = message
    for call in calls:
        answer = answers.get(call["id"])
        if answer is None or "ok" not in answer:
            sys.exit(f"encrypt_file {call['args']['inputPath']} failed: {answer}")


class RecipeRunner:
    """Runs the recipe, each time in a fresh directory under `root`."""

    def __init__(self, recipe: str, root: Path):
        self.names = (assigned_name(recipe, "container"), assigned_name(recipe, "output"))
        self.root = root
        self.script = root / "recipe.sh"
        self.script.write_text(recipe, encoding="utf-8")
        self.runs = 0

    def run(self, container: Path, password: str) -> tuple[int, bytes | None, str]:
        """Returns the exit status, the restored bytes (None when nothing was written) and the
        standard error."""
        self.runs += 1
        workdir = self.root / f"run-{self.runs}"
        workdir.mkdir()
        container_name, output_name = self.names
        shutil.copyfile(container, workdir / container_name)
        run = subprocess.run(["bash", str(self.script)], cwd=workdir,
                             input=password.encode() + b"\n", capture_output=True, timeout=60)
        output = workdir / output_name
        restored = output.read_bytes() if output.exists() else None
        return run.returncode, restored, run.stderr.decode(errors="replace")


def splits_a_character(data: bytes) -> bool:
    try:
        data.decode()
        return False
    except UnicodeDecodeError:
        return True


def main() -> int:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ipc, readme = sys.argv[1], Path(sys.argv[2])
    for tool in ("bash", "openssl"):
        if shutil.which(tool) is None:
            sys.exit(f"`{tool}` is not on PATH; the recipe needs it")
    recipe = extract_recipe(readme)

    # The cases rest on these byte counts; make sure the table says what its labels say.
    assert len(CJK_40.encode()) == 40 and splits_a_character(CJK_40.encode()[:32])
    special = PASSWORDS["shell-special, 15 bytes"]
    assert len(special.encode()) == 15 and all(c in special for c in "'$ \"`\\")
    assert special[0] == special[-1] == " "
    # Differs from the 40-byte password from its 33rd byte on, the last byte of the character
    # that the cut splits.
    same_32_bytes = CJK_40[:12] + chr(ord(CJK_40[12]) ^ 1) + "other ending"
    assert same_32_bytes.encode()[:33] != CJK_40.encode()[:33]
    assert same_32_bytes.encode()[:32] == CJK_40.encode()[:32]

    failures = []
    with tempfile.TemporaryDirectory(prefix="sealdrop-recipe-") as tmp:
        tmp = Path(tmp)
        plain_paths = {}
        for t, (label, data) in enumerate(PLAINTEXTS.items()):
            plain_paths[label] = tmp / f"plain-{t}"
            plain_paths[label].write_bytes(data)
        containers = {
            (password, plain): tmp / f"container-{p}-{t}.enc"
            for p, password in enumerate(PASSWORDS) for t, plain in enumerate(PLAINTEXTS)
        }
        encrypt_with_sealdrop(ipc, [(plain_paths[plain], container, PASSWORDS[password])
                                    for (password, plain), container in containers.items()])

        recipe_runner = RecipeRunner(recipe, tmp)

        def expect_restored(case: str, container: Path, password: str, expected: bytes) -> None:
            status, restored, stderr = recipe_runner.run(container, password)
            if status != 0 or restored != expected:
                got = "nothing" if restored is None else f"{len(restored)} bytes"
                failures.append(f"{case}: exit {status}, restored {got} "
                                f"(expected {len(expected)} bytes); stderr: {stderr.strip()}")

        for (password, plain), container in containers.items():
            expect_restored(f"password {password!r}, plaintext {plain!r}", container,
                            PASSWORDS[password], PLAINTEXTS[plain])

        # Only the first 32 bytes of a password count.
        expect_restored("40-byte password with another ending after byte 32",
                        containers["40 bytes with CJK, cut to 32", "300 KiB random"],
                        same_32_bytes, PLAINTEXTS["300 KiB random"])

        # A wrong password must not give the file back.
        status, restored, _ = recipe_runner.run(
            containers["3 bytes, AES-128", "300 KiB random"], "abd")
        if status == 0 and restored == PLAINTEXTS["300 KiB random"]:
            failures.append("a wrong password restored the file")

    for failure in failures:
        print("FAIL", failure)
    print(f"{recipe_runner.runs} recipe runs, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
