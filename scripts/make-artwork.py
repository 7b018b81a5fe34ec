#!/usr/bin/env python3
"""Draws the panel's compiled-in pictures and the splash test pictures, with the standard library
only: a small anti-aliased rasteriser over signed distances, a stroke font, and PNG/BMP writers.

Run from anywhere: python3 scripts/make-artwork.py. The output is reproducible (no time stamps, no
randomness; the PNG data depend only on zlib's level-9 output), so a rerun leaves the committed
files unchanged.
"""

import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LIB_RES = os.path.join(ROOT, "softfrontpanel_lib", "resources")
PANEL_RES = os.path.join(ROOT, "softfrontpanel", "resources")
TEST_PICS = os.path.join(ROOT, "tests", "softfrontpanel_lib", "splash_pictures")

NAVY = (26, 44, 94)  # the logo bar's title colour, so the logos continue the bar
NAVY_DARK = (16, 28, 62)
ACCENT = (242, 145, 40)
SKY = (120, 170, 225)
WHITE = (255, 255, 255)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---- Canvas ---------------------------------------------------------------------------------


class Canvas:
    """Straight-alpha RGBA pixels as floats (colour 0..255, alpha 0..1)."""

    def __init__(self, width, height, colour=(0, 0, 0), alpha=1.0):
        self.w, self.h = width, height
        self.px = [[colour[0], colour[1], colour[2], alpha] for _ in range(width * height)]

    def blend(self, x, y, colour, a):
        if a <= 0.0:
            return
        p = self.px[y * self.w + x]
        da = p[3]
        oa = a + da * (1.0 - a)
        if oa <= 0.0:
            return
        for i in range(3):
            p[i] = (colour[i] * a + p[i] * da * (1.0 - a)) / oa
        p[3] = oa

    def erase(self, x, y, a):
        """Removes coverage `a` of the pixel (cuts a hole)."""
        p = self.px[y * self.w + x]
        p[3] *= 1.0 - a

    def fill(self, colour_at, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                c = colour_at(x + 0.5, y + 0.5)
                self.blend(x, y, c[:3], c[3] if len(c) > 3 else 1.0)

    def shape(self, sdf, box, colour, alpha=1.0, soft=0.5):
        """Paints where the signed distance is negative, with `soft` pixels of edge blur.
        `colour` is a triple or a function of the pixel centre."""
        x0, y0, x1, y1 = (int(math.floor(box[0] - soft - 1)), int(math.floor(box[1] - soft - 1)),
                          int(math.ceil(box[2] + soft + 1)), int(math.ceil(box[3] + soft + 1)))
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                cx, cy = x + 0.5, y + 0.5
                cover = clamp((soft - sdf(cx, cy)) / (2.0 * soft))
                if cover > 0.0:
                    c = colour(cx, cy) if callable(colour) else colour
                    self.blend(x, y, c, alpha * cover)

    def cut(self, sdf, box):
        for y in range(max(0, int(box[1]) - 2), min(self.h, int(box[3]) + 3)):
            for x in range(max(0, int(box[0]) - 2), min(self.w, int(box[2]) + 3)):
                self.erase(x, y, clamp(0.5 - sdf(x + 0.5, y + 0.5)))

    def rgb_rows(self):
        return [bytes(int(round(clamp(c, 0, 255))) for p in self.px[y * self.w:(y + 1) * self.w]
                      for c in p[:3]) for y in range(self.h)]

    def rgba_rows(self):
        rows = []
        for y in range(self.h):
            row = bytearray()
            for p in self.px[y * self.w:(y + 1) * self.w]:
                a = int(round(clamp(p[3]) * 255))
                row += bytes(int(round(clamp(c, 0, 255))) if a else 0 for c in p[:3])
                row.append(a)
            rows.append(bytes(row))
        return rows


# ---- Signed distances -----------------------------------------------------------------------


def box_sdf(x0, y0, x1, y1, r=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r

    return sdf, (x0, y0, x1, y1)


def circle_sdf(cx, cy, r):
    return (lambda x, y: math.hypot(x - cx, y - cy) - r), (cx - r, cy - r, cx + r, cy + r)


def ring_sdf(cx, cy, r, width):
    return (lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2), (
        cx - r - width, cy - r - width, cx + r + width, cy + r + width)


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else clamp(((x - ax) * dx + (y - ay) * dy) / length2)
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def strokes_sdf(segments, width):
    """Union of round-capped strokes of the given width."""
    half = width / 2
    xs = [v for s in segments for v in (s[0], s[2])]
    ys = [v for s in segments for v in (s[1], s[3])]

    def sdf(x, y):
        return min(segment_distance(x, y, *s) for s in segments) - half

    return sdf, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)


def polyline(points):
    return [(points[i][0], points[i][1], points[i + 1][0], points[i + 1][1])
            for i in range(len(points) - 1)]


def arc(cx, cy, rx, ry, start_deg, end_deg, steps=10):
    return [(cx + rx * math.cos(math.radians(a)), cy + ry * math.sin(math.radians(a)))
            for a in (start_deg + (end_deg - start_deg) * i / steps for i in range(steps + 1))]


# ---- Stroke font ----------------------------------------------------------------------------
# Glyphs on a grid 4 wide and 6 high, y downwards; each is a list of polylines.

GLYPHS = {
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "I": [[(2, 0), (2, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "Q": [arc(2, 3, 2, 3, 0, 360, 24), [(2.6, 4.4), (4.2, 6.2)]],
    "R": [[(0, 6), (0, 0), (2.4, 0)] + arc(2.4, 1.5, 1.6, 1.5, -90, 90, 8) + [(0, 3)],
          [(2.2, 3), (4, 6)]],
    "U": [[(0, 0), (0, 4)] + arc(2, 4, 2, 2, 180, 0, 12)[1:] + [(4, 0)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "X": [[(0, 0), (4, 6)], [(4, 0), (0, 6)]],
    "1": [[(1, 1), (2, 0), (2, 6)], [(1, 6), (3, 6)]],
    "4": [[(3, 6), (3, 0), (0, 4.2), (4, 4.2)]],
    "6": [[(3.6, 0.3), (2.2, 0), (0.6, 1.2), (0, 4.2)] + arc(2, 4.2, 2, 1.8, 180, 540, 24)],
    "7": [[(0, 0), (4, 0), (1.5, 6)]],
}
NARROW = {"I": 2.0}


def text_segments(text, x, y, height, spacing=1.5):
    """Segments of `text` with its top-left corner at (x, y), `height` pixels high."""
    unit = height / 6.0
    segments = []
    for ch in text:
        width = NARROW.get(ch, 4.0)
        shift = (width - 4.0) / 2 if ch in NARROW else 0.0
        for line in GLYPHS.get(ch, []):
            pts = [(x + (px + shift) * unit, y + py * unit) for px, py in line]
            segments += polyline(pts)
        x += (width + spacing) * unit
    return segments


def text_width(text, height, spacing=1.5):
    unit = height / 6.0
    return sum((NARROW.get(ch, 4.0) + spacing) * unit for ch in text) - spacing * unit


def draw_text(canvas, text, cx, y, height, weight, colour, spacing=1.5):
    """Draws `text` centred on x = cx with its top at y."""
    x = cx - text_width(text, height, spacing) / 2
    sdf, box = strokes_sdf(text_segments(text, x, y, height, spacing), weight)
    canvas.shape(sdf, box, colour)


# ---- Motifs ---------------------------------------------------------------------------------


def maker_emblem(canvas, cx, cy, r):
    """The maker's mark: a ring crossed by one period of a square pulse, with a tail like a Q."""
    w = r * 0.22
    sdf, box = ring_sdf(cx, cy, r, w)
    canvas.shape(sdf, box, WHITE)
    pulse = [(cx - r * 0.62, cy + r * 0.3), (cx - r * 0.25, cy + r * 0.3), (cx - r * 0.25, cy - r * 0.35),
             (cx + r * 0.25, cy - r * 0.35), (cx + r * 0.25, cy + r * 0.3), (cx + r * 0.62, cy + r * 0.3)]
    sdf, box = strokes_sdf(polyline(pulse), w * 0.7)
    canvas.shape(sdf, box, SKY)
    sdf, box = strokes_sdf([(cx + r * 0.55, cy + r * 0.55, cx + r * 1.05, cy + r * 1.05)], w)
    canvas.shape(sdf, box, ACCENT)


def pulse_train(canvas, x, y0, y1, amplitude, period, width, colour, alpha=1.0):
    """A vertical square wave running from y0 to y1 around x."""
    pts, y, high = [], y0, False
    while y < y1:
        xx = x + (amplitude if high else -amplitude)
        pts += [(xx, y), (xx, min(y + period / 2, y1))]
        y += period / 2
        high = not high
    sdf, box = strokes_sdf(polyline(pts), width)
    canvas.shape(sdf, box, colour, alpha)


# ---- Pictures -------------------------------------------------------------------------------


def splash_background():
    """520 x 400: heading band, decorative left strip, plain card area, lighter text area."""
    c = Canvas(520, 400)
    c.fill(lambda x, y: mix((222, 230, 240), (205, 216, 230), y / 236), (67, 38, 520, 236))
    c.fill(lambda x, y: (247, 249, 252), (67, 236, 520, 400))
    c.fill(lambda x, y: mix(NAVY, NAVY_DARK, x / 520), (0, 0, 520, 38))
    c.fill(lambda x, y: ACCENT, (0, 34, 520, 38))
    c.fill(lambda x, y: mix(NAVY, NAVY_DARK, y / 400), (0, 38, 67, 400))
    for i, x in enumerate((14, 33, 52)):
        pulse_train(c, x, 50 + 9 * i, 392, 4, 26 + 8 * i, 1.6, SKY, 0.55)
    for y in range(60, 400, 20):
        c.fill(lambda x, yy: (255, 255, 255, 0.25), (60, y, 67, y + 1))
    c.fill(lambda x, y: (180, 195, 215), (67, 236, 520, 237))
    maker_emblem(c, 496, 17, 9)
    draw_text(c, "QUARNEL", 438, 11, 12, 2.0, WHITE)
    return c


def card_picture():
    """452 x 194 with alpha: the counter card seen from above, front panel on the left."""
    c = Canvas(452, 194, (0, 0, 0), 0.0)
    # Soft shadow under the board.
    sdf, box = box_sdf(40, 12, 446, 190, 6)
    c.shape(sdf, box, (0, 0, 0), 0.35, soft=4.0)
    # Board with gold edge fingers on the far side.
    sdf, box = box_sdf(36, 6, 442, 184, 5)
    c.shape(sdf, box, lambda x, y: mix((30, 110, 62), (18, 82, 44), y / 190))
    for i in range(18):
        y = 20 + i * 8.5
        sdf, box = box_sdf(436, y, 446, y + 5.5, 1)
        c.shape(sdf, box, (214, 170, 60))
    # Traces from the eight inputs to the input stage, then to the FPGA.
    inputs = [14 + i * 21.5 + 10 for i in range(8)]
    trace = (70, 150, 90)
    for i, y in enumerate(inputs):
        jog = 150 - 8 * (i - 3.5)
        pts = [(36, y), (70, y), (88, y + (97 - y) * 0.15), (118, y + (97 - y) * 0.3)]
        sdf, box = strokes_sdf(polyline(pts), 2.0)
        c.shape(sdf, box, trace)
        sdf, box = strokes_sdf(polyline([(150, 30 + i * 18.5), (jog + 40, 30 + i * 18.5),
                                         (236, 60 + i * 10)]), 1.6)
        c.shape(sdf, box, trace)
    for i in range(10):
        y = 40 + i * 11
        sdf, box = strokes_sdf(polyline([(308, y), (350, y), (365, y - 12), (400, y - 12)]), 1.6)
        c.shape(sdf, box, trace)
    # Input stage: four dual comparators with their pins.
    for i in range(4):
        y = 22 + i * 40
        for p in range(4):
            for side in (112, 142):
                sdf, box = box_sdf(side, y + 4 + p * 7, side + 6, y + 7 + p * 7)
                c.shape(sdf, box, (200, 200, 205))
        sdf, box = box_sdf(116, y, 144, y + 32, 1.5)
        c.shape(sdf, box, (38, 38, 42))
        sdf, box = circle_sdf(121, y + 5, 1.6)
        c.shape(sdf, box, (110, 110, 115))
    # FPGA with its pin field.
    for k in range(14):
        for side in ((230, 52 + k * 7, 236, 55 + k * 7), (306, 52 + k * 7, 312, 55 + k * 7),
                     (238 + k * 5, 44, 241 + k * 5, 50), (238 + k * 5, 148, 241 + k * 5, 154)):
            sdf, box = box_sdf(*side)
            c.shape(sdf, box, (200, 200, 205))
    sdf, box = box_sdf(234, 48, 308, 150, 3)
    c.shape(sdf, box, lambda x, y: mix((58, 60, 66), (34, 35, 40), (y - 48) / 102))
    sdf, box = circle_sdf(244, 58, 3)
    c.shape(sdf, box, (96, 98, 106))
    draw_text(c, "4716", 271, 92, 12, 1.6, (170, 172, 180))
    # Memory, clock oscillator and regulators.
    for x in (330, 374):
        sdf, box = box_sdf(x, 118, x + 34, 166, 1.5)
        c.shape(sdf, box, (38, 38, 42))
    sdf, box = box_sdf(188, 150, 216, 172, 3)
    c.shape(sdf, box, lambda x, y: mix((225, 228, 232), (160, 164, 170), (y - 150) / 22))
    for i in range(3):
        sdf, box = box_sdf(340 + i * 24, 22, 356 + i * 24, 36, 1)
        c.shape(sdf, box, (30, 30, 34))
        sdf, box = box_sdf(343 + i * 24, 36, 353 + i * 24, 40)
        c.shape(sdf, box, (200, 200, 205))
    # Small passives.
    for i in range(12):
        x, y = 160 + (i % 6) * 10, 10 + (i // 6) * 150
        sdf, box = box_sdf(x, y, x + 5, y + 9, 0.5)
        c.shape(sdf, box, (190, 150, 100) if i % 2 else (60, 60, 64))
    for i in range(8):
        sdf, box = box_sdf(408, 58 + i * 12, 420, 64 + i * 12, 0.5)
        c.shape(sdf, box, (190, 150, 100))
    # Silkscreen.
    draw_text(c, "QUARNEL", 200, 176, 6, 1.0, (235, 240, 235))
    # Mounting holes, drilled through (transparent in the middle).
    for hx, hy in ((52, 18), (52, 172), (424, 18), (424, 172)):
        sdf, box = circle_sdf(hx, hy, 6)
        c.shape(sdf, box, (214, 170, 60))
        sdf, box = circle_sdf(hx, hy, 3.2)
        c.cut(sdf, box)
    # Front panel with the eight input connectors and its two screws.
    sdf, box = box_sdf(2, 0, 36, 194, 2)
    c.shape(sdf, box, lambda x, y: mix((212, 216, 222), (150, 156, 164), abs(x - 14) / 22))
    for i, y in enumerate(inputs):
        sdf, box = circle_sdf(19, y, 8)
        c.shape(sdf, box, lambda x, yy: mix((235, 236, 238), (130, 134, 140), (yy - y + 8) / 16))
        sdf, box = circle_sdf(19, y, 4.5)
        c.shape(sdf, box, (40, 42, 46))
        sdf, box = circle_sdf(19, y, 1.4)
        c.shape(sdf, box, (214, 170, 60))
    for y in (5, 189):
        sdf, box = circle_sdf(19, y, 3.2)
        c.shape(sdf, box, (120, 124, 130))
        sdf, box = strokes_sdf([(16.5, y, 21.5, y)], 1.0)
        c.shape(sdf, box, (60, 62, 66))
    return c


def about_banner():
    """110 x 345: a side banner; the dialog shows its bottom rows, so the logo sits low."""
    c = Canvas(110, 345)
    c.fill(lambda x, y: mix((58, 92, 160), NAVY_DARK, y / 345))
    for i, x in enumerate((22, 55, 88)):
        pulse_train(c, x, 10 + 12 * i, 230, 5, 30 + 10 * i, 1.8, SKY, 0.45)
    c.fill(lambda x, y: ACCENT, (0, 240, 110, 243))
    maker_emblem(c, 55, 283, 22)
    draw_text(c, "QUARNEL", 55, 320, 11, 2.0, WHITE)
    return c


def logo_canvas(width):
    return Canvas(width, 84, NAVY)


def maker_logo():
    c = logo_canvas(86)
    maker_emblem(c, 43, 32, 20)
    draw_text(c, "QUARNEL", 43, 64, 9, 1.7, WHITE)
    return c


def vxi_mark():
    """A generic bus-module mark: bold letters over a row of card slots."""
    c = logo_canvas(146)
    draw_text(c, "VXI", 73, 12, 36, 7.0, WHITE, spacing=2.0)
    for i in range(8):
        x = 25 + i * 12.5
        sdf, box = box_sdf(x, 58, x + 8, 72, 1.5)
        c.shape(sdf, box, SKY if i != 3 else ACCENT)
    return c


def lxi_mark():
    """A generic LAN-instrument mark: bold letters above three linked network nodes."""
    c = logo_canvas(121)
    draw_text(c, "LXI", 60.5, 10, 36, 7.0, WHITE, spacing=2.0)
    nodes = [(30, 66), (60.5, 60), (91, 66)]
    sdf, box = strokes_sdf(polyline(nodes), 2.0)
    c.shape(sdf, box, SKY)
    for i, (x, y) in enumerate(nodes):
        sdf, box = circle_sdf(x, y, 5)
        c.shape(sdf, box, ACCENT if i == 1 else SKY)
    return c


# ---- Writers --------------------------------------------------------------------------------


def write_png(path, width, height, rows, alpha):
    """8-bit RGB or RGBA, Sub filter on every row, no ancillary chunks."""
    bpp = 4 if alpha else 3
    raw = bytearray()
    for row in rows:
        raw.append(1)
        raw += bytes(row[i] if i < bpp else (row[i] - row[i - bpp]) & 0xFF for i in range(len(row)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def bmp_headers(width, height, bits, image_size, compression=0, colours=0):
    palette = colours * 4
    offset = 14 + 40 + palette
    return (b"BM" + struct.pack("<IHHI", offset + image_size, 0, 0, offset) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, image_size, 2835,
                        2835, colours, 0))


def write_bmp24(path, width, height, rows):
    """24-bit uncompressed, bottom-up, rows padded to four bytes."""
    pad = (4 - width * 3 % 4) % 4
    data = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 3):
            data += bytes((row[i + 2], row[i + 1], row[i]))
        data += b"\0" * pad
    with open(path, "wb") as f:
        f.write(bmp_headers(width, height, 24, len(data)) + bytes(data))


def write_bmp_rle8(path, width, height, index_rows, palette):
    """8-bit run-length encoded BMP: small files for large flat test pictures."""
    data = bytearray()
    for row in reversed(index_rows):
        i = 0
        while i < width:
            run = 1
            while i + run < width and run < 255 and row[i + run] == row[i]:
                run += 1
            data += bytes((run, row[i]))
            i += run
        data += b"\0\0"
    data += b"\0\1"
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    with open(path, "wb") as f:
        f.write(bmp_headers(width, height, 8, len(data), compression=1, colours=len(palette)) +
                pal + bytes(data))


# ---- Test pictures --------------------------------------------------------------------------
# Flat colours whose position proves where and how the splash drew them.


def test_card(width):
    """Left upper quarter opaque red, right upper transparent, lower half half-transparent blue;
    opaque green 2 x 2 in the top-left corner and opaque yellow in the bottom-right pixel."""
    rows = []
    for y in range(194):
        row = bytearray()
        for x in range(width):
            if x < 2 and y < 2:
                row += bytes((0, 255, 0, 255))
            elif x == width - 1 and y == 193:
                row += bytes((255, 255, 0, 255))
            elif y < 97:
                row += bytes((255, 0, 0, 255)) if x < width // 2 else bytes((0, 0, 0, 0))
            else:
                row += bytes((0, 0, 255, 128))
        rows.append(bytes(row))
    return rows


def test_full_splash():
    """520 x 400 magenta with the card area (67, 38, 453, 199) blue, green 4 x 4 in its corners."""
    rows = []
    for y in range(400):
        row = []
        for x in range(520):
            inside = 67 <= x < 520 and 38 <= y < 237
            corner = inside and (x < 71 and y < 42 or x >= 516 and y >= 233)
            row.append(2 if corner else 1 if inside else 0)
        rows.append(row)
    return rows


def main():
    for folder in (LIB_RES, PANEL_RES, TEST_PICS):
        os.makedirs(folder, exist_ok=True)
    pictures = [
        (LIB_RES, "fp_splash.png", splash_background, "png"),
        (LIB_RES, "about.png", about_banner, "png"),
        (LIB_RES, "quarnel-logo.bmp", maker_logo, "bmp"),
        (LIB_RES, "vxi-logo.bmp", vxi_mark, "bmp"),
        (LIB_RES, "lxi-logo.bmp", lxi_mark, "bmp"),
        (PANEL_RES, "qx4716fp_splash.png", card_picture, "pnga"),
    ]
    for folder, name, draw, kind in pictures:
        c = draw()
        path = os.path.join(folder, name)
        if kind == "bmp":
            write_bmp24(path, c.w, c.h, c.rgb_rows())
        else:
            write_png(path, c.w, c.h, c.rgba_rows() if kind == "pnga" else c.rgb_rows(),
                      kind == "pnga")
        print("wrote", os.path.relpath(path, ROOT), "%dx%d" % (c.w, c.h))

    write_png(os.path.join(TEST_PICS, "card.png"), 452, 194, test_card(452), True)
    write_png(os.path.join(TEST_PICS, "card-narrow.png"), 451, 194, test_card(451), True)
    write_bmp24(os.path.join(TEST_PICS, "tiny.bmp"), 10, 10, [bytes((255, 0, 255) * 10)] * 10)
    write_bmp_rle8(os.path.join(TEST_PICS, "full-splash.bmp"), 520, 400, test_full_splash(),
                   [(255, 0, 255), (0, 0, 255), (0, 255, 0)])
    print("wrote", os.path.relpath(TEST_PICS, ROOT) + "/: card.png card-narrow.png tiny.bmp "
          "full-splash.bmp")


if __name__ == "__main__":
    main()
