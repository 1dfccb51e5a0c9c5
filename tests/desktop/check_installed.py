#!/usr/bin/env python3
"""Checks the desktop files of a tree made by `cmake --install` with the desktop's own tools.

    check_installed.py CHECK PREFIX [VERSION]

CHECK is one of: entry, metainfo, mime, manpage, window. Exits 0 when the check passes,
1 with the reasons otherwise.
"""

import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from pathlib import Path

APP_ID = "app.sealdrop.sealdrop"
MIME_TYPE = "application/x-sealdrop-encrypted"
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"

# desktop-file-validate 0.26 (Debian 12) predates version 1.5 of the desktop entry format,
# which added SingleMainWindow, and reports the key as an unknown extension. This exact
# message is the only one tolerated.
VALIDATOR_GAPS = (
    'error: file contains key "SingleMainWindow" in group "Desktop Entry", '
    'but keys extending the format should start with "X-"',
)


class Bad(Exception):
    pass


def expect(condition, message: str) -> None:
    if not condition:
        raise Bad(message)


def run(args, **options) -> subprocess.CompletedProcess:
    return subprocess.run(args, capture_output=True, text=True, **options)


def desktop_entry(share: Path) -> configparser.SectionProxy:
    path = share / "applications" / f"{APP_ID}.desktop"
    expect(path.is_file(), f"{path} is not installed")
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    expect(parser.has_section("Desktop Entry"), f"{path.name}: no [Desktop Entry] group")
    return parser["Desktop Entry"]


def defined_mime_types(share: Path) -> set[str]:
    types = set()
    for package in (share / "mime" / "packages").glob("*.xml"):
        types |= {t.get("type") for t in ET.parse(package).getroot().iter(f"{MIME_NS}mime-type")}
    return types


