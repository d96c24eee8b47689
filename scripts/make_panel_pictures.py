#!/usr/bin/env python3
"""Draws the control panel's pictures into Data/Panel/:

  splash.png   573 x 366  the splash: a radar scope with its sweep, rings and
                          a few echoes beside the product name
  warning.png   41 x 40   the warning dialog's sign: a yellow triangle with "!"
  inform.png    41 x 40   the information dialog's sign: a blue disc with "i"

Pure Python (zlib for the PNG stream), so the pictures can be made again on
any machine: python3 scripts/make_panel_pictures.py
"""
import math
import os
import struct
import zlib

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(TOP, "Data", "Panel")


def png(path, width, height, pixels):
    """pixels: a list of rows of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def canvas(width, height, colour):
    return [[colour for _ in range(width)] for _ in range(height)]


def blend(c, d, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(c[i] * (1 - t) + d[i] * t)) for i in range(4))


# A 5 x 7 font for the few letters the pictures write.
FONT = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    ".": [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


def text(img, x, y, s, scale, colour):
    for ch in s:
        glyph = FONT[ch]
        for gy, line in enumerate(glyph):
            for gx, on in enumerate(line):
                if on != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px, py = x + gx * scale + dx, y + gy * scale + dy
                        if 0 <= py < len(img) and 0 <= px < len(img[0]):
                            img[py][px] = colour
        x += 6 * scale


def splash():
    w, h = 573, 366
    top, bottom = (8, 24, 16, 255), (2, 8, 6, 255)
    img = [[blend(top, bottom, y / h) for _ in range(w)] for y in range(h)]
    cx, cy, radius = 190, 183, 150
    green = (70, 230, 110, 255)
    sweep = math.radians(40)
    echoes = [(0.45, 20), (0.7, 75), (0.3, 150), (0.85, 200), (0.6, 300), (0.55, 25)]
    for y in range(h):
        for x in range(w):
            dx, dy = x - cx, cy - y
            r = math.hypot(dx, dy)
            if r > radius + 2:
                continue
            c = img[y][x]
            c = blend(c, (0, 30, 12, 255), 0.8 if r <= radius else 0.0)
            # range rings every 30 px and the outer edge
            ring = min(abs(r - k * 30) for k in range(1, 6))
            if ring < 0.8 or abs(r - radius) < 1.5:
                c = blend(c, green, 0.55)
            bearing = math.atan2(dx, dy) % (2 * math.pi)
            # radial lines every 30 degrees
            spoke = min(abs(bearing - math.radians(a)) for a in range(0, 361, 30)) * r
            if spoke < 0.7 and r <= radius:
                c = blend(c, green, 0.3)
            # the sweep and its fading wake
            behind = (sweep - bearing) % (2 * math.pi)
            if r <= radius and behind < math.radians(70):
                c = blend(c, green, 0.5 * (1 - behind / math.radians(70)))
            for er, eb in echoes:
                ex = cx + er * radius * math.sin(math.radians(eb))
                ey = cy - er * radius * math.cos(math.radians(eb))
                d = math.hypot(x - ex, y - ey)
                if d < 5:
                    c = blend(c, (200, 255, 200, 255), 1 - d / 5)
            img[y][x] = c
    text(img, 370, 84, "TERUX", 6, green)
    text(img, 372, 150, "4.3", 4, (150, 160, 150, 255))
    text(img, 372, 300, "RADAR DISPLAY", 2, (150, 200, 160, 255))
    text(img, 372, 320, "SIMULATOR", 2, (150, 200, 160, 255))
    return w, h, img


def sign(kind):
    w, h = 41, 40
    img = canvas(w, h, (0, 0, 0, 0))
    for y in range(h):
        for x in range(w):
            px, py = x + 0.5, y + 0.5
            if kind == "warning":
                # triangle with its apex at the top, 3 px margin
                t = (py - 3) / (h - 6)
                half = t * (w - 6) / 2
                if 0 <= t <= 1 and abs(px - w / 2) <= half:
                    edge = min(half - abs(px - w / 2), (h - 3) - py)
                    img[y][x] = (20, 20, 20, 255) if edge < 2 else (250, 200, 30, 255)
            else:
                d = math.hypot(px - w / 2, py - h / 2)
                if d <= 18:
                    img[y][x] = (255, 255, 255, 255) if d > 16.5 else (40, 90, 200, 255)
    ink = (20, 20, 20, 255) if kind == "warning" else (255, 255, 255, 255)
    if kind == "warning":
        for y in range(14, 28):
            for x in range(19, 22):
                img[y][x] = ink
        for y in range(30, 33):
            for x in range(19, 22):
                img[y][x] = ink
    else:
        for y in range(9, 12):
            for x in range(19, 22):
                img[y][x] = ink
        for y in range(15, 31):
            for x in range(19, 22):
                img[y][x] = ink
        for x in range(16, 25):
            img[30][x] = ink
            img[31][x] = ink
    return w, h, img


def main():
    os.makedirs(OUT, exist_ok=True)
    w, h, img = splash()
    png(os.path.join(OUT, "splash.png"), w, h, img)
    for kind, name in (("warning", "warning.png"), ("inform", "inform.png")):
        w, h, img = sign(kind)
        png(os.path.join(OUT, name), w, h, img)


if __name__ == "__main__":
    main()
