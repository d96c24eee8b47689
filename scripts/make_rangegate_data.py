#!/usr/bin/env python3
"""Makes the range-gate demonstration data under Data/RawData.

  RadarMap_5GHz   a text range map (layer kind 0) of an invented airfield seen
                  by a 5 GHz sensor: gates from 75 to 155 degrees, ranges
                  500 to 3000 m, clutter, hangars, a runway and a tree line
  A340.rglib      the signature library of a long-range airliner, aspects
                  0 to 180 degrees every 30
  F16.rglib       the same for a small fighter

Everything is invented here and made the same on every run (fixed seeds),
so the committed files can be checked by running the script again:

  scripts/make_rangegate_data.py [output folder]   (default Data/RawData)
"""

import math
import os
import random
import sys

# ---- The range map

MAP_NAME = "RadarMap_5GHz"
SENSOR_X, SENSOR_Y = 1250.0, -830.0       # metres, the sensor's position
GATE_FIRST, GATE_LAST, GATE_STEP = 75.0, 155.0, 1.0     # degrees
RANGE_FIRST, RANGE_LAST, RANGE_STEP = 500, 3000, 20     # metres


def amplitude(db):
    """The linear amplitude whose 20 log10 is db."""
    return 10.0 ** (db / 20.0)


def clutter_db(rng, az, r):
    """Ground return of the invented airfield at azimuth az (deg), range r (m)."""
    db = -62.0 + 8.0 * math.sin(az * 0.21) * math.cos(r / 310.0)   # rolling ground
    db += rng.gauss(0.0, 5.0)                                       # speckle
    # A runway along the 115 degree bearing, 1200 to 2200 m: smooth, dark.
    if abs(az - 115.0) < 1.2 and 1200 <= r <= 2200:
        db = -90.0 + rng.gauss(0.0, 1.5)
    # Hangars: bright blocks.
    for (haz, hr, waz, wr) in ((98.0, 1400, 2.5, 60), (101.5, 1420, 1.5, 40), (132.0, 2500, 3.0, 80)):
        if abs(az - haz) < waz and abs(r - hr) < wr:
            db = -28.0 + rng.gauss(0.0, 3.0)
    # A tree line across the far end: a band of strong, noisy returns.
    if 2750 <= r <= 2850:
        db = max(db, -45.0 + rng.gauss(0.0, 5.0))
    # Masts: single bright points.
    if (int(az) in (86, 143)) and abs(r - 1900) < 15:
        db = -20.0
    return max(-95.0, min(-20.0, db))


def write_map(path):
    rng = random.Random(5)
    ranges = list(range(RANGE_FIRST, RANGE_LAST + 1, RANGE_STEP))
    gates = []
    az = GATE_FIRST
    while az <= GATE_LAST + 1e-9:
        gates.append(az)
        az += GATE_STEP
    with open(path, "w", newline="\n") as f:
        f.write("Terux demonstration range map %s (invented airfield)\n" % MAP_NAME)
        f.write("made by scripts/make_rangegate_data.py; sensor at x %.1f m, y %.1f m\n" % (SENSOR_X, SENSOR_Y))
        f.write("line 4: ranges in metres; then per gate: azimuth, index, x, spare, y, and a b c d per range\n")
        f.write("\t".join("%d" % r for r in ranges) + "\n")
        for i, az in enumerate(gates):
            fields = ["%.2f" % az, "%d" % i, "%.1f" % SENSOR_X, "0", "%.1f" % SENSOR_Y]
            for r in ranges:
                a = amplitude(clutter_db(rng, az, r))
                c = a * (1.0 + rng.uniform(-0.05, 0.05))
                fields += ["%.6g" % a, "0", "%.6g" % c, "0"]
            f.write("\t".join(fields) + "\n")


# ---- The signature libraries

