#!/usr/bin/python3
"""Makes the English banners (ui/src/assets/banner-*-en.png) from the Chinese ones: the
Chinese words are painted out with the banner's own background and the English words are
set in their place, in the same colours. The outputs are committed; run this after changing
a banner:

    tools/make-english-banners.py

Needs python3-pil and the Noto Sans CJK fonts (fonts-noto-cjk), whose Latin letters match
the Chinese ones' weight.
"""

import math
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

ASSETS = Path(__file__).resolve().parent.parent / "ui" / "src" / "assets"
FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
WHITE, PALE, RED = (255, 255, 255), (219, 231, 245), (233, 69, 96)


def font(size: int) -> ImageFont.FreeTypeFont:
    return ImageFont.truetype(FONT, size, index=0)


def fitting_font(text: str, width: int, largest: int) -> ImageFont.FreeTypeFont:
    size = largest
    while font(size).getlength(text) > width:
        size -= 2
    return font(size)


def floor_of(pixels, x: int, y: int, reach: int = 4) -> tuple:
    """The background under (x, y): the darkest pixel nearby, as the dots and rings are lighter."""
    return min((pixels[x + dx, y] for dx in range(-reach, reach + 1)), key=sum)


def repaint_first(image: Image.Image) -> None:
    """banner-1: a dark gradient with a grid of dots and four rings about (1035, 203.5)."""
    pixels = image.load()
    x0, x1, y0, y1 = 236, 1116, 128, 300
    centre, radii = (1035, 203.5), (321.7, 251.7, 181.9, 111.8)
    ring_colour = (17, 15, 12)  # what a ring adds to the background at its middle
    original = image.copy().load()

    def near_ring(x: int, y: int) -> bool:
        d = math.hypot(x - centre[0], y - centre[1])
        return any(abs(d - r) < 3.5 for r in radii)

    for x in range(x0, x1):
        top, bottom = floor_of(original, x, y0 - 1), floor_of(original, x, y1)
        for y in range(y0, y1):
            share = (y - y0 + 1) / (y1 - y0 + 1)
            base = [t * (1 - share) + b * share for t, b in zip(top, bottom)]
            # The dot grid repeats every 56 rows: take the dots from the clean band above.
            sy = y - 56 * math.ceil((y - y0 + 5) / 56)
            if not near_ring(x, sy):
                source, under = original[x, sy], floor_of(original, x, sy, 3)
                base = [b + s - u for b, s, u in zip(base, source, under)]
            d = math.hypot(x - centre[0], y - centre[1])
            cover = max(max(0.0, min(1.0, 1.6 - abs(d - r))) for r in radii)
            pixels[x, y] = tuple(round(min(255, b + cover * c)) for b, c in zip(base, ring_colour))

    draw = ImageDraw.Draw(image)
    first, second = "Secure encryption", "Guards your files"
    big = fitting_font(first, x1 - 250, 76)
    draw.text((243, 132), first, font=big, fill=WHITE)
    small = font(round(big.size * 0.8))
    draw.ellipse((246, 236, 264, 254), fill=RED)
    draw.text((280, 212), second, font=small, fill=PALE)


def repaint_second(image: Image.Image) -> None:
    """banner-2: a flat field up to a slanted stripe, whose left edge runs from (2196, 300)
    down to the left by 0.1467 of a pixel a row."""
    draw = ImageDraw.Draw(image)
    edge = lambda y: 2196 - (y - 300) * 0.1467 - 3  # noqa: E731
    draw.polygon([(60, 380), (edge(380), 380), (edge(680), 680), (60, 680)], fill=(30, 58, 95))
    first, second = "Encrypted locally,", "never uploaded"
    big = fitting_font(first + " " + second, 1960, 210)
    if big.size < 150:  # too small on one line: two lines instead
        big = fitting_font(second if len(second) > len(first) else first, 1960, 190)
        draw.text((92, 250), first, font=big, fill=WHITE)
        draw.text((92, 250 + round(big.size * 1.25)), second, font=big, fill=RED)
    else:
        draw.text((92, 400), first + " ", font=big, fill=WHITE)
        draw.text((92 + big.getlength(first + " "), 400), second, font=big, fill=RED)


def main() -> None:
    # The gradient of the first keeps all its colours; the flat second fits a palette.
    for name, repaint, palette in (("banner-1", repaint_first, False), ("banner-2", repaint_second, True)):
        image = Image.open(ASSETS / f"{name}.png").convert("RGB")
        repaint(image)
        if palette:
            image = image.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
        image.save(ASSETS / f"{name}-en.png", optimize=True)
        print(ASSETS / f"{name}-en.png")


if __name__ == "__main__":
    main()
