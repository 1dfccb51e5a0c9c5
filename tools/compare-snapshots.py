#!/usr/bin/env python3
"""Compares two folders of PNG snapshots pixel for pixel.

    compare-snapshots.py BEFORE AFTER [--noise AGAIN]

For each PNG in BEFORE, prints how many pixels of AFTER differ and the box
that holds them. With --noise, AGAIN is a second run of the same build as
BEFORE: pixels that already differ between BEFORE and AGAIN (a caret, a
rotating banner, an animation caught mid-way) are counted apart, so what is
left is what the change did. Exit status 1 when any stable pixel differs.
Needs ImageMagick's `convert` to decode the files.
"""
import argparse
import subprocess
import sys
from pathlib import Path


def pixels(path: Path) -> tuple[int, int, bytes]:
    size = subprocess.run(["identify", "-format", "%w %h", str(path)],
                          check=True, capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["convert", str(path), "rgba:-"], check=True, capture_output=True).stdout
    return int(size[0]), int(size[1]), raw


def differing(a: bytes, b: bytes) -> set[int]:
    if a == b:
        return set()
    return {i // 4 for i in range(0, len(a), 4) if a[i:i + 4] != b[i:i + 4]}


def box(indices: set[int], width: int) -> str:
    xs = [i % width for i in indices]
    ys = [i // width for i in indices]
    return f"x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before", type=Path)
    parser.add_argument("after", type=Path)
    parser.add_argument("--noise", type=Path, help="a second run of the BEFORE build")
    args = parser.parse_args()

    changed = False
    for shot in sorted(args.before.glob("*.png")):
        other = args.after / shot.name
        if not other.exists():
            print(f"{shot.name}: missing in {args.after}")
            changed = True
            continue
        w, h, before = pixels(shot)
        w2, h2, after = pixels(other)
        if (w, h) != (w2, h2):
            print(f"{shot.name}: size {w}x{h} against {w2}x{h2}")
            changed = True
            continue
        diff = differing(before, after)
        noise: set[int] = set()
        if args.noise and (args.noise / shot.name).exists():
            noise = differing(before, pixels(args.noise / shot.name)[2])
        stable = diff - noise
        line = f"{shot.name}: {len(stable)} px differ"
        if stable:
            line += f" ({box(stable, w)})"
            changed = True
        if noise:
            line += f"; {len(diff & noise)} more where the runs of BEFORE differ ({box(noise, w)})"
        print(line)
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
