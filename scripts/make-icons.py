#!/usr/bin/env python3
"""Writes the program's desktop icons: the main window's 16 x 16 picture scaled up pixel for pixel.

The rows below are the same picture that the common window sets as its window icon, so the menu
entry, the task bar and the window show one image. Only the standard library is used (zlib and
struct write the PNG), so the icons can be regenerated on any machine:

    python3 scripts/make-icons.py [output folder]   (default: softfrontpanel/desktop/icons)

Each size N is written to <folder>/hicolor/NxN/apps/qx4716fp.png, the layout of the hicolor theme.
"""

import pathlib
import struct
import sys
import zlib

ICON_NAME = "qx4716fp"
SIZES = (16, 32, 48, 64, 128, 256)

# One character per pixel; "." is transparent.
COLOURS = {
    "c": (0xFF, 0xFF, 0xFF, 0xFF),
    "b": (0x00, 0x00, 0xFF, 0xFF),
    "#": (0x80, 0x80, 0x80, 0xFF),
    "a": (0xFF, 0x00, 0x00, 0xFF),
    ".": (0x00, 0x00, 0x00, 0x00),
}

ROWS = (
    "########....aaa.",
    "#########..aaaaa",
    "##########.aaaaa",
    "#########..aaaaa",
    "########....aaa.",
    "................",
    ".bbb....########",
    "bbbbb..#########",
    "bbbbb.##########",
    "bbbbb..#########",
    ".bbb....########",
    "................",
    "c..cc.cc.c.cc.cc",
    "cc.cc.c..c.cc.c.",
    "cc.cc..c.c.c..c.",
    "cc.cc.cc.c.cc.cc",
)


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
    root = pathlib.Path(__file__).resolve().parent.parent
    folder = (pathlib.Path(sys.argv[1]) if len(sys.argv) > 1
              else root / "softfrontpanel" / "desktop" / "icons")
    for size in SIZES:
        target = folder / "hicolor" / f"{size}x{size}" / "apps" / f"{ICON_NAME}.png"
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(png_bytes(size))
        print(f"make-icons: wrote {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
