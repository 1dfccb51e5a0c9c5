#!/usr/bin/python3
"""Checks the screenshots a package's AppStream metadata shows, in the unpacked package ROOT:
each is shipped, has the size the metadata gives, was made by tools/make-screenshots.sh (it
carries what the page showed), shows no temporary path and no failed row, and is in the theme
(checked on the pixels of the card too) and the language the metadata says, banners included;
both themes and both languages are shown, each screenshot in every language.

    check_screenshots.py ROOT
"""

import json
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

from PIL import Image

APP_ID = "app.sealdrop.sealdrop"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# An image without xml:lang is the untranslated one, which AppStream takes to be English.
LANGUAGE_OF = {None: "en", "zh_CN": "zh"}
ENGLISH_BANNER = re.compile(r"banner-\d+-en[-.]")
# Folders whose paths give away a test run rather than a user's files.
TEMPORARY = re.compile(r"^/(tmp|var/tmp|dev/shm|run)(/|$)|/build/|[A-Za-z0-9]{6,}\.tmp|-[A-Za-z0-9]{6}(/|$)")


def card_brightness(image: Image.Image) -> float:
    """The mean brightness (0 to 1) of the card's left margin under the title and tabs."""
    strip = image.convert("L").crop((2, 140, 12, 320))
    pixels = list(strip.getdata())
    return sum(pixels) / len(pixels) / 255


def check(root: Path) -> list[str]:
    problems = []
    share = root / "usr" / "share"
    metainfo = ET.parse(share / "metainfo" / f"{APP_ID}.metainfo.xml").getroot()
    themes = set()
    for screenshot in metainfo.iterfind("screenshots/screenshot"):
        images = screenshot.findall("image")
        tagged = sorted(str(image_node.get(XML_LANG)) for image_node in images)
        if tagged != sorted(str(tag) for tag in LANGUAGE_OF):
            problems.append(f"a screenshot has images for {tagged}, not one for each of {list(LANGUAGE_OF)}")
        for image_node in images:
            problems += check_image(share, screenshot, image_node, themes)
    if themes != {"light", "dark"}:
        problems.append(f"the screenshots show the themes {sorted(themes)}, not both")
    return problems


def check_image(share: Path, screenshot: ET.Element, image_node: ET.Element, themes: set) -> list[str]:
    url = image_node.text.strip()
    name = url.rsplit("/", 1)[1]
    path = share / "sealdrop" / "screenshots" / name
    if not path.is_file():
        return [f"{name}: not in the package"]
    problems = []
    wanted_theme = "dark" if screenshot.get("environment", "").endswith(":dark") else "light"
    wanted_language = LANGUAGE_OF.get(image_node.get(XML_LANG))
    image = Image.open(path)
    declared = (int(image_node.get("width", 0)), int(image_node.get("height", 0)))
    if image.size != declared:
        problems.append(f"{name}: {image.size[0]} x {image.size[1]}, the metadata says {declared}")
    page_text = image.info.get("sealdrop:page")
    if page_text is None:
        return problems + [f"{name}: not made by tools/make-screenshots.sh (no sealdrop:page chunk)"]
    page = json.loads(page_text)
    themes.add(page["theme"])
    if page["theme"] != wanted_theme:
        problems.append(f"{name}: shows the {page['theme']} theme, the metadata says {wanted_theme}")
    if page.get("language") != wanted_language:
        problems.append(f"{name}: shows the page in {page.get('language')}, the metadata says {wanted_language}")
    # The banners' words are in the pictures: the English ones are banner-N-en (then the build's hash).
    banners = page.get("banners") or [""]
    foreign = [banner for banner in banners if bool(ENGLISH_BANNER.match(banner)) != (wanted_language == "en")]
    if foreign:
        problems.append(f"{name}: shows the banners {foreign} with the page in {wanted_language}")
    if TEMPORARY.search(page["folder"]) or not page["folder"].startswith("/home/"):
        problems.append(f"{name}: shows the folder {page['folder']!r}")
    failed = [row["text"] for row in page["rows"] if not row["success"]]
    if failed:
        problems.append(f"{name}: shows failed rows {failed}")
    brightness = card_brightness(image)
    if (brightness < 0.8) if wanted_theme == "light" else (brightness > 0.35):
        problems.append(f"{name}: the card's brightness {brightness:.2f} is not the {wanted_theme} theme's")
    return problems


def main() -> int:
    problems = check(Path(sys.argv[1]))
    for problem in problems:
        print(f"FAIL: screenshot {problem}")
    if not problems:
        print("screenshots: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
