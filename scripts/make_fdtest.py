#!/usr/bin/env python3
"""Writes the cockpit panel's demonstration replay, Data/Cockpit/fdtest.txt.

Three of our own targets cross the scope (range 100 km at the panel's start):
two straight tracks and one slow arc. The file holds one line per target per
frame, three lines a frame, which is what the panel reads each frame, so it
replays at the panel's own rate (30 frames a second, two minutes).

Fields, tab-separated: turn, echo stamp, x-echo stamp, azimuth (rad),
elevation (unused), range (km), id, name, kind (0 echo), size class,
attribute 2, entry stamp.
"""
import math
import os
import sys

FRAMES = 3600
FRAMES_PER_TURN = 314          # the sweep's 0.02 rad a frame at speed 20


def straight(x0, y0, x1, y1):
    return lambda t: (x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)


def arc(radius, start_deg, sweep_deg):
    def pos(t):
        a = math.radians(start_deg + sweep_deg * t)
        return radius * math.sin(a), radius * math.cos(a)
    return pos


TRACKS = [
    (11, "ALPHA", 8, straight(-85.0, -55.0, 80.0, 60.0)),
    (12, "BRAVO", 3, straight(75.0, -80.0, -60.0, 85.0)),
    (13, "CHARLIE", 3, arc(45.0, 200.0, 160.0)),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "Data", "Cockpit", "fdtest.txt")
    if len(sys.argv) > 1:
        out = sys.argv[1]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", newline="\n") as f:
        for frame in range(FRAMES):
            t = frame / (FRAMES - 1)
            stamp = frame + 1
            turn = frame // FRAMES_PER_TURN
            for ident, name, size, path in TRACKS:
                x, y = path(t)
                azimuth = math.atan2(x, y)
                rng = math.hypot(x, y)
                f.write("%d\t%d\t%d\t%.6f\t%.6f\t%.6f\t%d\t%s\t%d\t%d\t%d\t%d\n"
                        % (turn, stamp, stamp, azimuth, 0.0, rng, ident, name, 0, size, 0, stamp))


if __name__ == "__main__":
    main()
