#!/usr/bin/env python3
"""Writes the raw-video sweep that rawfeed replays: Data/RawData/DB-SP-CS1.nxraw.

One sweep of 360 azimuth blocks, no file header, little-endian:
  u16 azimuth (0..359), u16 cells, u16 rows, then rows x cells u8 samples.
Each block holds a few pulses (rows) of 1200 range cells; rawfeed hands a
cell's index over as its range in metres, so the sweep reaches 1.2 km. The
scene is a small harbour seen from a mast on its quay: sea clutter round the radar,
a coast with hills to the west and north-west, a breakwater, a rain
shower to the north-east and five ships; the sea between them stays below
rawfeed's threshold (a cell mean of 3), so only the echoes are drawn.

Usage: scripts/make_raw_sweep.py [output file]
The output is deterministic (our own generator, fixed seed); re-running
rewrites the same bytes.
"""
import math
import os
import struct
import sys

CELLS = 1200
K = CELLS / 400.0   # the features below are laid out on 400 cells

# (azimuth deg, range cell, half width deg, half depth cells, amplitude)
SHIPS = [
    (12.0, int(140 * K), 1.2, int(3 * K), 210),
    (58.0, int(300 * K), 1.6, int(5 * K), 240),
    (101.0, int(220 * K), 1.0, int(2 * K), 180),
    (143.0, int(90 * K), 2.0, int(4 * K), 230),
    (171.0, int(350 * K), 1.0, int(3 * K), 170),
]


class Lcg:
    """The C library's classic generator, so the bytes never depend on Python's."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def below(self, n):
        return self.next() % n


def angle_gap(a, b):
    d = abs(a - b) % 360.0
    return min(d, 360.0 - d)


def coast_cell(az):
    """Range cell where the land starts, for the azimuths that have land."""
    if 200 <= az <= 335:
        return int(K * (250 + 60 * math.sin(math.radians(3 * az)) + 25 * math.sin(math.radians(7 * az))))
    return None


def mean_profile(az):
    """The amplitude each cell of this azimuth returns on average."""
    profile = [0.0] * CELLS
    for c in range(CELLS):
        # sea clutter: strong at the foot of the mast, gone a fifth of the way out
        sea = 70.0 * math.exp(-c / (18.0 * K))
        profile[c] = sea
    land = coast_cell(az)
    if land is not None:
        for c in range(land, CELLS):
            # a bright shore line, then hills whose faces come and go
            hill = 60 + 45 * math.sin(c / (9.0 * K) + az / 5.0) + 30 * math.sin(c / (23.0 * K) - az / 11.0)
            profile[c] = max(profile[c], 150.0 if c < land + 4 * K else max(0.0, hill))
    if 85 <= az <= 118:
        for c in range(int(150 * K), int(156 * K)):
            profile[c] = max(profile[c], 120.0)   # the breakwater
    if 25 <= az <= 65:
        centre, spread = 250.0 * K, 45.0 * K
        for c in range(int(180 * K), int(330 * K)):
            rain = 28.0 * math.exp(-((c - centre) / spread) ** 2) * (1.0 - angle_gap(az, 45) / 25.0)
            profile[c] = max(profile[c], rain)
    for s_az, s_cell, half_w, half_d, amp in SHIPS:
        gap = angle_gap(az, s_az)
        if gap <= half_w:
            for c in range(s_cell - half_d, s_cell + half_d + 1):
                fall = (1.0 - gap / (half_w + 0.5)) * (1.0 - abs(c - s_cell) / (half_d + 1.0))
                profile[c] = max(profile[c], amp * fall)
    return profile


def block(az, rng):
    rows = 2 + rng.below(3)   # 2..4 pulses at each azimuth
    profile = mean_profile(az)
    samples = bytearray()
    for _ in range(rows):
        for c in range(CELLS):
            # receiver noise of 0..2 on every cell (below the threshold), a
            # pulse-to-pulse flicker on echoes
            flicker = (rng.below(41) - 20) * profile[c] / 100.0
            value = profile[c] + flicker + rng.below(3)
            samples.append(max(0, min(255, int(value))))
    return struct.pack("<HHH", az, CELLS, rows) + bytes(samples)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "Data", "RawData", "DB-SP-CS1.nxraw")
    rng = Lcg(1)
    data = b"".join(block(az, rng) for az in range(360))
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out, "wb") as f:
        f.write(data)
    print(f"{out}: {len(data)} bytes")


if __name__ == "__main__":
    main()
