// navchartdb.cpp -- the nautical chart layer: the ".nav" reader, the
// class links and boxes, the projection of every point for the current
// display mode, and the drawing by geometry and area class.
//
// All layer state is in s_nav. A load reads the whole file into fresh
// charts first and only then replaces the loaded ones, so a file that
// breaks off or lies about its counts changes nothing.
//
// Sections: State, Reading, Loading and commands, Boxes and projection,
// Drawing, Read-outs.

#include "navchartdb.h"

#include "bmode.h"
#include "log.h"
#include "num.h"
#include "plat_fs.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "util.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// ---- State

struct NavChartDbState {
    std::vector<NavChart> charts;   // in file order
    Position corner1;      // the file's box; kind 2 at init, metric after a load
    Position corner2;
    int      displayed;    // 0 until a file is loaded
    int      version;      // of the file loaded last, 0 for none
    std::vector<DrawPoint> fill;   // scratch of one filled area, sized at load
};

static NavChartDbState s_nav;

constexpr int kMaxPixels = 64;   // sizes and widths beyond this are not a chart's

// Area colours by S-57 class, packed 0x00BBGGRR.
constexpr int kSeaColour      = 14861185;   // 129, 195, 226
constexpr int kBuiltUpColour  = 4234678;    // 182, 157, 64
constexpr int kLandColour     = 8111564;    // 204, 197, 123

void NavChartDb_init() {
    s_nav.charts.clear();
    // The corners get their latitude-longitude kind back here, because NavChartDb_load leaves them
    // metric.
    Position_clear(&s_nav.corner1);
    Position_clear(&s_nav.corner2);
    s_nav.corner1.kind = PositionLatLon;
    s_nav.corner2.kind = PositionLatLon;
    s_nav.displayed = 0;
    s_nav.version = 0;
}

// ---- Reading

struct NavRead {
    FILE*       file;
    int         version;
    const char* error;   // what was wrong, for the log line
};

// Returns false so that a reader can record the reason and stop in one statement. The reason is
// kept as a pointer, so it must outlive the reading; the callers pass string literals.
static bool fail(NavRead* r, const char* what) {
    r->error = what;
    return false;
}

// A negative count is refused like an unreadable one, so the loops that use the count never see
// one. It sets no error itself; the caller names what was being counted.
static bool readCount(NavRead* r, int* count) { return Util_readInt(r->file, count) && *count >= 0; }

static int16_t toShort(int v) { return Num_toShort(v); }

// strncpy writes no zero byte when the text fills the room, so the last byte is set by hand. With
// size 10, a name of 12 characters keeps its first 9. A null text becomes an empty name.
static void copyBounded(char* out, int size, const char* text) {
    strncpy(out, text ? text : "", (size_t)size - 1);
    out[size - 1] = 0;
}

static bool readAttribute(NavRead* r, ChartAttribute* a) {
    copyBounded(a->name, kChartAttributeNameSize, Util_readWord(r->file));
    int type = 0;
    if (!Util_readInt(r->file, &type)) return fail(r, "bad attribute type");
    // The type decides whether a value follows in the file. For a type other than 1, 2 or 3
    // nothing more is read, and the next word belongs to whatever comes next.
    a->type = toShort(type);
    if (a->type == 1 && !Util_readInt(r->file, &a->intValue)) return fail(r, "bad integer attribute");
    if (a->type == 2 && !Util_readFloat(r->file, &a->realValue)) return fail(r, "bad real attribute");
    if (a->type == 3) a->text = Util_readWord(r->file);
    return true;
}

