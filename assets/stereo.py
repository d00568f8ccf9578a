#!/usr/bin/env python3
"""Draws stereo.png, Tessly's built-in depth map for stereograms: 800 x 600
grey levels, brighter meaning nearer. A large bright sphere in the middle,
five smaller and darker spheres around it (one above, two at the sides, two
below), in front of a background running from dark grey at the top to light
grey at the bottom. Only the standard library is used; run it from this
folder to redraw."""
import math
import struct
import zlib

WIDTH, HEIGHT = 800, 600
SUB = 4  # samples per pixel side, so the rims are smooth

# (centre x, centre y, radius, level at the rim, level at the front)
SPHERES = [
    (400, 300, 150, 160, 255),
    (400, 82, 62, 110, 190),
    (128, 300, 78, 110, 190),
    (672, 300, 78, 110, 190),
    (235, 500, 72, 115, 195),
    (565, 500, 72, 115, 195),
]
TOP, BOTTOM = 40, 135  # background levels


def sample(x, y):
    level = TOP + (BOTTOM - TOP) * y / HEIGHT
    for cx, cy, r, rim, front in SPHERES:
        q = ((x - cx) ** 2 + (y - cy) ** 2) / (r * r)
        if q < 1:
            level = max(level, rim + (front - rim) * math.sqrt(1 - q))
    return level


def near_rim(px, py):
    for cx, cy, r, _, _ in SPHERES:
        d = math.hypot(px + 0.5 - cx, py + 0.5 - cy)
        if abs(d - r) < 1.5:
            return True
    return False


def pixel(px, py):
    if not near_rim(px, py):
        return sample(px + 0.5, py + 0.5)
    total = 0.0
    for j in range(SUB):
        for i in range(SUB):
            total += sample(px + (i + 0.5) / SUB, py + (j + 0.5) / SUB)
    return total / (SUB * SUB)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = b"".join(b"\0" + bytes(max(0, min(255, round(pixel(x, y)))) for x in range(WIDTH))
                for y in range(HEIGHT))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 0, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open("stereo.png", "wb") as f:
    f.write(png)
