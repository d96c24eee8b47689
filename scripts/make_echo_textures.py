#!/usr/bin/env python3
"""Writes the engine's echo sprites into Data/Echoes.

plot2.tga (64 x 64) is the echo texture of terux and most engine programs;
plot1.tga (32 x 32) is the smaller, harder-cored sprite of the external-sweep
demonstration. Both are uncompressed 32-bit TGA (type 2, B G R A per pixel),
a white-to-grey disc whose brightness and alpha fall off with the distance
from the middle, reaching 0 at the edge, so a sprite looks soft both with
blending and without it on a black scope.

Usage: scripts/make_echo_textures.py [output folder]   (default: Data/Echoes)
The output is deterministic; re-running rewrites the same bytes.
"""
import math
import os
import struct
import sys


def blob(size, core):
    """Rows of (grey, alpha) bytes: a smooth radial falloff with a core exponent."""
    half = size / 2.0
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            # distance of the pixel centre from the sprite centre, 0..1 at the edge
            r = math.hypot(i + 0.5 - half, j + 0.5 - half) / half
            f = max(0.0, 1.0 - r * r) ** core
            alpha = round(255 * f)
            grey = round(255 * (0.55 + 0.45 * f) * f)  # white core, grey rim
            row.append((grey, alpha))
        rows.append(row)
    return rows


def tga_bytes(rows):
    height = len(rows)
    width = len(rows[0])
    # id length, colour-map type, image type 2, colour-map fields (5 bytes),
    # x/y origin, width, height, 32 bits, descriptor: 8 alpha bits
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    pixels = bytearray()
    for row in rows:
        for grey, alpha in row:
            pixels += bytes((grey, grey, grey, alpha))  # B, G, R, A
    return header + bytes(pixels)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Data", "Echoes")
    os.makedirs(out, exist_ok=True)
    sprites = {"plot2.tga": blob(64, 1.5), "plot1.tga": blob(32, 2.5)}
    for name, rows in sprites.items():
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(tga_bytes(rows))
        print(path)


if __name__ == "__main__":
    main()
