#!/usr/bin/env python3
"""Writes the program's desktop icons: the main window's 16 x 16 picture scaled up pixel for pixel.

The pixels are read from the picture the common window sets as its window icon
(softfrontpanel_lib/qx2150fp_app_pictures.cpp), so the menu entry, the task bar and the window show
one image; the sizes are those of softfrontpanel/desktop/icon-sizes, which the packaging installs.
Only the standard library is used (zlib and struct write the PNG), so the icons can be regenerated
on any machine:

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


def scaled_rgba_rows(size: int) -> list[bytes]:
    """The picture enlarged to size x size by repeating each pixel (nearest neighbour)."""
    source = len(ROWS)
    rows = []
    for y in range(size):
        row = ROWS[y * source // size]
        rows.append(b"".join(bytes(COLOURS[row[x * source // size]]) for x in range(size)))
    return rows


def png_bytes(size: int) -> bytes:
    """An 8-bit RGBA PNG of the picture at the given size."""
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    # Filter type 0 (none) before every scan line.
    raw = b"".join(b"\x00" + row for row in scaled_rgba_rows(size))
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
