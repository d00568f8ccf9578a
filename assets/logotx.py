#!/usr/bin/env python3
"""Draws logotx.png, the 100 x 100 picture of Tessly's message dialog: four
copies of one seamless tile (so the seams cannot be seen) under a raised "T".
Only the standard library is used; run it from this folder to redraw."""
import math
import struct
import zlib

SIZE, TILE = 100, 50


def tile_colour(x, y):
    # Sines whose periods divide the tile size tile without a seam.
    u, v = 2 * math.pi * x / TILE, 2 * math.pi * y / TILE
    a = math.sin(u) + math.sin(v) + math.sin(u + v) * 0.5 + math.cos(2 * u - v) * 0.5
    t = (a + 3) / 6
    r = 40 + 60 * t
    g = 90 + 110 * t
    b = 150 + 100 * t
    return r, g, b


def in_t(x, y):
    bar = 24 <= x < 76 and 22 <= y < 36
    stem = 43 <= x < 57 and 22 <= y < 80
    return bar or stem


def pixel(x, y):
    r, g, b = tile_colour(x % TILE, y % TILE)
    if in_t(x, y):
        light = 1.25 if not in_t(x - 2, y - 2) else 1.0
        dark = 0.8 if not in_t(x + 2, y + 2) else 1.0
        r, g, b = 245 * light * dark, 235 * light * dark, 200 * light * dark
    elif in_t(x - 3, y - 3):  # shadow
        r, g, b = r * 0.55, g * 0.55, b * 0.55
    if x in (0, SIZE - 1) or y in (0, SIZE - 1):
        r, g, b = 30, 40, 70
    return bytes(max(0, min(255, int(c))) for c in (r, g, b))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open("logotx.png", "wb") as f:
    f.write(png)
