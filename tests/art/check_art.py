#!/usr/bin/env python3
"""Checks the committed artwork and platform resources (standard library only).

Run from anywhere: python3 tests/art/check_art.py
Exits 0 when every check passes, 1 otherwise, and ends with a summary line.
"""

import configparser
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SAMPLES_PER_PIXEL = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
RGBA, PALETTE = 6, 3


class Bad(Exception):
    pass


def expect(condition: bool, message: str) -> None:
    if not condition:
        raise Bad(message)


# --- PNG ---------------------------------------------------------------------


class Png:
    """A parsed PNG: header fields, palette, and the unfiltered pixel rows."""

    def __init__(self, data: bytes, name: str):
        expect(data[:8] == PNG_SIGNATURE, f"{name}: not a PNG (bad signature)")
        self.chunks: list[tuple[bytes, bytes]] = []
        at = 8
        while at < len(data):
            expect(at + 12 <= len(data), f"{name}: chunk header cut short at byte {at}")
            (length,) = struct.unpack(">I", data[at : at + 4])
            kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
            expect(len(body) == length, f"{name}: chunk {kind!r} cut short")
            (crc,) = struct.unpack(">I", data[at + 8 + length : at + 12 + length])
            expect(zlib.crc32(kind + body) == crc, f"{name}: CRC mismatch in chunk {kind!r}")
            self.chunks.append((kind, body))
            at += 12 + length
            if kind == b"IEND":
                break
        kinds = [k for k, _ in self.chunks]
        expect(kinds[:1] == [b"IHDR"] and kinds[-1:] == [b"IEND"], f"{name}: IHDR/IEND misplaced")
        (self.width, self.height, self.depth, self.colour_type, _, _, self.interlace) = struct.unpack(
            ">IIBBBBB", self.chunks[0][1]
        )
        expect(self.interlace == 0, f"{name}: interlaced PNG")
        self.palette = b"".join(body for kind, body in self.chunks if kind == b"PLTE")
        raw = zlib.decompress(b"".join(body for kind, body in self.chunks if kind == b"IDAT"))
        bits_per_pixel = SAMPLES_PER_PIXEL[self.colour_type] * self.depth
        self.stride = (self.width * bits_per_pixel + 7) // 8
        expect(
            len(raw) == self.height * (self.stride + 1),
            f"{name}: image data holds {len(raw)} bytes, expected {self.height * (self.stride + 1)}",
        )
        self.rows = list(unfilter(raw, self.height, self.stride, max(1, bits_per_pixel // 8), name))


def unfilter(raw: bytes, height: int, stride: int, step: int, name: str):
    prior = bytearray(stride)
    for y in range(height):
        at = y * (stride + 1)
        kind, row = raw[at], bytearray(raw[at + 1 : at + 1 + stride])
        if kind == 1:
            for i in range(step, stride):
                row[i] = (row[i] + row[i - step]) & 255
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + prior[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = row[i - step] if i >= step else 0
                row[i] = (row[i] + ((left + prior[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = row[i - step] if i >= step else 0
                b, c = prior[i], prior[i - step] if i >= step else 0
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        else:
            expect(kind == 0, f"{name}: unknown filter {kind} in row {y}")
        yield bytes(row)
        prior = row


def read_png(path: str) -> Png:
    return Png((ROOT / path).read_bytes(), path)


def check_rgba_icon_png(png: Png, side: int, name: str) -> None:
    expect((png.width, png.height) == (side, side), f"{name}: {png.width}x{png.height}, expected {side}x{side}")
    expect(png.colour_type == RGBA and png.depth == 8, f"{name}: not 8-bit RGBA (type {png.colour_type}, depth {png.depth})")
    alpha = [row[i] for row in png.rows for i in range(3, len(row), 4)]
    # Artwork on a transparent background: clear corners, an opaque body.
    expect(png.rows[0][3] == 0 and png.rows[-1][-1] == 0, f"{name}: corners are not transparent")
    opaque = sum(1 for a in alpha if a == 255)
    expect(opaque > len(alpha) // 4, f"{name}: only {opaque} of {len(alpha)} pixels are opaque")


# --- checks ------------------------------------------------------------------


def check_icon_pngs():
    for side in (16, 24, 32, 48, 64, 128, 256, 512):
        name = f"icons/{side}x{side}.png"
        check_rgba_icon_png(read_png(name), side, name)


def check_window_icon():
    raw = (ROOT / "resources/window_icon.rgba").read_bytes()
    expect(len(raw) == 32 * 32 * 4, f"window_icon.rgba holds {len(raw)} bytes, expected 4096")
    pixels = b"".join(read_png("icons/32x32.png").rows)
    if raw != pixels:
        first = next(i for i in range(len(raw)) if raw[i] != pixels[i])
        raise Bad(f"window_icon.rgba differs from icons/32x32.png at pixel {first // 4} (x {first // 4 % 32}, y {first // 128})")


def ico_entries(path: str) -> list[tuple[int, int, bytes]]:
    """(width, height, image bytes) of every ICO entry, with the image checked against its entry."""
    data = (ROOT / path).read_bytes()
    expect(len(data) >= 6, f"{path}: too short")
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    expect(reserved == 0 and kind == 1 and count > 0, f"{path}: bad ICONDIR ({reserved}, {kind}, {count})")
    entries, spans = [], []
    for n in range(count):
        w, h, _, _, planes, bpp, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * n : 22 + 16 * n])
        w, h = w or 256, h or 256
        expect(offset >= 6 + 16 * count and offset + size <= len(data), f"{path}: entry {n} lies outside the file")
        spans.append((offset, offset + size))
        image = data[offset : offset + size]
        if image[:8] == PNG_SIGNATURE:
            png = Png(image, f"{path}[{n}]")
            expect((png.width, png.height) == (w, h), f"{path}[{n}]: PNG is {png.width}x{png.height}, entry says {w}x{h}")
            expect(png.colour_type == RGBA and png.depth == 8, f"{path}[{n}]: PNG is not 8-bit RGBA")
        else:
            header, dw, dh, _, dbpp = struct.unpack("<IiiHH", image[:16])
            expect(header == 40, f"{path}[{n}]: neither PNG nor BITMAPINFOHEADER")
            expect((dw, dh) == (w, 2 * h), f"{path}[{n}]: bitmap is {dw}x{dh}, entry says {w}x{h} (height doubled)")
            expect(dbpp == 32 and bpp == 32, f"{path}[{n}]: bitmap is {dbpp}-bit, expected 32-bit")
            mask_stride = ((w + 31) // 32) * 4
            expect(size == 40 + w * h * 4 + mask_stride * h, f"{path}[{n}]: bitmap size {size} does not match {w}x{h}")
        entries.append((w, h, image))
    spans.sort()
    expect(all(a[1] <= b[0] for a, b in zip(spans, spans[1:])), f"{path}: entries overlap")
    return entries


def check_ico():
    sides = {w for w, h, _ in ico_entries("icons/icon.ico")}
    missing = {16, 32, 48, 256} - sides
    expect(not missing, f"icons/icon.ico lacks sizes {sorted(missing)}")


def check_executable_icon():
    entries = ico_entries("resources/windows/app.ico")
    expect(len(entries) == 1, f"resources/windows/app.ico holds {len(entries)} images, expected 1")
    w, h, image = entries[0]
    expect((w, h) == (256, 256) and image[:8] == PNG_SIGNATURE, "resources/windows/app.ico: not one 256x256 PNG")


def check_icns():
    path = "icons/icon.icns"
    data = (ROOT / path).read_bytes()
    expect(data[:4] == b"icns", f"{path}: bad magic {data[:4]!r}")
    (total,) = struct.unpack(">I", data[4:8])
    expect(total == len(data), f"{path}: header says {total} bytes, file has {len(data)}")
    png_sides = {b"icp4": 16, b"icp5": 32, b"ic11": 32, b"ic12": 64, b"ic07": 128, b"ic08": 256, b"ic13": 256, b"ic09": 512, b"ic14": 512, b"ic10": 1024}
    found, at = {}, 8
    while at < len(data):
        expect(at + 8 <= len(data), f"{path}: entry header cut short at byte {at}")
        kind, (length,) = data[at : at + 4], struct.unpack(">I", data[at + 4 : at + 8])
        expect(length >= 8 and at + length <= len(data), f"{path}: entry {kind!r} has bad length {length}")
        if kind in png_sides:
            png = Png(data[at + 8 : at + length], f"{path}:{kind.decode()}")
            side = png_sides[kind]
            expect((png.width, png.height) == (side, side), f"{path}: {kind.decode()} is {png.width}x{png.height}, expected {side}")
            expect(png.colour_type == RGBA and png.depth == 8, f"{path}: {kind.decode()} is not 8-bit RGBA")
        found[kind] = length
        at += length
    missing = [k.decode() for k in (b"ic07", b"ic08", b"ic09") if k not in found]
    expect(not missing, f"{path}: missing entries {missing}")


def check_banner(path: str, size: tuple[int, int], depth: int):
    png = read_png(path)
    expect((png.width, png.height) == size, f"{path}: {png.width}x{png.height}, expected {size[0]}x{size[1]}")
    expect(png.colour_type == PALETTE, f"{path}: colour type {png.colour_type}, expected 3 (palette)")
    expect(png.depth == depth, f"{path}: bit depth {png.depth}, expected {depth}")
    entries = len(png.palette) // 3
    expect(len(png.palette) % 3 == 0 and 0 < entries <= 1 << depth, f"{path}: PLTE holds {len(png.palette)} bytes")
    per_byte = 8 // depth
    used = set()
    for row in png.rows:
        for byte in row:
            for k in range(per_byte):
                used.add((byte >> (8 - depth * (k + 1))) & ((1 << depth) - 1))
    # The last byte of a row may carry padding bits; those are zero, index 0 exists anyway.
    expect(max(used) < entries, f"{path}: pixels use palette index {max(used)} of {entries}")
    expect(len(used) > 2, f"{path}: only {len(used)} colours in use")


def check_banners():
    check_banner("ui/src/assets/banner-1.png", (1124, 408), 8)
    check_banner("ui/src/assets/banner-2.png", (2880, 1046), 4)


def check_svgs():
    for path in ("icons/icon.svg", "ui/public/icon.svg"):
        root = ET.parse(ROOT / path).getroot()
        expect(root.tag == "{http://www.w3.org/2000/svg}svg", f"{path}: root element is {root.tag}")
        expect(root.get("viewBox") is not None, f"{path}: no viewBox")


def check_desktop_entry():
    # The installed entry is validated by desktop-file-validate in tests/desktop.
    path = ROOT / "resources/linux/app.sealdrop.sealdrop.desktop"
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    expect(parser.has_section("Desktop Entry"), f"{path.name}: no [Desktop Entry] group")
    entry = parser["Desktop Entry"]
    for key, value in {"Type": "Application", "Name": "sealdrop", "Exec": "sealdrop %F", "Icon": "app.sealdrop.sealdrop", "Terminal": "false"}.items():
        expect(entry.get(key) == value, f"{path.name}: {key}={entry.get(key)!r}, expected {value!r}")
    categories = entry.get("Categories", "").split(";")
    expect("Utility" in categories and "Security" in categories, f"{path.name}: Categories={entry.get('Categories')!r}")
    expect(re.search(r"[\u4e00-\u9fff]", entry.get("Comment[zh_CN]", "")), f"{path.name}: Comment[zh_CN] is not Chinese")


def check_windows_resources():
    folder = ROOT / "resources/windows"
    rc = (folder / "sealdrop.rc").read_text(encoding="ascii")
    icon = re.search(r'^\s*32512\s+ICON\s+"([^"]+)"', rc, re.M)
    expect(icon and (folder / icon.group(1)).resolve() == (folder / "app.ico").resolve(), "sealdrop.rc: icon group 32512 must name app.ico")
    manifest = re.search(r'^\s*1\s+RT_MANIFEST\s+"([^"]+)"', rc, re.M)
    expect(manifest and (folder / manifest.group(1)).is_file(), "sealdrop.rc: RT_MANIFEST 1 must name an existing file")
    for pattern in (r"FILEVERSION\s+0,\s*2,\s*0,\s*0\b", r"PRODUCTVERSION\s+0,\s*2,\s*0,\s*0\b"):
        expect(re.search(pattern, rc), f"sealdrop.rc: no {pattern}")
    for key, value in (("ProductName", "sealdrop"), ("FileDescription", "sealdrop"), ("FileVersion", "0.2.0"), ("ProductVersion", "0.2.0")):
        expect(re.search(rf'VALUE\s+"{key}",\s*"{re.escape(value)}"', rc), f'sealdrop.rc: VALUE "{key}" is not "{value}"')
    code = re.sub(r"//[^\n]*|\"[^\"]*\"", "", rc)  # comments and strings aside
    expect(len(re.findall(r"\bBEGIN\b", code)) == len(re.findall(r"\bEND\b", code)), "sealdrop.rc: unbalanced BEGIN/END")

    ns = {"a": "urn:schemas-microsoft-com:asm.v1"}
    root = ET.parse(folder / manifest.group(1)).getroot()
    identities = root.findall("a:dependency/a:dependentAssembly/a:assemblyIdentity", ns)
    expect(
        any(
            i.get("name") == "Microsoft.Windows.Common-Controls"
            and i.get("version") == "6.0.0.0"
            and i.get("publicKeyToken") == "6595b64144ccf1df"
            and i.get("type") == "win32"
            for i in identities
        ),
        "sealdrop.exe.manifest: no dependency on Microsoft.Windows.Common-Controls 6.0.0.0",
    )


CHECKS = [
    check_icon_pngs,
    check_window_icon,
    check_ico,
    check_executable_icon,
    check_icns,
    check_banners,
    check_svgs,
    check_desktop_entry,
    check_windows_resources,
]


def main() -> int:
    failures = 0
    for check in CHECKS:
        try:
            check()
            print(f"ok   {check.__name__}")
        except (Bad, OSError, ET.ParseError, zlib.error, struct.error, KeyError) as error:
            failures += 1
            print(f"FAIL {check.__name__}: {error}")
    if failures:
        print(f"check_art: {failures} of {len(CHECKS)} checks failed")
        return 1
    print(f"check_art: all {len(CHECKS)} checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
