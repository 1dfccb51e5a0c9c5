#!/usr/bin/env python3
"""The desktop program's options, through the real executable with no display:
--help and --version answer and exit 0 without opening a window; an unknown option is a
usage error (one line, then the usage, exit 2)."""
import os
import subprocess
import sys

program, version = sys.argv[1], sys.argv[2]
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

# (arguments, exit status, text expected on stdout, first line expected on stderr)
cases = [
    (["--help"], 0, "Usage: sealdrop [OPTION...] [FILE...]", None),
    (["-h"], 0, "Usage: sealdrop [OPTION...] [FILE...]", None),
    (["--version"], 0, f"sealdrop {version}\n", None),
    (["a.enc", "--version"], 0, f"sealdrop {version}\n", None),
    (["--verbose"], 2, "", "sealdrop: unknown option '--verbose'"),
    (["-x", "a.enc"], 2, "", "sealdrop: unknown option '-x'"),
]

failures = []
for args, status, out, err_line in cases:
    r = subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=20)
    where = " ".join(args)
    if r.returncode != status:
        failures.append(f"{where}: exit {r.returncode}, expected {status}; stderr: {r.stderr!r}")
    if status == 0 and (not r.stdout.startswith(out) or r.stderr):
        failures.append(f"{where}: stdout {r.stdout!r}, stderr {r.stderr!r}")
    if err_line is not None:
        lines = r.stderr.splitlines()
        if r.stdout or not lines or lines[0] != err_line or "Usage: sealdrop" not in r.stderr:
            failures.append(f"{where}: stdout {r.stdout!r}, stderr {r.stderr!r}")

for f in failures:
    print("FAIL", f)
print(f"{len(cases) - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