// Reads one part and keeps coords at three floats per point, so point i has its coordinates at 3 *
// i. The projection and the boxes index by this rule.
static bool readPart(NavRead* r, ChartPart* part) {
    int count = 0;
    if (!readCount(r, &count)) return fail(r, "bad point count");
    const int perPoint = r->version >= 112 ? 3 : 2;
    // The vectors grow point by point instead of being reserved from the count, so a count far
    // larger than the file ends at the first missing number, not in a huge allocation.
    for (int i = 0; i < count; i++) {
        // Files before version 112 give two numbers per point; the height then stays at this 0.
        float v[3] = {0.0f, 0.0f, 0.0f};
        if (!Util_readFloats(r->file, v, perPoint)) return fail(r, "file ends inside a part");
        if (std::fabs(v[0]) > 90.0f || std::fabs(v[1]) > 360.0f || std::fabs(v[2]) > 1.0e6f)
            return fail(r, "point out of range");
        part->coords.insert(part->coords.end(), v, v + 3);
        // Screen position and flag are placeholders until projectPoint fills them.
        part->points.push_back(DrawPoint{0.0f, 0.0f, 1.0f});
    }
    return true;
}

static bool readFeature(NavRead* r, ChartFeature* f) {
    int head[8], count = 0;
    if (!Util_readInts(r->file, head, 8)) return fail(r, "bad feature head");
    // Of the eight head numbers only the class id is kept; the others are read to bring the file
    // to the attribute count.
    f->classId = head[3];
    // The link to the class table is made by rebuildChart; until then the feature counts as having
    // no class and would not be drawn.
    f->classIndex = -1;
    if (!readCount(r, &count)) return fail(r, "bad attribute count");
    for (int i = 0; i < count; i++) {
        f->attributes.emplace_back();
        if (!readAttribute(r, &f->attributes.back())) return false;
    }
    // The geometry line holds the geometry kind and then the number of parts. An unknown kind is
    // accepted here and skipped when drawing.
    int geom[2];
    if (!Util_readInts(r->file, geom, 2) || geom[1] < 0) return fail(r, "bad geometry line");
    f->geometry = geom[0];
    for (int i = 0; i < geom[1]; i++) {
        f->parts.emplace_back();
        if (!readPart(r, &f->parts.back())) return false;
    }
    return true;
}

static bool readClass(NavRead* r, ChartClass* c) {
    int head[5];
    float rgb[3];
    if (!Util_readInts(r->file, head, 5)) return fail(r, "bad class line");
    if (!Util_readFloats(r->file, rgb, 3)) return fail(r, "bad class colour");
    c->id = head[0];
    // The conversion saturates, so a size of 40000 is stored as 32767 instead of wrapping to a
    // negative one.
    c->size = toShort(head[2]);
    c->hidden = toShort(head[4]);
    c->red = rgb[0];
    c->green = rgb[1];
    c->blue = rgb[2];
    c->name = Util_readWord(r->file);
    // A second word follows the class name; it is read only to move past it.
    Util_readWord(r->file);
    return true;
}

// Charts of version 114 and later carry the line style in a seventh
// number; earlier ones draw every line stippled.
static bool readChart(NavRead* r, NavChart* chart) {
    int flags[7];
    float box[4];
    const int n = r->version >= 114 ? 7 : 6;
    if (!Util_readInts(r->file, flags, n)) return fail(r, "bad chart line");
    // The numbers not used here still have to be read, or the box after them would be read from
    // the wrong place.
    chart->hidden = flags[0];
    chart->outlineOnly = flags[3];
    chart->lineStyle = r->version >= 114 ? flags[4] : 1;
    if (!Util_readFloats(r->file, box, 4)) return fail(r, "bad chart box");
    copyBounded(chart->name, kChartNameSize, Util_readWord(r->file));
    int count = 0;
    if (!readCount(r, &count)) return fail(r, "bad class count");
    for (int i = 0; i < count; i++) {
        chart->classes.emplace_back();
        if (!readClass(r, &chart->classes.back())) return false;
    }
    if (!readCount(r, &count)) return fail(r, "bad feature count");
    for (int i = 0; i < count; i++) {
        chart->features.emplace_back();
        if (!readFeature(r, &chart->features.back())) return false;
    }
    return true;
}