def png_size(path: Path) -> tuple[int, int]:
    data = path.read_bytes()[:24]
    expect(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG")
    return struct.unpack(">II", data[16:24])


# --- checks --------------------------------------------------------------------------------


def check_entry(prefix: Path, _version: str) -> None:
    share = prefix / "share"
    path = share / "applications" / f"{APP_ID}.desktop"
    entry = desktop_entry(share)
    result = run(["desktop-file-validate", str(path)])
    problems = [
        line.split(": ", 1)[1]
        for line in (result.stdout + result.stderr).splitlines()
        if ": error: " in line or ": warning: " in line
    ]
    unexpected = [p for p in problems if p not in VALIDATOR_GAPS]
    expect(not unexpected, "desktop-file-validate: " + "; ".join(unexpected))

    expected = {
        "Type": "Application",
        "Exec": "sealdrop %F",
        "Icon": APP_ID,
        "Terminal": "false",
        "StartupNotify": "true",
        "SingleMainWindow": "true",
    }
    for key, value in expected.items():
        expect(entry.get(key) == value, f"{path.name}: {key}={entry.get(key)!r}, expected {value!r}")
    # The program that Exec names is the one installed.
    expect((prefix / "bin" / entry["Exec"].split()[0]).is_file(), "Exec names no installed program")
    for key in ("Name", "GenericName", "Comment"):
        english, chinese = entry.get(key, ""), entry.get(f"{key}[zh_CN]", "")
        expect(english.isascii() and english, f"{path.name}: {key} is not English: {english!r}")
        expect(re.search(r"[\u4e00-\u9fff]", chinese), f"{path.name}: {key}[zh_CN] is not Chinese: {chinese!r}")
    # Every MIME type the entry opens is defined by an installed package file.
    types = [t for t in entry.get("MimeType", "").split(";") if t]
    expect(types == [MIME_TYPE], f"{path.name}: MimeType={entry.get('MimeType')!r}")
    missing = set(types) - defined_mime_types(share)
    expect(not missing, f"{path.name}: MimeType names undefined types {sorted(missing)}")
    # The icon exists at every hicolor size and as a scalable drawing.
    icons = share / "icons" / "hicolor"
    for size in HICOLOR_SIZES:
        icon = icons / f"{size}x{size}" / "apps" / f"{entry['Icon']}.png"
        expect(icon.is_file(), f"missing icon {icon.relative_to(share)}")
        expect(png_size(icon) == (size, size), f"{icon.relative_to(share)} is {png_size(icon)}")
    scalable = icons / "scalable" / "apps" / f"{entry['Icon']}.svg"
    expect(scalable.is_file(), f"missing icon {scalable.relative_to(share)}")
    ET.parse(scalable)


def check_metainfo(prefix: Path, version: str) -> None:
    share = prefix / "share"
    path = share / "metainfo" / f"{APP_ID}.metainfo.xml"
    expect(path.is_file(), f"{path} is not installed")
    result = run(["appstreamcli", "validate", "--no-net", "--pedantic", "--no-color", str(path)])
    expect(result.returncode == 0, "appstreamcli validate:\n" + result.stdout + result.stderr)
    # Pedantic hints do not fail the validator; they fail this check.
    hints = [l for l in result.stdout.splitlines() if re.match(r"^[EWIP]: ", l)]
    expect(not hints, "appstreamcli validate:\n" + "\n".join(hints))

    root = ET.parse(path).getroot()
    expect(root.findtext("id") == APP_ID, f"metainfo id {root.findtext('id')!r}")
    launchable = root.findtext("launchable[@type='desktop-id']")
    expect((share / "applications" / str(launchable)).is_file(), f"launchable {launchable!r} is not installed")
    mediatypes = [m.text for m in root.iterfind("provides/mediatype")]
    expect(mediatypes == [MIME_TYPE], f"provides/mediatype {mediatypes}")
    expect(MIME_TYPE in defined_mime_types(share), f"{MIME_TYPE} is not defined by an installed package file")
    binaries = [b.text for b in root.iterfind("provides/binary")]
    expect(all((prefix / "bin" / b).is_file() for b in binaries), f"provides/binary {binaries} not installed")
    releases = [r.get("version") for r in root.iterfind("releases/release")]
    expect(releases[:1] == [version], f"newest release is {releases[:1]}, the project is {version}")
    expect("0.1.0" in releases, "release 0.1.0 is missing")
    # Each screenshot address ends in the name of an installed copy of the same size.
    images = list(root.iterfind("screenshots/screenshot/image"))
    expect(images, "no screenshots")
    for image in images:
        url = image.text.strip()
        expect(url.startswith("https://"), f"screenshot {url} is not https")
        copy = share / "sealdrop" / "screenshots" / url.rsplit("/", 1)[1]
        expect(copy.is_file(), f"screenshot {url}: no installed copy {copy.relative_to(share)}")
        declared = (int(image.get("width", 0)), int(image.get("height", 0)))
        expect(png_size(copy) == declared, f"{copy.name} is {png_size(copy)}, the metainfo says {declared}")


def content_type(path: Path, env: dict) -> str:
    result = run(["gio", "info", "--attributes=standard::content-type", str(path)], env=env)
    expect(result.returncode == 0, f"gio info {path.name}: {result.stderr.strip()}")
    found = re.search(r"standard::content-type: (\S+)", result.stdout)
    expect(found, f"gio info {path.name}: no content type in {result.stdout!r}")
    return found.group(1)


def check_mime(prefix: Path, _version: str) -> None:
    share = prefix / "share"
    result = run(["update-mime-database", str(share / "mime")])
    expect(result.returncode == 0, f"update-mime-database: {result.stderr.strip()}")
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        # Only the installed tree: the type must come from our package file, nowhere else.
        env = dict(os.environ, XDG_DATA_DIRS=str(share), XDG_DATA_HOME=str(folder / "home"))
        container = os.urandom(48)  # an IV and two blocks: no header, nothing to sniff
        cases = (
            ("x.enc", container, MIME_TYPE),
            ("照片 2026.ENC", container, MIME_TYPE),  # globs ignore letter case
            ("x.enc.txt", b"plain text\n", None),
            ("x.encrypted", container, None),
        )
        failures = []
        for name, data, wanted in cases:
            (folder / name).write_bytes(data)
            found = content_type(folder / name, env)
            if (found == wanted) if wanted else (found != MIME_TYPE):
                continue
            failures.append(f"{name}: {found}, expected {wanted or 'not ' + MIME_TYPE}")
        expect(not failures, "; ".join(failures))


def check_manpage(prefix: Path, version: str) -> None:
    page = prefix / "share" / "man" / "man1" / "sealdrop.1.gz"
    expect(page.is_file(), f"{page} is not installed")
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    result = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(page)], env=env)
    expect(result.returncode == 0 and not result.stderr.strip(), f"man --warnings: {result.stderr.strip()}")
    text = run(["man", "-l", str(page)], env=env).stdout
    for needed in ("sealdrop [FILE...]", "--help", "--version", f"sealdrop {version}", "AES-CBC"):
        expect(needed in text, f"the manual page does not show {needed!r}")
    # The 强加密 switch is remembered between runs (in the page's storage), and where.
    flat = " ".join(text.split())
    expect("keeps no settings" not in flat, "the manual page says no setting is kept between runs")
    for needed in ("强加密", "~/.local/share/sealdrop"):
        expect(needed in flat, f"the manual page does not say that the switch is kept ({needed!r})")


