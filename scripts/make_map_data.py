#!/usr/bin/env python3
"""make_map_data.py -- draws the project's invented demonstration maps:

    Data/NavChart/sorelle.nav     a chart of the Sorelle, three made-up
                                  islands in the open Atlantic: land, a lake,
                                  a town, shallow banks and the harbour basin
                                  (sea areas), depth contours, a leading
                                  line, soundings, buoys and lights
    Data/ArcInfo/airport.geo      the island's airfield: runways, taxiways,
                                  aprons, the terminal, approach lights and
                                  beacons

The shapes come from a seeded generator, so every run writes the same
files. Python 3 standard library only:  python3 scripts/make_map_data.py
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import maplayers as ml  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CENTRE = (36.20, -30.40)   # the big island, latitude and longitude
KM_LAT = 1 / 111.32        # degrees of latitude per km (the engine's plain conversion)
KM_LON = 1 / 111.32        # and of longitude: the engine's default ignores the latitude


def at(east_km, north_km, centre=CENTRE):
    return (centre[0] + north_km * KM_LAT, centre[1] + east_km * KM_LON)


def blob(rng, cx, cy, radius, points=48, rough=0.25):
    """A closed, irregular (often concave) outline about (cx, cy) km."""
    phases = [rng.uniform(0, 2 * math.pi) for _ in range(4)]
    out = []
    for k in range(points):
        a = 2 * math.pi * k / points
        r = radius * (1 + rough * sum(math.sin((i + 2) * a + phases[i]) / (i + 1) for i in range(4)))
        r *= 1 + rng.uniform(-0.04, 0.04)
        out.append(at(cx + r * math.sin(a), cy + r * math.cos(a)))
    return out


def ring(cx, cy, radius, points=40):
    return [at(cx + radius * math.sin(2 * math.pi * k / points), cy + radius * math.cos(2 * math.pi * k / points))
            for k in range(points + 1)]


# ---- The chart

def chart():
    rng = random.Random(11)
    c = ml.Chart("Sorelle@approaches")
    sea = c.add_class("SEAARE", (0.5, 0.76, 0.89))
    land = c.add_class("LNDARE", (0.8, 0.77, 0.48))
    lake = c.add_class("LAKARE", (0.5, 0.76, 0.89))
    town = c.add_class("BUAARE", (0.71, 0.61, 0.25))
    depare = c.add_class("DEPARE", (0.7, 0.85, 0.95))
    contour = c.add_class("DEPCNT", (1, 0, 0), size=1)
    leading = c.add_class("NAVLNE", (1, 0, 0), size=2)
    sounding = c.add_class("SOUNDG", (0.75, 0.75, 1.0), size=2)
    buoy = c.add_class("BOYLAT", (0.2, 1.0, 0.2), size=9)
    light = c.add_class("LIGHTS", (1.0, 0.9, 0.2), size=13)

    # Shallow banks and the harbour basin first: land is drawn over them.
    for (x, y, r, d1, d2) in [(0, 0, 14, 0.0, 10.0), (-17, -9, 7, 0.0, 5.0), (13, 12, 5, 0.0, 5.0)]:
        c.feature(sea, ml.AREA_GEOM, [blob(rng, x, y, r, 60, 0.18)], [("DRVAL1", d1), ("DRVAL2", d2)])
        c.feature(depare, ml.AREA_GEOM, [blob(rng, x, y, r * 1.4, 60, 0.15)], [("DRVAL1", d2), ("DRVAL2", 20.0)])
    c.feature(land, ml.AREA_GEOM, [blob(rng, 0, 0, 9, 72, 0.3)], [("OBJNAM", "Sorella Grande")])
    c.feature(land, ml.AREA_GEOM, [blob(rng, -17, -9, 3.5, 40, 0.3)], [("OBJNAM", "Sorella Piccola")])
    c.feature(land, ml.AREA_GEOM, [blob(rng, 13, 12, 2.2, 36, 0.3)], [("OBJNAM", "Scoglio")])
    c.feature(lake, ml.AREA_GEOM, [blob(rng, -2, 3, 1.4, 24, 0.2)], [("OBJNAM", "Lago")])
    c.feature(town, ml.AREA_GEOM, [blob(rng, 5, -5, 1.6, 24, 0.2)], [("OBJNAM", "Porto")])
    for depth, r in [(20, 25), (50, 30), (100, 36)]:
        c.feature(contour, ml.LINE_GEOM, [blob(rng, -2, 0, r, 90, 0.05)], [("VALDCO", float(depth))])
    c.feature(leading, ml.LINE_GEOM, [[at(9, -16), at(6.2, -7.2)]], [("ORIENT", 342.0)])
    soundings = [at(rng.uniform(-28, 28), rng.uniform(-24, 24)) + (-rng.uniform(5, 120),) for _ in range(60)]
    c.feature(sounding, ml.MULTIPOINT_GEOM, [soundings])
    for x, y in [(7.6, -11.0), (8.4, -13.5), (7.0, -8.6)]:
        c.feature(buoy, ml.POINT_GEOM, [[at(x, y)]], [("CATLAM", 1)])
    for x, y, name in [(6.0, -7.0, "Porto"), (-20.0, -11.5, "Piccola"), (14.5, 13.5, "Scoglio")]:
        c.feature(light, ml.POINT_GEOM, [[at(x, y)]], [("OBJNAM", name), ("LITCHR", 2)])
    return c


# ---- The airfield, on the big island's north side

def airport():
    base = at(-1.0, 4.5)

    def a(e, n):
        return at(e, n, base)

    runways = ml.GeoLayer("runways", "Runways", (210, 210, 210), width=1, filled=1, label_field=1)
    runways.shape(ml.POLYGON, "09/27", [[a(-1.5, -0.03), a(1.5, -0.03), a(1.5, 0.03), a(-1.5, 0.03), a(-1.5, -0.03)]],
                  "09/27,asphalt,3000")
    runways.shape(ml.POLYGON, "14/32", [[a(-0.9, 0.9), a(-0.86, 0.94), a(0.84, -0.76), a(0.8, -0.8), a(-0.9, 0.9)]],
                  "14/32,asphalt,2400")
    aprons = ml.GeoLayer("aprons", "Aprons and terminal", (32, 32, 32), width=1, filled=1, label_field=1)
    # An L-shaped apron: concave, so it goes through the tessellator.
    aprons.shape(ml.POLYGON, "apron", [[a(-0.6, -0.35), a(0.6, -0.35), a(0.6, -0.2), a(-0.35, -0.2), a(-0.35, 0.0),
                                        a(-0.6, 0.0), a(-0.6, -0.35)]], "apron,concrete")
    aprons.shape(ml.POLYGON, "terminal", [[a(-0.2, -0.5), a(0.3, -0.5), a(0.3, -0.4), a(-0.2, -0.4), a(-0.2, -0.5)]],
                 "terminal,building")
    taxi = ml.GeoLayer("taxiways", "Taxiways", (255, 220, 40), width=2, label_field=1)
    taxi.shape(ml.POLYLINE, "A", [[a(-1.4, 0.0), a(-1.4, -0.12), a(1.4, -0.12), a(1.4, 0.0)]], "A,taxiway")
    taxi.shape(ml.POLYLINE, "B", [[a(-0.3, -0.12), a(-0.3, -0.2)], [a(0.3, -0.12), a(0.3, -0.2)]], "B,taxiway")
    hangar = ml.GeoLayer("hangar", "Hangar", (150, 110, 70), width=1, label_field=1)
    h = [a(0.8, -0.45), a(1.0, -0.45), a(1.0, -0.3), a(0.8, -0.3)]
    hangar.patch("hangar", h + [h[0]], [[a(0.9, -0.375)] + h + [h[0]]], "hangar,roof")
    lights = ml.GeoLayer("lights", "Approach lights and beacons", (255, 255, 255), width=2, label_field=1)
    lights.shape(ml.MULTIPOINT, "ALS09", [[a(-1.5 - 0.06 * k, 0.0) for k in range(1, 15)]], "ALS09,approach")
    lights.shape(ml.MULTIPOINT, "ALS27", [[a(1.5 + 0.06 * k, 0.0) for k in range(1, 15)]], "ALS27,approach")
    lights.point("VOR", a(0.0, 0.8), "VOR,SRL@115.3")
    lights.point("NDB", a(-2.6, 0.0), "NDB,SL")
    box = (base[0] - 1.2 * KM_LAT, base[1] - 3.0 * KM_LON, base[0] + 1.2 * KM_LAT, base[1] + 3.0 * KM_LON)
    ml.write_geo(os.path.join(TOP, "Data/ArcInfo/airport.geo"), box, [aprons, runways, taxi, hangar, lights])


def main():
    box = (CENTRE[0] - 28 * KM_LAT, CENTRE[1] - 32 * KM_LON, CENTRE[0] + 28 * KM_LAT, CENTRE[1] + 32 * KM_LON)
    ml.write_nav(os.path.join(TOP, "Data/NavChart/sorelle.nav"), box, [chart()])
    airport()
    print("wrote Data/NavChart/sorelle.nav and Data/ArcInfo/airport.geo")


if __name__ == "__main__":
    main()
