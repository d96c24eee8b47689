#!/usr/bin/env python3
"""gshhg_to_layers.py -- cuts real shorelines out of GSHHG (the public-domain
Global Self-consistent Hierarchical High-resolution Geography) and writes
the project's demonstration maps that show real coasts:

    Data/Coast/taiwan.cst             Taiwan, the Penghu islands and the
                                      facing Fujian coast
    Data/ArcInfo/providence.geo       Narragansett Bay, with channel marks
    Data/ArcInfo/laspeziarada.geo     the Gulf of La Spezia, with its
                                      breakwater, piers and anchorages

The harbour maps' boxes are centred where the harbour scenes sail (the
scenes then place the radar themselves). The marks, piers and anchorages
are drawn here by hand, not taken from any chart.

Needed only to regenerate the files (they are committed):
    apt-get install gmt-gshhg-high gmt-gshhg-full netcdf-bin
Run from anywhere:  python3 scripts/gshhg_to_layers.py
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import maplayers as ml  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = "/usr/share/gmt-gshhg/binned_GSHHS_%s.nc"
FILL = {"_": -32767}
SHORE_LEVEL = 1   # land/ocean boundary (2 would be lake shores)


# ---- Reading the binned file (through ncdump: its text is all we need)

def ncvar(path, name):
    text = subprocess.run(["ncdump", "-v", name, path], check=True, capture_output=True, text=True).stdout
    body = text[text.index("data:"):]
    m = re.search(r"\b%s\s*=(.*?);" % re.escape(name), body, re.S)
    # ncdump prints a value equal to the default fill as "_": for the 16-bit
    # relative coordinates that is -32767 (32769 as the unsigned value).
    return [FILL.get(v.strip(), None) or int(v) for v in m.group(1).replace("\n", " ").split(",") if v.strip()]


class Binned:
    def __init__(self, resolution):
        path = SOURCE % resolution
        if not os.path.exists(path):
            sys.exit("%s not found: apt-get install gmt-gshhg-high gmt-gshhg-full netcdf-bin" % path)
        self.bin_size = ncvar(path, "Bin_size_in_minutes")[0] / 60.0
        self.nx = ncvar(path, "N_bins_in_360_longitude_range")[0]
        self.first_seg = ncvar(path, "Id_of_first_segment_in_a_bin")
        self.n_segs = ncvar(path, "N_segments_in_a_bin")
        self.seg_info = ncvar(path, "Embedded_npts_levels_exit_entry_for_a_segment")
        self.first_pt = ncvar(path, "Id_of_first_point_in_a_segment")
        self.dx = ncvar(path, "Relative_longitude_from_SW_corner_of_bin")
        self.dy = ncvar(path, "Relative_latitude_from_SW_corner_of_bin")

    def pieces(self, box):
        """Shoreline pieces (lists of (lat, lon), longitudes -180..180) of
        every bin that meets box = (lat1, lon1, lat2, lon2)."""
        lat1, lon1, lat2, lon2 = box
        scale = self.bin_size / 65535.0
        out = []
        for b in range(len(self.first_seg)):
            col, row = b % self.nx, b // self.nx
            lon_sw = col * self.bin_size
            lat_sw = 90.0 - (row + 1) * self.bin_size
            west = lon_sw - 360.0 if lon_sw >= 180.0 else lon_sw
            if lat_sw > lat2 or lat_sw + self.bin_size < lat1:
                continue
            if west > lon2 or west + self.bin_size < lon1:
                continue
            for s in range(self.first_seg[b], self.first_seg[b] + self.n_segs[b]):
                info = self.seg_info[s]
                if (info >> 6) & 7 != SHORE_LEVEL:
                    continue
                n, p0 = info >> 9, self.first_pt[s]
                out.append([(lat_sw + (self.dy[k] & 0xFFFF) * scale, west + (self.dx[k] & 0xFFFF) * scale)
                            for k in range(p0, p0 + n)])
        return out


# ---- Shaping the pieces

def near(a, b):
    return abs(a[0] - b[0]) < 1e-6 and abs(a[1] - b[1]) < 1e-6


def join(pieces):
    """Pieces cut at bin edges are joined end to start again."""
    lines = [p for p in pieces if len(p) >= 2]
    joined = True
    while joined:
        joined = False
        for i, a in enumerate(lines):
            for j, b in enumerate(lines):
                if i != j and near(a[-1], b[0]):
                    lines[i] = a + b[1:]
                    del lines[j]
                    joined = True
                    break
            if joined:
                break
    return lines


def clip(lines, box):
    """Keeps the runs of points inside the box."""
    lat1, lon1, lat2, lon2 = box
    out = []
    for line in lines:
        run = []
        for p in line:
            if lat1 <= p[0] <= lat2 and lon1 <= p[1] <= lon2:
                run.append(p)
            else:
                if len(run) >= 2:
                    out.append(run)
                run = []
        if len(run) >= 2:
            out.append(run)
    return out


def shore(binned, box):
    return clip(join(binned.pieces(box)), box)


# ---- The maps

def taiwan(binned):
    box = (21.7, 118.9, 25.6, 122.3)
    lines = shore(binned, box)
    ml.write_coast(os.path.join(TOP, "Data/Coast/taiwan.cst"), lines, box)
    return sum(len(l) for l in lines)


def dms(d, m, s):
    return d + m / 60.0 + s / 3600.0


def providence(binned):
    box = (40.95, -71.65, 41.85, -70.5)
    coast = ml.GeoLayer("shore", "Narragansett Bay shoreline", (230, 200, 90), width=1)
    for line in shore(binned, box):
        coast.shape(ml.POLYLINE, "shore", [line])
    marks = ml.GeoLayer("marks", "Channel marks", (255, 80, 80), width=4, label_field=2)
    # The East Passage up to the Providence River, buoyed on both sides.
    channel = [(41.44, -71.350), (41.50, -71.340), (41.55, -71.345), (41.60, -71.360), (41.65, -71.385),
               (41.70, -71.350), (41.75, -71.370), (41.80, -71.3825)]
    for i, p in enumerate(channel):
        marks.point("buoy", (p[0], p[1] + 0.004), "can,C%d" % (2 * i + 1))
        marks.point("buoy", (p[0], p[1] - 0.004), "nun,N%d" % (2 * i + 2))
    marks.point("light", (41.449, -71.399), "light,Beavertail")
    lanes = ml.GeoLayer("lanes", "Traffic lanes", (120, 160, 255), width=1, label_field=0)
    lanes.shape(ml.POLYLINE, "east passage", [[(41.10, -71.30), (41.30, -71.34)] + channel])
    lanes.shape(ml.POLYLINE, "west passage", [[(41.30, -71.42), (41.45, -71.415), (41.55, -71.41)]])
    anchor = ml.GeoLayer("anchorage", "Anchorage areas", (90, 220, 220), width=1, label_field=0)
    anchor.shape(ml.POLYGON, "A", [[(41.36, -71.30), (41.36, -71.24), (41.40, -71.24), (41.40, -71.30), (41.36, -71.30)]])
    depths = ml.GeoLayer("soundings", "Soundings", (170, 170, 255), width=2, label_field=0)
    depths.shape(ml.MULTIPOINT, "depths", [[(41.05 + 0.025 * i, -71.45 + 0.07 * ((i * 7) % 11)) for i in range(14)]])
    ml.write_geo(os.path.join(TOP, "Data/ArcInfo/providence.geo"), box, [coast, anchor, lanes, depths, marks])
    return sum(len(f[4]) for f in coast.features)


def laspezia(binned):
    box = (43.98, 9.70, 44.16, 10.02)
    coast = ml.GeoLayer("shore", "Golfo della Spezia shoreline", (230, 200, 90), width=1)
    for line in shore(binned, box):
        coast.shape(ml.POLYLINE, "shore", [line])
    works = ml.GeoLayer("works", "Breakwater and piers", (200, 200, 200), width=3, filled=1, label_field=0)
    works.shape(ml.POLYGON, "molo", [[(44.1010, 9.8380), (44.1020, 9.8380), (44.0965, 9.8470), (44.0955, 9.8465)]])
    works.shape(ml.POLYGON, "banchina", [[(44.1045, 9.8480), (44.1050, 9.8530), (44.1005, 9.8545), (44.1000, 9.8500)]])
    rada = ml.GeoLayer("rada", "Roadstead anchorages", (90, 220, 220), width=1, label_field=1)
    for i, (lat, lon) in enumerate([(44.087, 9.845), (44.090, 9.865), (44.072, 9.875)]):
        rada.shape(ml.POLYLINE, "A%d" % (i + 1), [[(lat - 0.003, lon - 0.004), (lat - 0.003, lon + 0.004),
                                                   (lat + 0.003, lon + 0.004), (lat + 0.003, lon - 0.004),
                                                   (lat - 0.003, lon - 0.004)]], "A%d,anchorage" % (i + 1))
    lights = ml.GeoLayer("lights", "Lights", (255, 80, 80), width=4, label_field=1)
    lights.point("diga ovest", (44.0685, 9.8573), "diga@ovest,Fl.G")
    lights.point("diga est", (44.0800, 9.8810), "diga@est,Fl.R")
    lights.point("Tino", (44.0270, 9.8505), "Tino,Fl(3)")
    ml.write_geo(os.path.join(TOP, "Data/ArcInfo/laspeziarada.geo"), box, [coast, rada, works, lights])
    return sum(len(f[4]) for f in coast.features)


def main():
    print("taiwan.cst: %d shoreline points" % taiwan(Binned("h")))
    full = Binned("f")
    print("providence.geo: %d shoreline points" % providence(full))
    print("laspeziarada.geo: %d shoreline points" % laspezia(full))


if __name__ == "__main__":
    main()
