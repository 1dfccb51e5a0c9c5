"""Strong containers cut inside their header, decrypted with the right password
by sealdrop-cli in one batch: every one must fail as incomplete, and nothing
may be written. The containers come from the second implementation
(container_v2.py), with random names, sizes, salts and seeds, and cut at a
random offset inside the header, half of them at a multiple of 16 bytes; a
fixed seed makes every run the same.

usage: cut_header_sweep.py SEALDROP_CLI COUNT [SEED]
"""

import json
import os
import random
import subprocess
import sys
import tempfile

import container_v2 as v2

PASSWORD = "sweep 口令"
SMALL = (32, 1, 1)
INCOMPLETE = "解密失败: 文件不完整"


def random_name(rng):
    letters = "abcxyz档案照片_ -."
    return "".join(rng.choice(letters) for _ in range(rng.randint(1, 40))).strip() or "n"


def main():
    cli, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 2000)
    with tempfile.TemporaryDirectory(prefix="sealdrop-cut-sweep-") as folder:
        inputs = os.path.join(folder, "in")
        outputs = os.path.join(folder, "out")
        os.mkdir(inputs)
        os.mkdir(outputs)
        password_file = os.path.join(folder, "pw")
        with open(password_file, "w", encoding="utf-8") as f:
            f.write(PASSWORD + "\n")
        paths, cuts = [], []
        for i in range(count):
            name = random_name(rng).encode()
            plaintext = rng.randbytes(rng.randint(0, 3000))
            container = v2.seal(PASSWORD.encode(), name, plaintext, *SMALL, rng.randbytes(16), rng.randbytes(32))
            header = 128 + (1 if (len(name) + len(plaintext)) % 2 == 0 else 0) + len(name)
            # Half the cuts leave a multiple of 16 bytes, the lengths a compatible reading
            # would take: its padding check passes by chance about once in 256.
            if rng.random() < 0.5:
                cut = rng.randint(1, header - 1)
            else:
                cut = 16 * rng.randint(2, (header - 1) // 16)
            paths.append(os.path.join(inputs, f"{i}.enc"))
            cuts.append(cut)
            with open(paths[-1], "wb") as f:
                f.write(container[:cut])
        run = subprocess.run([cli, "decrypt", "--password-file", password_file, "--json", "-o", outputs, *paths],
                             capture_output=True, timeout=600)
        rows = json.loads(run.stdout)["results"]
        incomplete = sum(1 for row in rows if not row["success"] and row["message"] == INCOMPLETE)
        successes = [(cut, row) for cut, row in zip(cuts, rows) if row["success"]]
        others = [(cut, row["message"]) for cut, row in zip(cuts, rows)
                  if not row["success"] and row["message"] != INCOMPLETE]
        left = os.listdir(outputs)
        aligned = sum(1 for cut in cuts if cut % 16 == 0)
        print(f"{count} cut headers ({aligned} cut at a multiple of 16 bytes): {incomplete} \"{INCOMPLETE}\", "
              f"{len(successes)} reported as success, {len(others)} other messages, "
              f"{len(left)} files left in the output folder; exit status {run.returncode}")
        for cut, row in successes[:5]:
            print(f"  success after a cut at {cut}: {row['message']} -> {row['output_path']}")
        for cut, message in others[:5]:
            print(f"  cut at {cut}: {message}")
        clean = len(rows) == count and incomplete == count and not left and run.returncode == 1
        return 0 if clean else 1


if __name__ == "__main__":
    sys.exit(main())