def check_window(prefix: Path, _version: str) -> None:
    """Starts the installed program under a private Xvfb and compares its top-level window's
    WM_CLASS with the desktop entry's StartupWMClass."""
    wanted = desktop_entry(prefix / "share").get("StartupWMClass")
    expect(wanted, "the desktop entry has no StartupWMClass")
    with tempfile.TemporaryDirectory() as scratch:
        xvfb, display = start_xvfb()
        env = dict(os.environ, DISPLAY=display, HOME=scratch, XDG_RUNTIME_DIR=scratch)
        env.pop("WAYLAND_DISPLAY", None)
        app = subprocess.Popen([str(prefix / "bin" / "sealdrop")], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        try:
            classes = []
            deadline = time.monotonic() + 60
            while not classes and time.monotonic() < deadline and app.poll() is None:
                time.sleep(0.5)
                classes = top_level_classes(env)
            expect(classes, "the program showed no window within 60 s")
            expect(all(wanted in c for c in classes), f"StartupWMClass={wanted!r}, windows have WM_CLASS {classes}")
        finally:
            app.terminate()
            app.wait(10)
            xvfb.terminate()
            xvfb.wait(10)


def start_xvfb() -> tuple[subprocess.Popen, str]:
    for number in range(200, 300):
        if Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if Path(f"/tmp/.X11-unix/X{number}").exists():
                return server, f":{number}"
            if server.poll() is not None:
                break  # lost the race for the number
            time.sleep(0.05)
        server.kill()
        server.wait()
    raise Bad("could not start Xvfb")


def top_level_classes(env: dict) -> list[list[str]]:
    """WM_CLASS (instance, class) of every mapped child of the root window that has one."""
    tree = run(["xwininfo", "-root", "-children"], env=env).stdout
    classes = []
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M):
        info = run(["xwininfo", "-id", window], env=env).stdout
        if "Map State: IsViewable" not in info:
            continue
        prop = run(["xprop", "-id", window, "WM_CLASS"], env=env).stdout
        found = re.findall(r'"([^"]*)"', prop)
        if found:
            classes.append(found)
    return classes


CHECKS = {
    "entry": check_entry,
    "metainfo": check_metainfo,
    "mime": check_mime,
    "manpage": check_manpage,
    "window": check_window,
}


def main() -> int:
    if len(sys.argv) < 3 or sys.argv[1] not in CHECKS:
        print(f"usage: {sys.argv[0]} {{{','.join(CHECKS)}}} PREFIX [VERSION]", file=sys.stderr)
        return 2
    prefix = Path(sys.argv[2]).resolve()
    version = sys.argv[3] if len(sys.argv) > 3 else ""
    for tool in ("desktop-file-validate", "appstreamcli", "update-mime-database", "gio", "man", "Xvfb", "xprop"):
        if shutil.which(tool) is None:
            print(f"FAIL {sys.argv[1]}: {tool} is missing; run tools/install-deps.sh")
            return 1
    try:
        CHECKS[sys.argv[1]](prefix, version)
    except (Bad, OSError, ET.ParseError, subprocess.TimeoutExpired) as error:
        print(f"FAIL {sys.argv[1]}: {error}")
        return 1
    print(f"ok   {sys.argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
