"""maplayers.py -- writers of the engine's map files, shared by the map
generators in this folder.

    Coast(...).write(path)       ".cst": latitude/longitude polylines
    GeoFile(...).write(path)     ".geo": ArcInfo layers of shapes
    NavFile(...).write(path)     ".nav": charts of S-57 classes and features

Coordinates are (latitude, longitude) pairs in degrees; text words that hold
blanks are written with '@' (the engine reads '@' back as a blank) and an
empty word as "***". Python 3 standard library only.
"""


def word(text):
    return text.replace(" ", "@") if text else "***"


def write_coast(path, polylines, box):
    """polylines: lists of (lat, lon); box: (lat1, lon1, lat2, lon2)."""
    out = [str(len(polylines))]
    for line in polylines:
        out.append(str(len(line)))
        out.extend("%.5f\t%.5f" % p for p in line)
        lats = [p[0] for p in line]
        lons = [p[1] for p in line]
        out.append("%.5f\t%.5f\t%.5f\t%.5f" % (min(lats), min(lons), max(lats), max(lons)))
    out.append("%.5f\t%.5f\t%.5f\t%.5f" % box)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


# ---- ArcInfo

POINT, POLYLINE, POLYGON, MULTIPOINT, MULTIPATCH = 1, 3, 5, 8, 31


class GeoLayer:
    """One layer: colour is (r, g, b) 0..255; features are added with the
    shape methods. Parts of one shape are lists of points; every part after
    the first starts with a pen-up."""

    def __init__(self, name, title, colour, width=1, filled=0, label_field=1):
        self.name, self.title = name, title
        self.colour, self.width, self.filled = colour, width, filled
        self.label_field = label_field
        self.features = []

    def _add(self, shape, label, attributes, body, pts):
        self.features.append((shape, label, attributes, body, pts))

    def point(self, label, p, attributes=""):
        self._add(POINT, label, attributes or label, ["%.6f\t%.6f" % p, "0\t0"], [p])

    def _parts(self, parts, part_type=0):
        lines, pts = [], []
        for i, part in enumerate(parts):
            for j, p in enumerate(part):
                lines += ["%.6f\t%.6f" % p, "%d\t%d" % (1 if (j == 0 and i > 0) else 0, part_type)]
                pts.append(p)
        return lines, pts

    def shape(self, shape, label, parts, attributes=""):
        lines, pts = self._parts(parts)
        self._add(shape, label, attributes or label, ["0\t0", str(len(pts))] + lines, pts)

    def patch(self, label, outline, fans, attributes=""):
        o_lines, o_pts = self._parts([outline])
        t_lines, t_pts = [], []
        for fan in fans:
            for j, p in enumerate(fan):
                t_lines += ["%.6f\t%.6f" % p, "%d\t1" % (1 if j == 0 else 0)]
                t_pts.append(p)
        body = ["0\t0", str(len(o_pts))] + o_lines + [str(len(t_pts))] + t_lines
        self._add(MULTIPATCH, label, attributes or label, body, o_pts + t_pts)

    def lines(self):
        allpts = [p for f in self.features for p in f[4]]
        lats = [p[0] for p in allpts] or [0]
        lons = [p[1] for p in allpts] or [0]
        r, g, b = self.colour
        out = ["0\t%d\t0\t%d\t%d\t%d" % (self.label_field, self.filled, self.width, r | (g << 8) | (b << 16)),
               "%.6f\t%.6f\t%.6f\t%.6f" % (min(lats), min(lons), max(lats), max(lons)),
               word(self.name), word(self.title), "1", str(len(self.features))]
        for shape, label, attributes, body, pts in self.features:
            plat = [p[0] for p in pts]
            plon = [p[1] for p in pts]
            out += ["%d\t0\t0" % shape,
                    "%.6f\t%.6f\t%.6f\t%.6f" % (min(plat), min(plon), max(plat), max(plon)),
                    "0\t0\t0", word(label), word(attributes)] + body
        return out


def write_geo(path, box, layers, accuracy=1):
    """An ArcInfo file of version 113 with geodetic layers."""
    out = ["113\t%d" % accuracy, "%.6f\t%.6f\t%.6f\t%.6f" % box, "0", str(len(layers))]
    for layer in layers:
        out += layer.lines()
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")


# ---- Nautical charts

POINT_GEOM, LINE_GEOM, AREA_GEOM, MULTIPOINT_GEOM = 1, 2, 3, 4


class Chart:
    """One chart: classes by S-57 name with a colour (0..1) and size; the
    features reference a class and carry parts of (lat, lon) or
    (lat, lon, height)."""

    def __init__(self, name):
        self.name = name
        self.classes = []    # (id, name, size, (r, g, b))
        self.features = []   # (class id, geometry, parts, attributes)

    def add_class(self, name, colour=(1, 1, 1), size=1):
        cid = len(self.classes) + 1
        self.classes.append((cid, name, size, colour))
        return cid

    def feature(self, cid, geometry, parts, attributes=()):
        """attributes: (name, value) with an int, float or text value."""
        self.features.append((cid, geometry, parts, attributes))

    def lines(self):
        out = ["0\t0\t0\t0\t1\t0\t0", "0\t0\t0\t0", word(self.name), str(len(self.classes))]
        for cid, name, size, (r, g, b) in self.classes:
            out += ["%d\t0\t%d\t0\t0" % (cid, size), "%.3f\t%.3f\t%.3f" % (r, g, b), word(name), word(name.lower())]
        out.append(str(len(self.features)))
        for cid, geometry, parts, attributes in self.features:
            out += ["0\t0\t0\t%d\t0\t0\t0\t0" % cid, str(len(attributes))]
            for name, value in attributes:
                if isinstance(value, int):
                    out += [word(name), "1", str(value)]
                elif isinstance(value, float):
                    out += [word(name), "2", "%g" % value]
                else:
                    out += [word(name), "3", word(value)]
            out.append("%d\t%d" % (geometry, len(parts)))
            for part in parts:
                out.append(str(len(part)))
                for p in part:
                    h = p[2] if len(p) > 2 else 0.0
                    out.append("%.6f\t%.6f\t%.1f" % (p[0], p[1], h))
        return out


def write_nav(path, box, charts):
    """A chart file of version 114 (three header options, line styles)."""
    out = ["114\t1", "%.6f\t%.6f\t%.6f\t%.6f" % box, "0\t0\t0", str(len(charts))]
    for chart in charts:
        out += chart.lines()
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")
