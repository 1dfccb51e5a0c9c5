#!/usr/bin/python3
"""Regenerates sealdrop's artwork from icons/icon.svg and the banner drawings below.

Writes the application icons (PNG, ICO, ICNS), the raw window icon, the
executable's icon, the page icon and the two banner images. The outputs are
committed; run this only after changing the artwork:

    /usr/bin/python3 tools/make-art.py

Needs rsvg-convert (librsvg2-bin), python3-pil and the Noto Sans CJK fonts
(fonts-noto-cjk), all installed by tools/install-deps.sh.

The AppStream screenshots are taken from the running app instead, by
tools/make-screenshots.sh.
"""

import io
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

from PIL import Image, ImageFont

ROOT = Path(__file__).resolve().parent.parent
ICON_SVG = ROOT / "icons" / "icon.svg"
CJK_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_SC_INDEX = 2  # the Simplified Chinese face inside the collection
CJK_FAMILY = "Noto Sans CJK SC"

# Sizes stored in the multi-size ICO; Windows picks from these for lists,
# title bars, the taskbar and large icon views.
ICO_SIZES = (16, 24, 32, 48, 64, 256)
# The freedesktop hicolor theme's bitmap sizes, installed on Linux as icons/NxN.png.
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
# ICNS entry types with the pixel size of their PNG image.
ICNS_ENTRIES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"ic12", 64),  # 32 pt @2x
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic13", 256),  # 128 pt @2x
    (b"ic09", 512),
    (b"ic14", 512),  # 256 pt @2x
)


def render_svg(svg: str | Path, width: int, height: int) -> Image.Image:
    """Renders SVG source (text or a file) to an RGBA image of the given size."""
    if isinstance(svg, Path):
        data = svg.read_bytes()
    else:
        data = svg.encode("utf-8")
    out = subprocess.run(
        ["rsvg-convert", "--width", str(width), "--height", str(height), "--format", "png"],
        input=data,
        capture_output=True,
        check=True,
    ).stdout
    image = Image.open(io.BytesIO(out))
    image.load()
    if image.size != (width, height):
        raise SystemExit(f"rsvg-convert gave {image.size}, wanted {width}x{height}")
    return image.convert("RGBA")


def png_bytes(image: Image.Image, **options) -> bytes:
    buffer = io.BytesIO()
    image.save(buffer, format="PNG", optimize=True, **options)
    return buffer.getvalue()


