#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into tests/fuzz/corpus/<target>/.

Each corpus starts from the project's own files: the data folder's maps,
charts, range-gate files and sprites (long files are cut to their first
lines so a seed stays small), and small fixtures in the forms the tests use
(elevation files of every version, sprites of every depth, a datagram of
every known length, a slot for every command). Run it again after a data
file changes; the output is committed.
"""
import os
import struct
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(TOP, "tests", "fuzz", "corpus")
MAX_SEED = 8192


def put(target, name, data):
    folder = os.path.join(OUT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def head(path, limit=MAX_SEED):
    """The file, or its first whole lines up to `limit` bytes."""
    with open(os.path.join(TOP, path), "rb") as f:
        data = f.read()
    if len(data) <= limit:
        return data
    cut = data.rfind(b"\n", 0, limit)
    return data[: cut + 1 if cut > 0 else limit]


def tga(width, height, bits, image_type=2):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0,
                         width, height, bits, 0)
    return header + bytes((i * 37) & 0xFF for i in range(width * height * bits // 8))


def corner(x, y, kind, extra):
    return "%f\t%f\t%f\n%d\t0\t0\n%f\n" % (x, y, 0.0, kind, extra)


def elev(version, cols=2, rows=3):
    out = "2" + ("" if version < 0 else " %d" % version) + "\n"
    out += "0\t0\t0\t255\n100\t255\t0\t0\n1\n"
    out += corner(10.0, 20.0, 2, 0.0) + corner(10.1, 20.1, 2, 0.0)
    out += "0\t%d\t%d\t7\t8\n1.5\t2.5\nT1\n" % (cols, rows)
    out += corner(10.0, 20.0, 2, 1.0) + corner(10.1, 20.1, 2, 3.0)
    if version >= 104:
        out += corner(10.1, 20.0, 2, 2.0) + corner(10.0, 20.1, 2, 4.0)
    data = out.encode()
    samples = [(i * 41) % 300 for i in range(cols * rows)]
    if version <= 100:
        data += ("\t".join(str(v) for v in samples) + "\n").encode()
    else:
        width = 2 if version <= 102 else 4
        for v in samples:
            data += (v & (0xFFFF if width == 2 else 0xFFFFFFFF)).to_bytes(width, "little")
    return data + b"END\n"


def command_rows():
    """Command names in the order of commands.def (the dispatcher's order)."""
    names = []
    with open(os.path.join(TOP, "engine", "commands.def")) as f:
        for line in f:
            if line.startswith("TERUX_COMMAND("):
                names.append(line[len("TERUX_COMMAND("):].split(",")[0].strip())
    return names


def slot(i0=0, i1=0, i2=0, f0=0.0, f1=0.0, f2=0.0, s0=b"", s1=b"", s2=b"", name=b""):
    return (name.ljust(52, b"\0") + struct.pack("<iiifff", i0, i1, i2, f0, f1, f2)
            + s0.ljust(100, b"\0") + s1.ljust(100, b"\0") + s2.ljust(100, b"\0"))


def main():
    # Sprites: the shipped ones and one of each depth and type.
    for name in ("plot1.tga", "plot2.tga"):
        put("fuzz_tga", name, head("Data/Echoes/" + name, 1 << 20))
    for bits, kind in ((8, 3), (24, 2), (32, 2)):
        put("fuzz_tga", "tiny%d.tga" % bits, tga(2, 4, bits, kind))

    put("fuzz_coastdb", "taiwan_head.cst", head("Data/Coast/taiwan.cst"))
    put("fuzz_coastdb", "one_line.cst", "-1\t-1\t1\t1\n3\n0.0\t0.0\n0.5\t0.0\n1.0\t0.0\n0\t0\t1.0\t0\n")
    put("fuzz_coastdb", "attributes.cst", "-1\t-1\t1\t1\r\n2 1\r\n0.0\t0.0\r\n1.0\t0.5\r\n")

    for name in ("airport.geo", "laspeziarada.geo", "providence.geo"):
        put("fuzz_arcinfdb", name, head("Data/ArcInfo/" + name))
    put("fuzz_navchartdb", "sorelle_head.nav", head("Data/NavChart/sorelle.nav"))
    put("fuzz_navchartdb", "sorelle.nav", head("Data/NavChart/sorelle.nav", 1 << 20))

    for version in (-1, 100, 101, 102, 103, 104):
        put("fuzz_dteddb", "v%d.elev" % version, elev(version))

    put("fuzz_rangegate_map", "RadarMap_5GHz_head", head("Data/RawData/RadarMap_5GHz"))
    for name in ("A340.rglib", "F16.rglib"):
        put("fuzz_rangegate_library", name, head("Data/RawData/" + name))
        # An extract is one signature of a library: its head cut after the name line.
        lib = head("Data/RawData/" + name).split(b"\n", 1)[1]
        put("fuzz_rangegate_extract", name + ".dot", lib.split(b"\n", 2)[2])

    # The cockpit's replay: the shipped one's first lines, and lines of every kind.
    if os.path.exists(os.path.join(TOP, "Data/Cockpit/fdtest.txt")):
        put("fuzz_replay", "fdtest_head.txt", head("Data/Cockpit/fdtest.txt", 4096))
    put("fuzz_replay", "kinds.txt", "0\t1\t1\t-2.1\t0.0\t101.2\t11\tALPHA\t0\t8\t0\t1\n"
        "1\t2\t2\t0.5\t0.0\t20.0\t0\tX\t-2\t3\t4\t2\r\n"
        "2\t3\t3\tnan\t0\t1e39\t5\tTOOLONGNAMEFORTHEFIELD\t1\t1\t1\t3\n")

    # The raw-data file: a whole sweep of two cells and one or two rows an
    # azimuth, azimuths out of order; and the shipped recording's first blocks.
    sweep = b""
    for k in range(360):
        a = (k * 7) % 360
        rows = 1 + k % 2
        sweep += struct.pack("<HHH", a, 2, rows) + bytes((a + i) & 0xFF for i in range(2 * rows))
    put("fuzz_rawfeed", "small_sweep.nxraw", sweep)
    if os.path.exists(os.path.join(TOP, "Data/RawData/DB-SP-CS1.nxraw")):
        with open(os.path.join(TOP, "Data/RawData/DB-SP-CS1.nxraw"), "rb") as f:
            put("fuzz_rawfeed", "recording_head.nxraw", f.read(MAX_SEED))

    # The version server's reply: the forms it judges and one it does not.
    put("fuzz_version_reply", "up_to_date", "4.3 1\n")
    put("fuzz_version_reply", "newer", "  4.4\r\n12 rest\n")
    put("fuzz_version_reply", "html", "<html>404</html>")

    # Numbers and words: a separator byte, then text of the layer files.
    put("fuzz_util", "numbers", b"\x00" + b"1.5\t-2e3\t+7\n0.25\t1e-9\t.5\n")
    put("fuzz_util", "words", b"\x11" + b"Aprons@and@terminal *** 12 -3.5 x7 #tag\r\n")
    put("fuzz_util", "map_head", b"\x02" + head("Data/RawData/RadarMap_5GHz", 2048))

    # One datagram of every length the engine knows, and a slot image.
    for size in (8, 28, 32, 68, 376, 808, 2804, 6804):
        put("fuzz_udp", "len%d" % size, bytes((i * 13 + size) & 0xFF for i in range(size)))
    put("fuzz_udp", "command", slot(i0=1, f0=0.5, name=b"Runtime_setContrast"))

    # Bank images: a header with each batch committed, then records.
    for name, fields in (("echoes", (3, 1, 7, 0, 0, 0, 0, 0, 0, 0)), ("xechoes", (0, 0, 0, 4, 1, 9, 0, 0, 0, 0)),
                         ("video", (0, 0, 0, 0, 0, 0, 1, 5, 1, 3))):
        ec, er, es, xc, xr, xs, show, vc, vr, vs = fields
        header = struct.pack("<iiiifffffifiiiiiiiiiifihhhh", 496100, 300000, -1, 0,
                             -1.57, 1.57, 0.3, 100.0, 1.0, 0, 0.0,
                             ec, er, es, xc, xr, xs, show, vc, vr, vs, 0.5, 0, 0, 0, 0, 0)
        echo = struct.pack("<i20shhHhfffffffff", 11, b"ALPHA", 1, 0, 100, 0, 0.5, 0.0, 20000.0,
                           0.0, 0.0, 1.0, 10.0, 0.0, 5.0)
        xecho = struct.pack("<hHhhiffff", 0, 100, 0, 0, 0, 0.8, 0.4, 0.0, 15000.0)
        video = struct.pack("<ff", 3.0, 40.0) * 4
        area = max(len(echo), len(xecho), len(video))
        put("fuzz_bank", name, header + b"".join(x.ljust(area, b"\0") for x in (echo, xecho, video)))
    # The first byte names a row of the dispatcher; 0xF0 and above keep the slot's name.
    rows = command_rows()
    for i, name in enumerate(rows):
        args = slot(i0=1, i1=2, i2=3, f0=0.5, f1=1.5, f2=2.5, s0=b"nosuch.file")
        put("fuzz_commands", name, bytes([i % 0xF0]) + args)
    put("fuzz_commands", "unknown", b"\xF0" + slot(name=b"noSuchCommand"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