// A first number above 100 is the version, followed by an accuracy;
// otherwise it is the accuracy of a file without version.
static bool readFile(NavRead* r, std::vector<NavChart>* charts, Position* c1, Position* c2) {
    int first = 0, accuracy = 0, options[4], count = 0;
    float box[4];
    if (!Util_readInt(r->file, &first)) return fail(r, "no head");
    r->version = first > 100 ? first : 0;
    if (r->version && !Util_readInt(r->file, &accuracy)) return fail(r, "bad accuracy");
    if (!Util_readFloats(r->file, box, 4) || std::fabs(box[0]) > 90.0f || std::fabs(box[2]) > 90.0f ||
        std::fabs(box[1]) > 360.0f || std::fabs(box[3]) > 360.0f)
        return fail(r, "bad file box");
    Position_clear(c1);
    Position_clear(c2);
    Position_set(c1, box[0], box[1], 0.0f, PositionLatLon);
    Position_set(c2, box[2], box[3], 0.0f, PositionLatLon);
    const int nOptions = r->version >= 115 ? 4 : (r->version == 114 ? 3 : (r->version == 113 ? 2 : 0));
    if (!Util_readInts(r->file, options, nOptions)) return fail(r, "bad header options");
    if (!readCount(r, &count)) return fail(r, "bad chart count");
    for (int i = 0; i < count; i++) {
        // The chart is appended before it is read, so on a failure the number of charts is the
        // one-based number of the chart that broke off, which the log line of NavChartDb_load
        // prints.
        charts->emplace_back();
        NavChart& chart = charts->back();
        chart.lineStyle = 1;
        chart.index = i;
        if (!readChart(r, &chart)) return false;
    }
    return true;
}

// ---- Loading and commands

static FILE* openChartFile(const char* file) {
    FILE* f = Plat_openText(file);
    if (!f) f = Util_openTextIn(Runtime_dataRoot(), "/data/navchart/", file);
    if (!f) f = Util_openTextIn(".", "/", file);
    return f;
}

static void rebuildChart(NavChart* chart);

// The fill scratch holds the longest part of the file, so drawing never
// allocates.
static void sizeFillScratch() {
    size_t longest = 0;
    for (const NavChart& c : s_nav.charts)
        for (const ChartFeature& f : c.features)
            for (const ChartPart& p : f.parts) longest = std::max(longest, p.points.size());
    // Clearing first means that a reallocation has no old points to copy. The capacity never
    // shrinks, so a later file with shorter parts keeps the larger block.
    s_nav.fill.clear();
    s_nav.fill.reserve(longest);
}

// Parses into local charts and replaces the loaded ones only on success, then moves the radar to
// the new file. The order after the parse matters: the centre is computed while the corners are
// still in degrees, the extent after they are metric, and the projection comes last because it
// depends on both the radar position and the ranges.
int NavChartDb_load(const char* file) {
    if (!file) file = "";
    FILE* f = openChartFile(file);
    if (!f) {
        Log_printf("Cannot load NavChart: %s\n", file);
        return 0;
    }
    NavRead r{f, 0, nullptr};
    std::vector<NavChart> charts;
    Position c1, c2;
    const bool ok = readFile(&r, &charts, &c1, &c2);
    fclose(f);
    if (!ok) {
        // The chart number is 0 when the head itself was bad, and 3 when reading stopped inside
        // the third chart.
        Log_printf("Cannot load NavChart: %s (%s in chart %d)\n", file, r.error, (int)charts.size());
        return 0;
    }
    s_nav.charts = std::move(charts);
    s_nav.version = r.version;
    sizeFillScratch();
    // This gives the boxes and class links. The screen points it also computes still belong to the
    // old view and are replaced by NavChartDb_project below.
    for (NavChart& chart : s_nav.charts) rebuildChart(&chart);
    Radar_setCoordinates((c1.x + c2.x) * 0.5f, (c1.y + c2.y) * 0.5f, 0.0f, PositionLatLon);
    Position_toMetric(&c1);
    Position_toMetric(&c2);
    s_nav.corner1 = c1;
    s_nav.corner2 = c2;
    // The extent is the full width of the box in kilometres, not half of it: corners at -50000 and
    // 50000 metres give 100.
    const float extent = std::fabs(c2.x - c1.x) / 1000.0f;
    Radar_setRanges(extent, extent);
    NavChartDb_project();
    s_nav.displayed = 1;
    return 1;
}