def write(path: Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    print(f"  {path.relative_to(ROOT)} ({len(data)} bytes)")


# --- icon containers -------------------------------------------------------


def dib_bytes(image: Image.Image) -> bytes:
    """A 32-bit BMP image as stored inside an ICO: header, BGRA rows bottom-up, AND mask."""
    width, height = image.size
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rgba = image.tobytes()
    rows = []
    for y in reversed(range(height)):
        row = bytearray(rgba[y * width * 4 : (y + 1) * width * 4])
        row[0::4], row[2::4] = row[2::4], row[0::4]  # RGBA to BGRA
        rows.append(bytes(row))
    # The alpha channel decides transparency; the 1-bit mask is kept clear.
    mask_stride = ((width + 31) // 32) * 4
    return header + b"".join(rows) + bytes(mask_stride * height)


def ico_bytes(images: list[Image.Image]) -> bytes:
    """An ICO file: 256-pixel images as PNG, smaller ones as 32-bit BMP for old readers."""
    payloads = [png_bytes(im) if im.width >= 256 else dib_bytes(im) for im in images]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for image, payload in zip(images, payloads):
        side = image.width if image.width < 256 else 0  # 0 means 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(payload), offset)
        offset += len(payload)
    return directory + b"".join(payloads)


def icns_bytes(entries: list[tuple[bytes, bytes]]) -> bytes:
    """An ICNS file: 'icns', the total length, then (type, length, PNG data) entries."""
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


# --- banners ----------------------------------------------------------------


def icon_fragment(x: float, y: float, size: float, prefix: str) -> str:
    """The application icon's drawing as an SVG group placed at (x, y), size pixels wide."""
    source = ICON_SVG.read_text(encoding="utf-8")
    inner = source[source.index(">", source.index("<svg")) + 1 : source.rindex("</svg>")]
    inner = re.sub(r'id="([\w-]+)"', rf'id="{prefix}\1"', inner)
    inner = re.sub(r"url\(#([\w-]+)\)", rf"url(#{prefix}\1)", inner)
    return f'<g transform="translate({x:.2f} {y:.2f}) scale({size / 256:.5f})">{inner}</g>'


def text_width(text: str, size: float) -> float:
    return ImageFont.truetype(CJK_BOLD, 100, index=CJK_SC_INDEX).getlength(text) * size / 100


def baseline_for_centre(centre: float, size: float) -> float:
    """The baseline that puts the ideographs' ink centre on a given height."""
    font = ImageFont.truetype(CJK_BOLD, 1000, index=CJK_SC_INDEX)
    top, bottom = font.getbbox("国")[1], font.getbbox("国")[3]
    ascent = font.getmetrics()[0]
    ink_centre_below_baseline = ((top + bottom) / 2 - ascent) / 1000
    return centre - ink_centre_below_baseline * size


def banner_one() -> str:
    """1124 x 408: the app icon beside the tagline on the title area's blue gradient."""
    width, height = 1124, 408
    # Shown cover-cropped into 180 x 40, only the middle 1124 x 250 band is visible.
    centre = height / 2
    icon_size, gap, font_size = 184, 30, 78
    words = ("安全加密", "·", "守护你的文件")
    text_w = text_width("".join(words), font_size)
    left = (width - (icon_size + gap + text_w)) / 2
    text_x = left + icon_size + gap
    baseline = baseline_for_centre(centre, font_size)
    dots = "".join(
        f'<circle cx="{x}" cy="{y}" r="2.4"/>'
        for y in range(14, height, 28)
        for x in range(14 + (14 if (y // 28) % 2 else 0), width, 28)
    )
    rings = "".join(f'<circle cx="{width - 90}" cy="{centre}" r="{r}"/>' for r in (110, 180, 250, 320))
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#1e3a5f"/>
      <stop offset="1" stop-color="#0d1b2a"/>
    </linearGradient>
    <radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#e94560" stop-opacity="0.45"/>
      <stop offset="1" stop-color="#e94560" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="{width}" height="{height}" fill="url(#bg)"/>
  <g fill="#ffffff" fill-opacity="0.06">{dots}</g>
  <g fill="none" stroke="#ffffff" stroke-opacity="0.07" stroke-width="3">{rings}</g>
  <circle cx="{left + icon_size / 2:.1f}" cy="{centre}" r="{icon_size * 0.85:.1f}" fill="url(#glow)"/>
  {icon_fragment(left, centre - icon_size / 2, icon_size, "i-")}
  <text x="{text_x:.1f}" y="{baseline:.1f}" font-family="{CJK_FAMILY}" font-weight="bold" font-size="{font_size}" fill="#ffffff">{words[0]}<tspan fill="#e94560">{words[1]}</tspan><tspan fill="#dbe7f5">{words[2]}</tspan></text>
  <rect x="{text_x + 4:.1f}" y="{baseline + 24:.1f}" width="{font_size * 2.2:.1f}" height="7" rx="3.5" fill="#e94560"/>
</svg>"""


def banner_two() -> str:
    """2880 x 1046 in flat colours (it is stored with a 16-colour palette): tagline and shield."""
    width, height = 2880, 1046
    # Shown cover-cropped into 180 x 40, only the middle 2880 x 640 band is visible.
    centre = height / 2
    font_size = 186
    head, tail = "本地加密，文件", "不出设备"
    shield_w, gap = 420, 230
    text_w = text_width(head + tail, font_size)
    left = (width - (text_w + gap + shield_w)) / 2
    baseline = baseline_for_centre(centre, font_size)
    sx = left + text_w + gap  # shield's left edge
    sh = shield_w * 1.18
    sy = centre - sh / 2
    cx = sx + shield_w / 2
    # A slanted edge through the gap splits the lighter text side from the darker shield side.
    edge_mid, slant = left + text_w + gap / 2, 0.15

    def edge_x(y: float, shift: float = 0) -> str:
        return f"{edge_mid + shift + (centre - y) * slant:.1f}"

    def shield(inset: float) -> str:
        x0, x1 = sx + inset, sx + shield_w - inset
        y0, y1 = sy + inset, sy + sh - inset * 1.25
        w = x1 - x0
        return (
            f"M{cx:.1f} {y0:.1f} L{x1:.1f} {y0 + w * 0.16:.1f} V{y0 + w * 0.55:.1f} "
            f"C{x1:.1f} {y0 + w * 0.95:.1f} {cx + w * 0.25:.1f} {y1 - w * 0.12:.1f} {cx:.1f} {y1:.1f} "
            f"C{cx - w * 0.25:.1f} {y1 - w * 0.12:.1f} {x0:.1f} {y0 + w * 0.95:.1f} {x0:.1f} {y0 + w * 0.55:.1f} "
            f"V{y0 + w * 0.16:.1f} Z"
        )

    lock_w, lock_h = shield_w * 0.42, shield_w * 0.34
    lx, ly = cx - lock_w / 2, sy + sh * 0.47
    shackle_r = lock_w * 0.28
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}">
  <rect width="{width}" height="{height}" fill="#0d1b2a"/>
  <path d="M0 0 H{edge_x(0)} L{edge_x(height)} {height} H0 Z" fill="#1e3a5f"/>
  <path d="M{edge_x(0)} 0 H{edge_x(0, 22)} L{edge_x(height, 22)} {height} H{edge_x(height)} Z" fill="#e94560"/>
  <path d="M{edge_x(0, -90)} 0 H{edge_x(0, -60)} L{edge_x(height, -60)} {height} H{edge_x(height, -90)} Z" fill="#16304f"/>
  <path d="{shield(0)}" fill="#e94560"/>
  <path d="{shield(22)}" fill="#1e3a5f"/>
  <path d="M{cx - shackle_r:.1f} {ly + 4:.1f} V{ly - shackle_r * 0.55:.1f} A{shackle_r:.1f} {shackle_r:.1f} 0 0 1 {cx + shackle_r:.1f} {ly - shackle_r * 0.55:.1f} V{ly + 4:.1f}" fill="none" stroke="#ffffff" stroke-width="{lock_w * 0.13:.1f}"/>
  <rect x="{lx:.1f}" y="{ly:.1f}" width="{lock_w:.1f}" height="{lock_h:.1f}" rx="{lock_w * 0.1:.1f}" fill="#ffffff"/>
  <circle cx="{cx:.1f}" cy="{ly + lock_h * 0.42:.1f}" r="{lock_w * 0.09:.1f}" fill="#0d1b2a"/>
  <rect x="{cx - lock_w * 0.04:.1f}" y="{ly + lock_h * 0.42:.1f}" width="{lock_w * 0.08:.1f}" height="{lock_h * 0.35:.1f}" fill="#0d1b2a"/>
  <text x="{left:.1f}" y="{baseline:.1f}" font-family="{CJK_FAMILY}" font-weight="bold" font-size="{font_size}" fill="#ffffff">{head}<tspan fill="#e94560">{tail}</tspan></text>
</svg>"""


def palette_png(image: Image.Image, colours: int, bits: int) -> bytes:
    """The image quantised to a palette of at most `colours` entries, stored at `bits` per pixel."""
    quantised = image.convert("RGB").quantize(
        colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG
    )
    return png_bytes(quantised, bits=bits)


# --- main -------------------------------------------------------------------


def main() -> int:
    for tool in ("rsvg-convert",):
        if shutil.which(tool) is None:
            sys.exit(f"make-art: {tool} is missing; run tools/install-deps.sh")
    if not Path(CJK_BOLD).exists():
        sys.exit("make-art: Noto Sans CJK is missing; run tools/install-deps.sh")

    print("icons")
    sizes = sorted({*ICO_SIZES, *(size for _, size in ICNS_ENTRIES), *HICOLOR_SIZES})
    icon = {size: render_svg(ICON_SVG, size, size) for size in sizes}
    for size in HICOLOR_SIZES:
        write(ROOT / "icons" / f"{size}x{size}.png", png_bytes(icon[size]))
    write(ROOT / "icons" / "icon.ico", ico_bytes([icon[s] for s in ICO_SIZES]))
    write(ROOT / "icons" / "icon.icns", icns_bytes([(k, png_bytes(icon[s])) for k, s in ICNS_ENTRIES]))
    # Straight (not premultiplied) RGBA rows, top to bottom: what the window icon takes.
    write(ROOT / "resources" / "window_icon.rgba", icon[32].tobytes())
    write(ROOT / "resources" / "windows" / "app.ico", ico_bytes([icon[256]]))
    write(ROOT / "ui" / "public" / "icon.svg", ICON_SVG.read_bytes())

    print("banners")
    write(ROOT / "ui" / "src" / "assets" / "banner-1.png", palette_png(render_svg(banner_one(), 1124, 408), 256, 8))
    write(ROOT / "ui" / "src" / "assets" / "banner-2.png", palette_png(render_svg(banner_two(), 2880, 1046), 16, 4))
    return 0


if __name__ == "__main__":
    sys.exit(main())