def aircraft_points(length, span, tail_span):
    """Points of an aircraft's outline in its own frame: x forward, y right (m)."""
    pts = []
    for i in range(41):                                   # fuselage
        pts.append((-length / 2 + length * i / 40.0, 0.0))
    wing_x = length * 0.05
    for i in range(41):                                   # swept wings
        y = -span / 2 + span * i / 40.0
        pts.append((wing_x - abs(y) * 0.45, y))
    tail_x = -length / 2 + length * 0.06
    for i in range(11):                                   # tailplane
        y = -tail_span / 2 + tail_span * i / 10.0
        pts.append((tail_x - abs(y) * 0.4, y))
    return pts


def signature(rng, kind, aspect, seen_from):
    """One aspect as an extract: (ranges, gates, minDist, maxDist).

    The aircraft flies at `aspect` degrees from the line of sight; its points
    are cut into range cells and gate azimuths as a sensor `seen_from`
    metres away sees them. Cells that the aircraft fills are strong; the
    cells behind it (its radar shadow) are dark."""
    length, span, tail, cell, gate_step = kind
    a = math.radians(aspect)
    down, cross = [], []
    for (x, y) in aircraft_points(length, span, tail):
        down.append(x * math.cos(a) - y * math.sin(a))      # along the line of sight
        cross.append(x * math.sin(a) + y * math.cos(a))     # across it
    depth = max(down) - min(down)
    min_dist = 1000
    max_dist = min_dist + int(math.ceil(depth / cell)) * cell
    shadow = int(max(length, span) * 1.5)
    ranges = list(range(min_dist, max_dist + shadow + 1, cell))
    half_az = math.degrees((max(cross) - min(cross)) / 2.0 / seen_from)
    count = max(2, int(math.ceil(2 * half_az / gate_step)) + 1)
    first_az = 100.0 - half_az
    filled = set()
    for (d, c) in zip(down, cross):
        r = min_dist + (d - min(down))
        g = int(round((math.degrees(c / seen_from) + half_az) / gate_step))
        filled.add((min(count - 1, max(0, g)), int(round((r - min_dist) / cell))))
    gates = []
    for g in range(count):
        hit = [j for (gg, j) in filled if gg == g]
        behind = max(hit) if hit else None
        values = []
        for j, r in enumerate(ranges):
            if r <= max_dist:
                v = -26.0 - rng.uniform(0.0, 12.0) if j in hit else -85.0 + rng.gauss(0.0, 2.0)
            elif behind is not None:
                v = -92.0 + rng.gauss(0.0, 1.5)                 # the shadow
            else:
                v = -50.0 + rng.gauss(0.0, 3.0)                 # ground beside it
            values.append(v)
        gates.append((first_az + g * gate_step, values))
    return ranges, gates, min_dist, max_dist


def write_library(path, name, kind, seed):
    rng = random.Random(seed)
    aspects = list(range(0, 181, 30))
    with open(path, "w", newline="\n") as f:
        f.write("%s\n" % name)
        f.write("%f\t%d\n" % (0.0, len(aspects)))
        f.write("".join("%d\t" % a for a in aspects) + "\n")
        for a in aspects:
            ranges, gates, lo, hi = signature(rng, kind, a, 1580.0)
            f.write("%d\t%d\t%d\t%d\n" % (len(ranges), len(gates), lo, hi))
            f.write("".join("%d\t" % r for r in ranges) + "\n")
            for (az, values) in gates:
                f.write("%f\t" % az + "".join("%f\t" % v for v in values) + "\n")


# length m, span m, tail span m, range cell m, gate step degrees
A340 = (63.0, 60.0, 19.0, 5, 0.25)
F16 = (15.0, 10.0, 5.5, 2, 0.1)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "Data", "RawData")
    os.makedirs(out, exist_ok=True)
    write_map(os.path.join(out, MAP_NAME))
    write_library(os.path.join(out, "A340.rglib"), "A340", A340, 340)
    write_library(os.path.join(out, "F16.rglib"), "F16", F16, 16)


if __name__ == "__main__":
    main()