// Only the flag changes. Projection does not look at it, so a hidden layer keeps its points up to
// date and can be shown again without a rebuild.
void NavChartDb_display(int on) { s_nav.displayed = on; }

void NavChartDb_freeMem() {
    s_nav.charts.clear();
    // Clearing alone would keep the vector's own storage. The version, the corners and the fill
    // scratch are left as they are.
    s_nav.charts.shrink_to_fit();
    s_nav.displayed = 0;
}

// ---- Boxes and projection

static void projectPoint(int mode, const float* c, DrawPoint* d) {
    Position p;
    Position_clear(&p);
    Position_set(&p, c[0], c[1], c[2], PositionLatLon);
    Position_toMetric(&p);
    Radar_worldToScreen(&p, &d->x, &d->y);
    d->visible = 1.0f;
    // The tests take whole units; Num_toInt saturates, so a point projected very far away still
    // gives a valid integer.
    const int x = Num_toInt(d->x), y = Num_toInt(d->y);
    if (mode == 1) {
        if (Draw_isOutOfView(x, y, 0)) d->visible = 0.0f;
    } else if (mode == 2) {
        // With both rings on, a point has to pass both tests; either one alone can hide it.
        if (CRing_isOn() && CRing_isOutside(x, y, 0)) d->visible = 0.0f;
        if (ARing_isOn() && ARing_isOutside(x, y, 0)) d->visible = 0.0f;
    } else if (mode == 4) {
        // Mode 4 replaces the projected position by bearing and range from the radar, with the
        // distance converted from metres to kilometres.
        d->x = BMode_azimuthToX(Radar_bearingTo(&p));
        d->y = BMode_rangeToY(Radar_distanceTo(&p) / 1000.0f);
    }
}

static void projectChart(NavChart* chart) {
    const int mode = g_runtime.radarMode;
    for (ChartFeature& f : chart->features)
        for (ChartPart& part : f.parts)
            for (size_t i = 0; i < part.points.size(); i++) projectPoint(mode, &part.coords[3 * i], &part.points[i]);
}

static void widen(float* lo, float* hi, float lat, float lon) {
    lo[0] = std::min(lo[0], lat);
    lo[1] = std::min(lo[1], lon);
    hi[0] = std::max(hi[0], lat);
    hi[1] = std::max(hi[1], lon);
}

// When two classes share an id, the first one in the file is taken.
static int findClass(const NavChart& chart, int id) {
    for (size_t i = 0; i < chart.classes.size(); i++)
        if (chart.classes[i].id == id) return (int)i;
    return -1;
}

// Recomputes what follows from the charts' own data: both levels of boxes, the class links and the
// screen points. It has to run again after the class table or the coordinates change, since
// drawing trusts classIndex without checking its upper bound.
static void rebuildChart(NavChart* chart) {
    // The boxes start inverted so that the first point sets both ends. A chart or feature without
    // points keeps this inverted box, with its minimum above its maximum.
    float lo[2] = {1e10f, 1e10f}, hi[2] = {-1e10f, -1e10f};
    for (ChartFeature& f : chart->features) {
        f.boxMin[0] = f.boxMin[1] = 1e10f;
        f.boxMax[0] = f.boxMax[1] = -1e10f;
        for (const ChartPart& part : f.parts)
            for (size_t i = 0; i < part.points.size(); i++) {
                widen(lo, hi, part.coords[3 * i], part.coords[3 * i + 1]);
                widen(f.boxMin, f.boxMax, part.coords[3 * i], part.coords[3 * i + 1]);
            }
        f.classIndex = findClass(*chart, f.classId);
    }
    Position_set(&chart->box[0], lo[0], lo[1], 0.0f, PositionLatLon);
    Position_set(&chart->box[1], hi[0], hi[1], 0.0f, PositionLatLon);
    projectChart(chart);
}

void NavChartDb_rebuild() {
    for (NavChart& chart : s_nav.charts) rebuildChart(&chart);
}

