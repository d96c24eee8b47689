#!/usr/bin/env python3
"""Writes the demonstration elevation grids of the data folder, and the grid
the terrain benchmark loads.

    scripts/make_elevation.py                 Data/Elev/vietnam.elev, Data/Elev/laspezia.elev
    scripts/make_elevation.py --bench DIR     DIR/bench.elev and DIR/bench.asc (1201 x 1201)

The relief is synthetic: a sea with its coast, a coastal plain, a main
ridge and a valley behind it, a lower ridge beyond, and a little roughness
from a fixed seed, so every run writes the same bytes. The files are in the
engine's own format, version 102: text heads, then each tile's heights as
little-endian 16-bit numbers, column after column (a column runs along the
second coordinate of the tile). Depths below -2767 m are not used, so no
height needs the offset of 32768 that the format has for them.
"""
import math
import os
import random
import struct
import sys

# The built-in ramp of the engine, from sea level up to 1000 m.
RAMP = [(0, 0, 128, 0), (50, 0, 206, 0), (100, 96, 247, 4), (150, 198, 255, 100),
        (200, 186, 200, 11), (300, 226, 242, 26), (400, 219, 170, 125),
        (600, 200, 125, 58), (800, 198, 85, 30), (1000, 255, 0, 0)]


class Roughness:
    """Value noise on a 32 x 32 lattice, smooth between its knots."""

    def __init__(self, seed):
        rng = random.Random(seed)
        self.knots = [[rng.uniform(-1.0, 1.0) for _ in range(33)] for _ in range(33)]

    def at(self, u, v):
        x, y = u * 32.0, v * 32.0
        i, j = min(int(x), 31), min(int(y), 31)
        fx, fy = x - i, y - j
        sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        k = self.knots
        top = k[i][j] + (k[i + 1][j] - k[i][j]) * sx
        bottom = k[i][j + 1] + (k[i + 1][j + 1] - k[i][j + 1]) * sx
        return top + (bottom - top) * sy


def bump(d, width):
    return math.exp(-(d / width) ** 2)


def relief_east_coast(rough):
    """Sea to the east; a ridge parallel to the coast, a valley between it
    and a second, lower ridge inland. u runs east, v north, both 0..1."""
    def height(u, v):
        coast = 0.64 + 0.05 * math.sin(6.0 * v) + 0.02 * rough.at(0.3, v)
        if u > coast:
            return max(-200.0, -400.0 * (u - coast) - 2.0) + 3.0 * rough.at(u, v)
        plain = 8.0 + 250.0 * (coast - u)
        ridge_u = 0.40 + 0.04 * math.sin(4.0 * v)
        ridge = 1250.0 * bump(u - ridge_u, 0.05) * (0.75 + 0.25 * math.sin(9.0 * v))
        inland = 700.0 * bump(u - 0.12, 0.07) * (0.8 + 0.2 * math.cos(5.0 * v))
        valley = -160.0 * bump(u - 0.27, 0.04)
        h = plain + ridge + inland + valley + 25.0 * rough.at(u, v)
        return max(2.0, h)
    return height


def relief_gulf(rough):
    """Sea to the south with a gulf; a ridge along the north, a river
    valley below it and a promontory on the west side of the gulf."""
    def height(u, v):
        coast = 0.33 + 0.06 * math.sin(5.0 * u) - 0.14 * bump(u - 0.55, 0.12)
        coast += 0.12 * bump(u - 0.3, 0.04) + 0.015 * rough.at(u, 0.2)
        if v < coast:
            return max(-150.0, -350.0 * (coast - v) - 2.0) + 3.0 * rough.at(u, v)
        ridge = 1050.0 * bump(v - 0.78, 0.07) * (0.7 + 0.3 * math.sin(7.0 * u))
        river = -120.0 * bump(v - 0.55 - 0.05 * math.sin(4.0 * u), 0.035)
        promontory = 380.0 * bump(u - 0.3, 0.035) * bump(v - coast - 0.05, 0.08)
        h = 6.0 + 300.0 * (v - coast) + ridge + river + promontory + 25.0 * rough.at(u, v)
        return max(2.0, h)
    return height


