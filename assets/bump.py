#!/usr/bin/env python3
"""Draws Tessly's three built-in bump textures, 256 x 256 and seamless:
bump_sandstone.jpg (a fine sandy grain with soft layers), bump_puzzle.jpg
(jigsaw pieces with rounded tabs, lit from the upper left) and
bump_stardust.jpg (a dark sky of dust and stars). The pictures are computed
with the standard library and written as PNG, then turned into JPEG by
ImageMagick's `convert` (quality 90). Run it from this folder to redraw."""
import math
import random
import struct
import subprocess
import zlib

N = 256


def write_png(name, pixels):
    raw = b"".join(b"\0" + bytes(v for p in pixels[y * N:(y + 1) * N] for v in p) for y in range(N))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(name, "wb") as f:
        f.write(png)


def value_noise(rng, cells):
    """Tileable smooth noise 0..1 with cells x cells lattice points."""
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cells)]
    step = N / cells

    def at(x, y):
        gx, gy = x / step, y / step
        ix, iy = int(gx), int(gy)
        fx, fy = gx - ix, gy - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        a = lattice[iy % cells][ix % cells]
        b = lattice[iy % cells][(ix + 1) % cells]
        c = lattice[(iy + 1) % cells][ix % cells]
        d = lattice[(iy + 1) % cells][(ix + 1) % cells]
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy

    return at


def clamp(v):
    return max(0, min(255, int(round(v))))


def sandstone():
    rng = random.Random(11)
    octaves = [(value_noise(rng, c), w) for c, w in ((4, 0.45), (8, 0.25), (32, 0.15), (128, 0.15))]
    layers = value_noise(rng, 8)
    px = []
    for y in range(N):
        for x in range(N):
            v = sum(f(x, y) * w for f, w in octaves)
            band = 0.5 + 0.5 * math.sin(2 * math.pi * (y / 64.0 + 0.6 * layers(x, y)))
            grain = rng.random() - 0.5
            t = 0.6 * v + 0.25 * band + 0.3 * grain
            px.append((clamp(120 + 120 * t), clamp(95 + 100 * t), clamp(60 + 80 * t)))
    return px


def puzzle():
    """4 x 4 pieces of 64 pixels; each edge carries a round tab that points
    to one side, chosen at random but shared by both pieces it joins."""
    rng = random.Random(5)
    P = 64
    horiz = [[rng.choice((-1, 1)) for _ in range(4)] for _ in range(4)]  # edge below piece (c, r)
    vert = [[rng.choice((-1, 1)) for _ in range(4)] for _ in range(4)]  # edge right of piece (c, r)
    tab = 9.0

    def piece(x, y):
        c, r = int(x // P) % 4, int(y // P) % 4
        lx, ly = x % P, y % P
        o = tab * 1.2
        # A tab of a neighbour that bulges into this cell claims its circle.
        for ex, ey, owner, bulges_in in (
                (P / 2, P - o, (c, (r + 1) % 4), horiz[r][c] < 0),
                (P / 2, o, (c, (r - 1) % 4), horiz[(r - 1) % 4][c] > 0),
                (P - o, P / 2, ((c + 1) % 4, r), vert[r][c] < 0),
                (o, P / 2, ((c - 1) % 4, r), vert[r][(c - 1) % 4] > 0)):
            if not bulges_in:
                continue
            knob = (lx - ex) ** 2 + (ly - ey) ** 2 < tab * tab
            # the neck joins the knob to its own piece across the edge
            if ex in (o, P - o):
                neck = abs(ly - ey) < tab * 0.55 and min(lx, P - lx) < o
            else:
                neck = abs(lx - ex) < tab * 0.55 and min(ly, P - ly) < o
            if knob or neck:
                return owner
        return (c, r)

    ids = [[piece(x + 0.5, y + 0.5) for x in range(N)] for y in range(N)]
    rng2 = random.Random(9)
    tint = {(c, r): rng2.uniform(-12, 12) for c in range(4) for r in range(4)}
    height = [[0.0] * N for _ in range(N)]
    for y in range(N):
        for x in range(N):
            pid = ids[y][x]
            d = 6
            for k in range(1, 6):
                if any(ids[(y + dy) % N][(x + dx) % N] != pid for dx, dy in ((k, 0), (-k, 0), (0, k), (0, -k))):
                    d = k
                    break
            height[y][x] = min(d, 5) / 5.0
    grain = value_noise(random.Random(3), 64)
    px = []
    for y in range(N):
        for x in range(N):
            h = height[y][x]
            shade = (height[(y - 1) % N][(x - 1) % N] - height[(y + 1) % N][(x + 1) % N]) * 90
            base = 150 + 70 * h + shade + tint[ids[y][x]] + 16 * (grain(x, y) - 0.5)
            px.append((clamp(base * 0.75), clamp(base * 0.9), clamp(base)))
    return px


def stardust():
    rng = random.Random(27)
    cloud = value_noise(rng, 8)
    fine = value_noise(rng, 32)
    img = [[0.0] * N for _ in range(N)]
    for y in range(N):
        for x in range(N):
            img[y][x] = 18 + 55 * cloud(x, y) ** 2 + 20 * fine(x, y) * cloud(x, y)
    for _ in range(1800):  # dust
        x, y = rng.randrange(N), rng.randrange(N)
        img[y][x] += rng.uniform(20, 90)
    for _ in range(60):  # stars with a soft halo
        cx, cy, b, r = rng.uniform(0, N), rng.uniform(0, N), rng.uniform(120, 230), rng.uniform(1.0, 2.6)
        for dy in range(-6, 7):
            for dx in range(-6, 7):
                x, y = int(cx) + dx, int(cy) + dy
                d2 = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                img[y % N][x % N] += b * math.exp(-d2 / (2 * r * r))
    px = []
    for y in range(N):
        for x in range(N):
            v = img[y][x]
            px.append((clamp(v * 1.05 + 6), clamp(v * 0.95), clamp(v * 0.85)))
    return px


for name, draw in (("bump_sandstone", sandstone), ("bump_puzzle", puzzle), ("bump_stardust", stardust)):
    write_png(name + ".png", draw())
    subprocess.run(["convert", name + ".png", "-quality", "90", name + ".jpg"], check=True)
