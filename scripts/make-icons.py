#!/usr/bin/env python3
"""Writes the program's desktop icons: the main window's 16 x 16 picture, and the same design drawn
anew at every larger size.

The rows of the 16 x 16 icon are read from the picture the common window sets as its window icon
(softfrontpanel_lib/qx2150fp_app_pictures.cpp); the 16 x 16 icon is exactly that. Every larger size
of softfrontpanel/desktop/icon-sizes is drawn from the shapes the rows are made of (two grey bars,
the red and the blue lamp, the model number in segment digits on a dark plate), each pixel sampled
8 x 8 times so that edges are smooth, instead of enlarging the 16 pixels into blocks. The menu
entry, the task bar and the window thus show one design. Only the standard library is used (zlib
and struct write the PNG), so the icons can be regenerated on any machine:

    python3 scripts/make-icons.py [output folder]   (default: softfrontpanel/desktop/icons)

Each size N is written to <folder>/hicolor/NxN/apps/qx4716fp.png, the layout of the hicolor theme.
"""

import pathlib
import re
import struct
import sys
import zlib

ICON_NAME = "qx4716fp"
ROOT = pathlib.Path(__file__).resolve().parent.parent
SIZES = tuple(int(size) for size in
              (ROOT / "softfrontpanel" / "desktop" / "icon-sizes").read_text().split())


def window_icon(source: pathlib.Path) -> tuple[dict, tuple]:
    """The colours and pixel rows of windowIconXpm, the XPM picture in the window's C++ source.

    One character per pixel; the colour "None" is transparent."""
    text = source.read_text()
    start = text.index("windowIconXpm[] = {")
    lines = re.findall(r'"([^"]*)"', text[start:text.index("};", start)])
    _, height, colour_count, _ = (int(field) for field in lines[0].split())
    colours = {}
    for line in lines[1:1 + colour_count]:
        value = line[1:].split()[-1]
        colours[line[0]] = ((0, 0, 0, 0) if value == "None"
                            else tuple(bytes.fromhex(value[1:])) + (0xFF,))
    return colours, tuple(lines[1 + colour_count:1 + colour_count + height])


COLOURS, ROWS = window_icon(ROOT / "softfrontpanel_lib" / "qx2150fp_app_pictures.cpp")


def png_chunk(kind: bytes, data: bytes) -> bytes:
    """One PNG chunk: length, type, data and the CRC over type and data."""
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def window_icon_rows() -> list[bytes]:
    """The 16 x 16 window icon, pixel for pixel."""
    return [b"".join(bytes(COLOURS[c]) for c in row) for row in ROWS]


# ---- The design as shapes, in the window icon's units (0 to 16 across and down) ----

GREY = (0x80, 0x80, 0x80)
GREY_LIGHT = (0xA8, 0xA8, 0xA8)
RED = (0xFF, 0x00, 0x00)
RED_LIGHT = (0xFF, 0x90, 0x90)
BLUE = (0x00, 0x00, 0xFF)
BLUE_LIGHT = (0x80, 0x80, 0xFF)
PLATE = (0x30, 0x30, 0x30)
WHITE = (0xFF, 0xFF, 0xFF)


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def bar(x0, x1, cy, r, round_right):
    """A bar of height 2r from x0 to x1 with one round end (a half disc beyond x1 or before x0)."""
    def inside(x, y):
        if abs(y - cy) > r:
            return False
        if x0 <= x <= x1:
            return True
        end = x1 if round_right else x0
        return (x - end) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def shifted(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


# Segments of a digit in a cell 1 wide and 2 high: a top, b upper right, c lower right, d bottom,
# e lower left, f upper left, g middle.
SEGMENTS = {"4": "bcfg", "7": "abc", "1": "bc", "6": "acdefg"}


def segment_digit(digit, left, top, width, height, thickness):
    t = thickness
    boxes = {
        "a": (left + t, top, left + width - t, top + t),
        "g": (left + t, top + (height - t) / 2, left + width - t, top + (height + t) / 2),
        "d": (left + t, top + height - t, left + width - t, top + height),
        "f": (left, top + t / 2, left + t, top + height / 2),
        "b": (left + width - t, top + t / 2, left + width, top + height / 2),
        "e": (left, top + height / 2, left + t, top + height - t / 2),
        "c": (left + width - t, top + height / 2, left + width, top + height - t / 2),
    }
    parts = [rounded_rect(*boxes[s], t / 2) for s in SEGMENTS[digit]]
    return lambda x, y: any(part(x, y) for part in parts)


def design(size: int):
    """The shapes from the back to the front, each with its colour."""
    # Thin features stay at least a pixel wide at every size.
    px = 16 / size
    shapes = [
        (bar(0, 8, 2.5, 2.5, True), GREY),
        (shifted(bar(0, 7.6, 1.6, 0.7, True), 0.3, 0), GREY_LIGHT),
        (bar(8, 16, 8.5, 2.5, False), GREY),
        (shifted(bar(8.4, 16, 7.6, 0.7, False), 0, 0), GREY_LIGHT),
        (disc(13.5, 2.5, 2.5), RED),
        (disc(12.9, 1.9, 0.8), RED_LIGHT),
        (disc(2.5, 8.5, 2.5), BLUE),
        (disc(1.9, 7.9, 0.8), BLUE_LIGHT),
        (rounded_rect(0, 11.6, 16, 16, 0.8), PLATE),
    ]
    thickness = max(0.45, 1.2 * px)
    for i, digit in enumerate("4716"):
        shapes.append((segment_digit(digit, 1.2 + i * 3.6, 12.3, 2.4, 3.0, thickness), WHITE))
    return shapes


def drawn_rgba_rows(size: int, samples: int = 8) -> list[bytes]:
    """The design drawn at size x size: each pixel is the mean of samples x samples points."""
    shapes = design(size)
    scale = 16 / size
    offsets = [(i + 0.5) / samples for i in range(samples)]
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for oy in offsets:
                y = (py + oy) * scale
                for ox in offsets:
                    x = (px + ox) * scale
                    for inside, colour in reversed(shapes):
                        if inside(x, y):
                            r += colour[0]
                            g += colour[1]
                            b += colour[2]
                            a += 1
                            break
            n = samples * samples
            if a == 0:
                row += bytes((0, 0, 0, 0))
            else:
                # Colour averaged over the covered samples; coverage is the opacity.
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(bytes(row))
    return rows


def rgba_rows(size: int) -> list[bytes]:
    return window_icon_rows() if size == len(ROWS) else drawn_rgba_rows(size)


def png_bytes(size: int) -> bytes:
    """An 8-bit RGBA PNG of the picture at the given size."""
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    # Filter type 0 (none) before every scan line.
    raw = b"".join(b"\x00" + row for row in rgba_rows(size))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def main() -> int:
    if len(ROWS) != 16 or any(len(row) != 16 for row in ROWS):
        raise SystemExit("the window icon must be 16 x 16 pixels")
    folder = (pathlib.Path(sys.argv[1]) if len(sys.argv) > 1
              else ROOT / "softfrontpanel" / "desktop" / "icons")
    for size in SIZES:
        target = folder / "hicolor" / f"{size}x{size}" / "apps" / f"{ICON_NAME}.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(png_bytes(size))
        print(f"make-icons: wrote {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