def grid(height, cols, rows):
    """Heights column after column; u = i / (cols - 1), v = j / (rows - 1)."""
    out = []
    for i in range(cols):
        u = i / (cols - 1)
        for j in range(rows):
            out.append(int(round(height(u, j / (rows - 1)))))
    return out


def corner(x, y, kind, extra=0.0):
    return "%f\t%f\t%f\n%d\t%d\t%d\n%f\n" % (x, y, 0.0, kind, 0, 0, extra)


def elev_bytes(box, tiles, kind):
    """box: (x1, y1, x2, y2); tiles: (name, (ax, ay, cx, cy), cols, rows, heights)."""
    head = "%d 102\n" % len(RAMP)
    head += "".join("%d\t%d\t%d\t%d\n" % r for r in RAMP)
    head += "%d\n" % len(tiles)
    head += corner(box[0], box[1], kind) + corner(box[2], box[3], kind)
    out = head.encode("ascii")
    for name, (ax, ay, cx, cy), cols, rows, heights in tiles:
        text = "0\t%d\t%d\t0\t0\n1.0\t1.0\n%s\n" % (cols, rows, name)
        text += corner(ax, ay, kind) + corner(cx, cy, kind)
        out += text.encode("ascii")
        out += struct.pack("<%dh" % len(heights), *heights)
        out += b"\nEND\n"
    return out


def geographic(name, seed, relief, lat0, lon0, span, n):
    """Two tiles side by side (west and east halves) over a square box."""
    height = relief(Roughness(seed))
    half = (n - 1) // 2
    full = grid(height, n, n)
    west = [full[i * n + j] for i in range(half + 1) for j in range(n)]
    east = [full[i * n + j] for i in range(half, n) for j in range(n)]
    step = span / (n - 1)
    # Corner A is column 0, row 0; C the far corner one step beyond the last
    # sample, so a column is one step wide on the scope.
    box = (lat0, lon0, lat0 + span, lon0 + span)
    tiles = [
        (name + "_w", (lat0, lon0, lat0 + (n) * step, lon0 + (half + 1) * step), half + 1, n, west),
        (name + "_e", (lat0, lon0 + half * step, lat0 + n * step, lon0 + n * step), n - half, n, east),
    ]
    return elev_bytes(box, tiles, 2), full


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (path, len(data)))


def bench(out_dir):
    """A 1201 x 1201 grid of 30 m cells in metres, as ".elev" and as an ESRI
    ASCII grid (rows north to south). The radar stands on a pad of height 0
    at the centre, so its 5 m are 5 m above the ground for both programs."""
    n, cell = 1201, 30.0
    height = relief_east_coast(Roughness(7))
    heights = grid(height, n, n)
    mid = n // 2
    for i in range(mid - 1, mid + 2):
        for j in range(mid - 1, mid + 2):
            heights[i * n + j] = 0
    x0 = y0 = 1000000.0
    size = n * cell
    tile = ("bench", (x0, y0, x0 + size, y0 + size), n, n, heights)
    write(os.path.join(out_dir, "bench.elev"), elev_bytes((x0, y0, x0 + size, y0 + size), [tile], 0))
    lines = ["ncols %d" % n, "nrows %d" % n, "xllcorner %.1f" % x0, "yllcorner %.1f" % y0,
             "cellsize %.1f" % cell, "NODATA_value -9999"]
    for j in range(n - 1, -1, -1):
        lines.append(" ".join(str(heights[i * n + j]) for i in range(n)))
    write(os.path.join(out_dir, "bench.asc"), ("\n".join(lines) + "\n").encode("ascii"))
    # Where the observer stands, in the grid's own coordinates.
    print("observer %.1f %.1f" % (x0 + (mid + 0.5) * cell, y0 + (mid + 0.5) * cell))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        bench(sys.argv[2])
        return
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    elev = os.path.join(top, "Data", "Elev")
    data, _ = geographic("vietnam", 1, relief_east_coast, 15.80, 107.90, 0.5, 241)
    write(os.path.join(elev, "vietnam.elev"), data)
    data, _ = geographic("laspezia", 2, relief_gulf, 43.95, 9.65, 0.4, 241)
    write(os.path.join(elev, "laspezia.elev"), data)


if __name__ == "__main__":
    main()
