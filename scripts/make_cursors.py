#!/usr/bin/env python3
"""Draws the canvas cursors and the home-button picture into data/cur/.

12.cur    crosshair with an open centre (the canvas cursor)
sadd.cur  the same crosshair with a small plus at its lower right (adding)
Morvex.bmp 48x48 24-bit picture for the home button

Only the standard library is used, so the files can be remade anywhere:
    python3 scripts/make_cursors.py [output folder]
"""
import math
import os
import struct
import sys

SIZE = 32
HOT = 16  # hotspot in both axes; also where QCursor puts it by default (size / 2)


def blank(size):
    return [[None] * size for _ in range(size)]  # None = transparent, else (r, g, b)


def outline(px):
    """Gives every opaque pixel a black rim so the cursor shows on light and dark."""
    size = len(px)
    out = [row[:] for row in px]
    for y in range(size):
        for x in range(size):
            if px[y][x] is not None:
                continue
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    yy, xx = y + dy, x + dx
                    if 0 <= yy < size and 0 <= xx < size and px[yy][xx] is not None:
                        out[y][x] = (0, 0, 0)
    return out


def crosshair():
    px = blank(SIZE)
    white = (255, 255, 255)
    gap, reach = 3, 11
    for d in range(gap, reach + 1):
        for x, y in ((HOT + d, HOT), (HOT - d, HOT), (HOT, HOT + d), (HOT, HOT - d)):
            px[y][x] = white
    px[HOT][HOT] = white
    return px


def crosshair_plus():
    px = crosshair()
    green = (80, 230, 110)
    cx, cy, arm = 26, 26, 3
    for d in range(-arm, arm + 1):
        for t in (0, 1):  # two pixels thick
            px[cy + t][cx + d] = green
            px[cy + d][cx + t] = green
    return px


def cur_bytes(px, hot_x, hot_y):
    """A one-image Windows cursor: 32-bit BGRA colour plus a 1-bit AND mask."""
    size = len(px)
    xor = bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up rows
        for x in range(size):
            c = px[y][x]
            xor += bytes((0, 0, 0, 0)) if c is None else bytes((c[2], c[1], c[0], 255))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if px[y][x] is None:  # 1 = transparent
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    icondir = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hot_x, hot_y, len(image), 6 + 16)
    return icondir + entry + image


def logo(size=48):
    """Dark rounded tile with a 4x4 field of glowing LED dots in a colour sweep."""
    bg = (18, 20, 34)
    edge = (70, 80, 120)
    toolbar = (239, 239, 239)  # a BMP has no alpha: corners take the usual toolbar grey
    img = [[(0, 0, 0)] * size for _ in range(size)]
    radius = 6.0
    for y in range(size):
        for x in range(size):
            # distance outside the rounded rectangle, for an anti-aliased edge
            qx = max(abs(x + 0.5 - size / 2) - (size / 2 - 1 - radius), 0.0)
            qy = max(abs(y + 0.5 - size / 2) - (size / 2 - 1 - radius), 0.0)
            d = math.hypot(qx, qy) - radius
            inside = min(max(0.5 - d, 0.0), 1.0)
            rim = min(max(1.0 - abs(d + 1.0), 0.0), 1.0)
            c = tuple(bg[i] * (1 - rim) + edge[i] * rim for i in range(3))
            img[y][x] = tuple(int(round(c[i] * inside + toolbar[i] * (1 - inside))) for i in range(3))
    n, pitch = 4, 9.0
    start = size / 2 - pitch * (n - 1) / 2
    for j in range(n):
        for i in range(n):
            hue = (i + j) / (2 * (n - 1)) * 0.8
            col = hsv(hue, 0.85, 1.0)
            cx, cy = start + i * pitch, start + j * pitch
            for y in range(int(cy - 6), int(cy + 7)):
                for x in range(int(cx - 6), int(cx + 7)):
                    if not (0 <= x < size and 0 <= y < size):
                        continue
                    r = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                    core = min(max(3.2 - r, 0.0), 1.0)
                    glow = max(0.0, 1.0 - r / 6.0) ** 2 * 0.45
                    a = max(core, glow)
                    img[y][x] = tuple(int(round(img[y][x][k] * (1 - a) + col[k] * a)) for k in range(3))
    return img


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return (int(r * 255), int(g * 255), int(b * 255))


def bmp_bytes(img):
    h, w = len(img), len(img[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = img[y][x]
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        data += row
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    filehdr = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return filehdr + info + data


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "cur")
    os.makedirs(out, exist_ok=True)
    files = {
        "12.cur": cur_bytes(outline(crosshair()), HOT, HOT),
        "sadd.cur": cur_bytes(outline(crosshair_plus()), HOT, HOT),
        "Morvex.bmp": bmp_bytes(logo()),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