void NavChartDb_project() {
    for (NavChart& chart : s_nav.charts) projectChart(&chart);
}

// ---- Drawing

static float pixels(int16_t size, float factor) {
    const float v = (float)Num_clamp((int)size, 1, kMaxPixels) * factor;
    return v > 0.0f ? v : 1.0f;
}

// Areas are filled from every point: GL clips, so land larger than the view
// is still filled when zoomed in. Outlines keep to the visible points.
static void drawArea(const NavChart& chart, const ChartClass& cls, const ChartPart& part) {
    int colour = 0;
    if (cls.name == "SEAARE" || cls.name == "LAKARE") colour = kSeaColour;
    else if (cls.name == "BUAARE") colour = kBuiltUpColour;
    else if (cls.name == "LNDARE") colour = kLandColour;
    else return;
    Draw_setColorRgb(colour);
    const int n = (int)part.points.size();
    if (chart.outlineOnly) {
        // The width is set each time because a line drawn earlier may have left a wider one.
        glLineWidth(1.0f);
        Draw_outline(n, part.points.data(), 1);
        return;
    }
    s_nav.fill.clear();
    // The fill works on a copy with each point marked visible, which leaves the flags in the part
    // as the projection set them. The scratch was reserved for the longest part, so nothing is
    // allocated here.
    for (const DrawPoint& d : part.points) s_nav.fill.push_back(DrawPoint{d.x, d.y, 1.0f});
    Draw_filledPolygon(n, s_nav.fill.data());
}

static void drawPart(const NavChart& chart, const ChartFeature& f, const ChartClass& cls, const ChartPart& part) {
    const int n = (int)part.points.size();
    switch (f.geometry) {
    case ChartPoint:
        Draw_setColor(cls.red, cls.green, cls.blue, 1.0f, 0.0f);
        glLineWidth(1.0f);
        // Only the first point of a part gets a cross, and the test for an empty part must come
        // before it is read.
        if (n > 0 && part.points[0].visible != 0.0f) Draw_cross(part.points[0].x, part.points[0].y, cls.size);
        break;
    case ChartLine:
        glColor3f(1.0f, 0.0f, 0.0f);
        if (chart.lineStyle == 1) {
            glLineWidth(pixels(cls.size, 1.0f));
            Draw_stippledPolyline(n, part.points.data(), 1);
        } else {
            glLineWidth(pixels(cls.size, 0.5f));
            Draw_polyline(n, part.points.data());
        }
        break;
    case ChartArea:
        drawArea(chart, cls, part);
        break;
    case ChartMultiPoint:
        Draw_setColor(cls.red, cls.green, cls.blue, 1.0f, 0.0f);
        glPointSize(pixels(cls.size, 1.0f));
        // The visible flags are not looked at here, so points outside the view or the rings are
        // handed over too.
        for (const DrawPoint& d : part.points) Draw_point(d.x, d.y);
        break;
    default:
        break;
    }
}

static void drawChart(const NavChart& chart) {
    for (const ChartFeature& f : chart.features) {
        // This test has to come before the class lookup, as an index of -1 would read outside the
        // class table.
        if (f.geometry == 0 || f.classIndex < 0) continue;
        const ChartClass& cls = chart.classes[(size_t)f.classIndex];
        if (cls.hidden) continue;
        for (const ChartPart& part : f.parts) drawPart(chart, f, cls, part);
    }
}

void NavChartDb_draw() {
    if (!s_nav.displayed) return;
    for (const NavChart& chart : s_nav.charts)
        if (!chart.hidden) drawChart(chart);
}

// ---- Read-outs

int NavChartDb_chartCount() { return (int)s_nav.charts.size(); }

// The pointer refers to the layer's own storage and is valid only until the next successful load,
// NavChartDb_freeMem or NavChartDb_init.
const NavChart* NavChartDb_chart(int i) {
    if (i < 0 || i >= (int)s_nav.charts.size()) return nullptr;
    return &s_nav.charts[i];
}

int NavChartDb_isDisplayed() { return s_nav.displayed; }
int NavChartDb_version() { return s_nav.version; }
