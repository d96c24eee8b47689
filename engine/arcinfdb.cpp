// arcinfdb.cpp -- the ArcInfo map layer: the ".geo" reader, the projection
// of every shape for the current display mode, and the drawing of points,
// decimated lines, filled polygons, multipoints and multipatches.
//
// All layer state is in s_arc. A load reads the whole file into fresh
// layers first and only then replaces the loaded ones, so a file that
// breaks off or lies about its counts changes nothing.
//
// Sections: State, Reading, Loading and commands, Projection, Drawing,
// Read-outs.

#include "arcinfdb.h"

#include "bmode.h"
#include "draw.h"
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

struct ArcInfDbState {
    std::vector<ArcInfoLayer> layers;   // in file order
    Position corner1;      // the file's box; metric after a load
    Position corner2;
    int      accuracy;     // 1..100
    int      displayed;    // drawn when nonzero
    int      version;      // of the file loaded last, 0 for none
    std::vector<DrawPoint> fill;   // scratch of one filled part, sized at load
    std::vector<int> pairs;        // scratch: indices of the segments or points drawn
};

static ArcInfDbState s_arc;

constexpr int   kMaxAccuracy = 100;
constexpr float kMaxMetres   = 1.0e8f;   // metric coordinates beyond this are not a map
constexpr int   kMaxWidth    = 64;       // pixels; GL clamps lines and points anyway

void ArcInfDb_init() {
    s_arc.layers.clear();
    Position_clear(&s_arc.corner1);
    Position_clear(&s_arc.corner2);
    s_arc.corner1.kind = PositionLatLon;
    s_arc.corner2.kind = PositionLatLon;
    s_arc.version = 0;
    ArcInfDb_setAccuracy(1);
    s_arc.displayed = 1;
}

// ---- Reading

struct ArcRead {
    FILE*       file;
    int         version;
    const char* error;   // what was wrong, for the log line
};

static bool fail(ArcRead* r, const char* what) {
    r->error = what;
    return false;
}

// A point of a geodetic layer is latitude, longitude in degrees and is
// converted; a point of a metric layer is metres and kept.
static bool makePosition(float x, float y, int geodetic, Position* p) {
    if (geodetic ? (std::fabs(x) > 90.0f || std::fabs(y) > 360.0f)
                 : (std::fabs(x) > kMaxMetres || std::fabs(y) > kMaxMetres))
        return false;
    Position_clear(p);
    Position_set(p, x, y, 0.0f, geodetic ? PositionLatLon : PositionMetric);
    if (geodetic) Position_toMetric(p);
    return true;
}

static bool readBox(ArcRead* r, int geodetic, Position* c1, Position* c2) {
    float v[4];
    return Util_readFloats(r->file, v, 4) && makePosition(v[0], v[1], geodetic, c1) &&
           makePosition(v[2], v[3], geodetic, c2);
}

static bool readPoints(ArcRead* r, int geodetic, std::vector<ArcInfoPoint>* out) {
    int count = 0;
    if (!Util_readInt(r->file, &count) || count < 0) return fail(r, "bad point count");
    for (int i = 0; i < count; i++) {
        float xy[2];
        int flags[2];
        if (!Util_readFloats(r->file, xy, 2) || !Util_readInts(r->file, flags, 2)) return fail(r, "file ends inside a shape");
        ArcInfoPoint p{};
        if (!makePosition(xy[0], xy[1], geodetic, &p.position)) return fail(r, "point out of range");
        p.newPart = flags[0];
        p.partType = flags[1];
        p.visible = 1;
        out->push_back(p);
    }
    return true;
}

static bool readGeometry(ArcRead* r, int geodetic, ArcInfoFeature* f) {
    int unused[2];
    switch (f->type) {
    case ArcInfoPointType: case ArcInfoPointZ: {
        float xy[2];
        int flags[2];
        ArcInfoPoint p{};
        if (!Util_readFloats(r->file, xy, 2) || !Util_readInts(r->file, flags, 2)) return fail(r, "file ends inside a point");
        if (!makePosition(xy[0], xy[1], geodetic, &p.position)) return fail(r, "point out of range");
        p.newPart = flags[0];
        p.partType = flags[1];
        p.visible = 1;
        f->points.push_back(p);
        return true;
    }
    case ArcInfoPolyLine: case ArcInfoPolygon: case ArcInfoMultiPoint: case ArcInfoPolyLineZ:
    case ArcInfoPolygonZ: case ArcInfoMultiPointZ: case ArcInfoMultiPointM:
        if (!Util_readInts(r->file, unused, 2)) return fail(r, "bad part head");
        return readPoints(r, geodetic, &f->points);
    case ArcInfoMultiPatch:
        if (!Util_readInts(r->file, unused, 2)) return fail(r, "bad patch head");
        return readPoints(r, geodetic, &f->points) && readPoints(r, geodetic, &f->triangles);
    default:
        return true;   // no geometry; kept and never drawn
    }
}

static void copyName(char* out, const char* text) {
    strncpy(out, text ? text : "", kArcInfoNameSize - 1);
    out[kArcInfoNameSize - 1] = 0;
}

static bool readFeature(ArcRead* r, int geodetic, ArcInfoFeature* f) {
    int head[3];
    float reals[3];
    if (!Util_readInts(r->file, head, 3)) return fail(r, "bad feature head");
    f->type = head[0];
    if (!readBox(r, geodetic, &f->corner1, &f->corner2)) return fail(r, "bad feature box");
    if (r->version >= 111 && !Util_readFloats(r->file, reals, 3)) return fail(r, "bad feature reals");
    copyName(f->name, Util_readWord(r->file));
    f->text = Util_readWord(r->file);
    return readGeometry(r, geodetic, f);
}

// The layer's box stands before its geodetic line; it is kept as read and
// converted once the flag is known, like the points.
static bool readLayer(ArcRead* r, ArcInfoLayer* layer) {
    int head[6];
    float box[4];
    if (!Util_readInts(r->file, head, 6)) return fail(r, "bad layer head");
    layer->hidden = head[0];
    layer->labelField = head[1];
    layer->filled = head[3];
    layer->width = head[4];
    layer->colour = head[5];
    if (!Util_readFloats(r->file, box, 4)) return fail(r, "bad layer box");
    layer->name = Util_readWord(r->file);
    copyName(layer->title, Util_readWord(r->file));
    layer->geodetic = 1;
    if (r->version >= 112 && !Util_readInt(r->file, &layer->geodetic)) return fail(r, "bad geodetic line");
    if (!makePosition(box[0], box[1], layer->geodetic, &layer->corner1) ||
        !makePosition(box[2], box[3], layer->geodetic, &layer->corner2))
        return fail(r, "layer box out of range");
    int count = 0;
    if (!Util_readInt(r->file, &count) || count < 0) return fail(r, "bad feature count");
    for (int i = 0; i < count; i++) {
        layer->features.emplace_back();
        if (!readFeature(r, layer->geodetic, &layer->features.back())) return false;
    }
    return true;
}

// Distances along each list: a part starts at 0 (multipoints have no
// parts), a point feature has none.
static void setDistances(std::vector<ArcInfoPoint>& pts, bool parts) {
    for (size_t j = 0; j < pts.size(); j++) {
        const bool starts = j == 0 || (parts && pts[j].newPart != 0);
        pts[j].dist = starts ? 0.0f : Position_planarDistance(&pts[j - 1].position, &pts[j].position);
    }
}

static void prepareLayer(ArcInfoLayer* layer) {
    for (ArcInfoFeature& f : layer->features) {
        if (layer->labelField != 0) copyName(f.name, Util_field(f.text.c_str(), layer->labelField, ','));
        else f.name[0] = 0;
        const bool multi = f.type == ArcInfoMultiPoint || f.type == ArcInfoMultiPointZ || f.type == ArcInfoMultiPointM;
        if (f.type == ArcInfoPointType || f.type == ArcInfoPointZ) f.points[0].dist = 0.0f;
        else setDistances(f.points, !multi);
    }
    layer->spacing = 0.0f;
    Util_colorFromInt(layer->colour, &layer->red, &layer->green, &layer->blue);
}

// The head: a version above 100 is followed by the accuracy; otherwise the
// first number is the accuracy of a file without version.
static bool readFile(ArcRead* r, std::vector<ArcInfoLayer>* layers, int* accuracy, Position* c1, Position* c2) {
    int first = 0, extra = 0, count = 0;
    float box[4];
    if (!Util_readInt(r->file, &first)) return fail(r, "no head");
    r->version = first > 100 ? first : 0;
    *accuracy = first;
    if (r->version && !Util_readInt(r->file, accuracy)) return fail(r, "bad accuracy");
    if (!Util_readFloats(r->file, box, 4) || std::fabs(box[0]) > 90.0f || std::fabs(box[2]) > 90.0f ||
        std::fabs(box[1]) > 360.0f || std::fabs(box[3]) > 360.0f)
        return fail(r, "bad file box");
    Position_clear(c1);
    Position_clear(c2);
    Position_set(c1, box[0], box[1], 0.0f, PositionLatLon);
    Position_set(c2, box[2], box[3], 0.0f, PositionLatLon);
    if (r->version > 112 && !Util_readInt(r->file, &extra)) return fail(r, "bad head option");
    if (!Util_readInt(r->file, &count) || count < 0) return fail(r, "bad layer count");
    for (int i = 0; i < count; i++) {
        layers->emplace_back();
        if (!readLayer(r, &layers->back())) return false;
        prepareLayer(&layers->back());
    }
    return true;
}

// ---- Loading and commands

static FILE* openArcInfoFile(const char* file) {
    FILE* f = Plat_openText(file);
    if (!f) f = Util_openTextIn(Runtime_dataRoot(), "/data/arcinfo/", file);
    if (!f) f = Util_openTextIn(".", "/", file);
    return f;
}

// The fill scratch holds the longest list of the file, so drawing never
// allocates.
static void sizeFillScratch() {
    size_t longest = 0;
    for (const ArcInfoLayer& l : s_arc.layers)
        for (const ArcInfoFeature& f : l.features) longest = std::max(longest, f.points.size());
    s_arc.fill.clear();
    s_arc.fill.reserve(longest);
    s_arc.pairs.clear();
    s_arc.pairs.reserve(2 * longest);
}

int ArcInfDb_load(const char* file) {
    if (!file) file = "";
    FILE* f = openArcInfoFile(file);
    if (!f) {
        Log_printf("Cannot load ArcInfo: %s\n", file);
        return 0;
    }
    ArcRead r{f, 0, nullptr};
    std::vector<ArcInfoLayer> layers;
    int accuracy = 1;
    Position c1, c2;
    const bool ok = readFile(&r, &layers, &accuracy, &c1, &c2);
    fclose(f);
    if (!ok) {
        Log_printf("Cannot load ArcInfo: %s (%s in layer %d)\n", file, r.error, (int)layers.size());
        return 0;
    }
    s_arc.layers = std::move(layers);
    s_arc.version = r.version;
    sizeFillScratch();
    Radar_setCoordinates((c1.x + c2.x) * 0.5f, (c1.y + c2.y) * 0.5f, 0.0f, PositionLatLon);
    Position_toMetric(&c1);
    Position_toMetric(&c2);
    s_arc.corner1 = c1;
    s_arc.corner2 = c2;
    const float extent = std::fabs(c2.x - c1.x) / 1000.0f;
    Radar_setRanges(extent, extent);
    ArcInfDb_setAccuracy(accuracy);
    ArcInfDb_rebuild();
    return 1;
}

void ArcInfDb_display(int on) { s_arc.displayed = on; }

void ArcInfDb_freeMem() {
    s_arc.layers.clear();
    s_arc.layers.shrink_to_fit();
}

// The spacing runs from 0 (accuracy 1) to a hundredth of the box's
// east-west extent (accuracy 100), whichever way the box is given.
void ArcInfDb_setAccuracy(int value) {
    s_arc.accuracy = Num_clamp(value, 1, kMaxAccuracy);
    const float d = std::fabs(s_arc.corner2.x - s_arc.corner1.x) / 100.0f;
    float spacing = d * (float)(s_arc.accuracy - 1) / 99.0f;
    spacing = Num_clamp(spacing, 0.0f, d);
    for (ArcInfoLayer& l : s_arc.layers) l.spacing = spacing;
}

// ---- Projection

static void projectPoint(int mode, ArcInfoPoint* p) {
    if (mode == 1 || mode == 2) {
        Radar_worldToScreen(&p->position, &p->screenX, &p->screenY);
    } else if (mode == 4) {
        p->screenX = BMode_azimuthToX(Radar_bearingTo(&p->position));
        p->screenY = BMode_rangeToY(Radar_distanceTo(&p->position) / 1000.0f);
    }
}

static int isHidden(int mode, const ArcInfoPoint& p) {
    const int x = Num_toInt(p.screenX), y = Num_toInt(p.screenY);
    if (mode == 1) return Draw_isOutOfView(x, y, 0);
    if (mode != 2) return 0;
    if (CRing_isOn() && CRing_isOutside(x, y, 0)) return 1;
    return ARing_isOn() && ARing_isOutside(x, y, 0);
}

// In the B-scope a line that crosses the azimuth seam jumps across the
// whole scope: such a step is marked as a break.
static void projectList(int mode, std::vector<ArcInfoPoint>& pts, bool viewTest) {
    const int halfWidth = g_radarView.viewWidth / 2;
    for (size_t j = 0; j < pts.size(); j++) {
        ArcInfoPoint& p = pts[j];
        p.visible = 1;
        p.brk = 0;
        projectPoint(mode, &p);
        if (viewTest && isHidden(mode, p)) p.visible = 0;
        if (mode == 4 && j >= 1) {
            const double dx = Num_toInt(p.screenX) - Num_toInt(pts[j - 1].screenX);
            const double dy = Num_toInt(p.screenY) - Num_toInt(pts[j - 1].screenY);
            p.brk = std::sqrt(dx * dx + dy * dy) > halfWidth ? 1 : 0;
        }
    }
}

static void buildLayer(ArcInfoLayer* layer) {
    const int mode = g_runtime.radarMode;
    for (ArcInfoFeature& f : layer->features) {
        switch (f.type) {
        case ArcInfoPointType: case ArcInfoPointZ:
            projectPoint(mode, &f.points[0]);
            break;
        case ArcInfoMultiPatch:
            projectList(mode, f.points, false);
            projectList(mode, f.triangles, false);
            break;
        case ArcInfoPolyLine: case ArcInfoPolygon: case ArcInfoMultiPoint: case ArcInfoPolyLineZ:
        case ArcInfoPolygonZ: case ArcInfoMultiPointZ: case ArcInfoMultiPointM:
            projectList(mode, f.points, true);
            break;
        default:
            break;
        }
    }
}

void ArcInfDb_rebuild() {
    for (ArcInfoLayer& l : s_arc.layers) buildLayer(&l);
}

// ---- Drawing

// A line walk: a hidden point lifts the pen, a new part or a B-scope break
// starts a new run, and with a spacing the pen jumps straight to the first
// point at least `spacing` metres further on. The last segment of a part
// is always drawn.
int ArcInfDb_walkSegments(const std::vector<ArcInfoPoint>& p, float spacing, std::vector<int>* pairs) {
    pairs->clear();
    const int n = (int)p.size();
    int prev = -1;
    float s = 0.0f;
    for (int j = 0; j + 1 < n; j++) {
        if (prev < 0) prev = j;
        const int cur = j + 1;
        if (!p[prev].visible || !p[cur].visible) {
            prev = cur;
            continue;
        }
        if (p[cur].newPart || p[cur].brk) {
            s = spacing;
            prev = cur;
            continue;
        }
        if (spacing != 0.0f) {
            s += p[cur].dist;
            if (s < spacing && j + 2 < n) continue;
            s = 0.0f;
        }
        pairs->push_back(prev);
        pairs->push_back(cur);
        prev = cur;
    }
    return (int)pairs->size() / 2;
}

static void walkLines(const std::vector<ArcInfoPoint>& p, float spacing) {
    ArcInfDb_walkSegments(p, spacing, &s_arc.pairs);
    glBegin(GL_LINES);
    for (int i : s_arc.pairs) glVertex2f(p[(size_t)i].screenX, p[(size_t)i].screenY);
    glEnd();
}

// Convex outlines go straight to GL; any other goes through the
// tessellator, which GL_POLYGON cannot stand in for.
static bool isConvex(const std::vector<DrawPoint>& v) {
    const size_t n = v.size();
    int sign = 0;
    for (size_t i = 0; i < n; i++) {
        const DrawPoint& a = v[i];
        const DrawPoint& b = v[(i + 1) % n];
        const DrawPoint& c = v[(i + 2) % n];
        const double cross = (double)(b.x - a.x) * (c.y - b.y) - (double)(b.y - a.y) * (c.x - b.x);
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign) return false;
        if (s != 0) sign = s;
    }
    return true;
}

static void fillRun() {
    if (s_arc.fill.size() < 3) return;
    if (isConvex(s_arc.fill)) {
        glBegin(GL_POLYGON);
        for (const DrawPoint& d : s_arc.fill) glVertex2f(d.x, d.y);
        glEnd();
    } else {
        Draw_filledPolygon((int)s_arc.fill.size(), s_arc.fill.data());
    }
}

// Filled shapes take every vertex of each part, seen or not: GL clips, so a
// polygon partly off the view keeps its shape.
static void fillParts(const std::vector<ArcInfoPoint>& p) {
    s_arc.fill.clear();
    for (size_t j = 0; j < p.size(); j++) {
        if (j > 0 && p[j].newPart) {
            fillRun();
            s_arc.fill.clear();
        }
        s_arc.fill.push_back(DrawPoint{p[j].screenX, p[j].screenY, 1.0f});
    }
    fillRun();
}

static void drawLines(const std::vector<ArcInfoPoint>& p, const ArcInfoLayer& layer, bool fill) {
    if (p.size() < 2) return;
    glLineWidth((float)Num_clamp(layer.width, 1, kMaxWidth));
    if (fill) fillParts(p);
    else walkLines(p, layer.spacing);
}

// The first point lies at distance 0, so with a spacing the first point
// taken is the first one `spacing` metres along.
int ArcInfDb_multiPointsTaken(const std::vector<ArcInfoPoint>& p, float spacing, std::vector<int>* taken) {
    taken->clear();
    float s = 0.0f;
    for (int j = 0; j < (int)p.size(); j++) {
        if (spacing != 0.0f) {
            s += p[(size_t)j].dist;
            if (s < spacing) continue;
            s = 0.0f;
        }
        if (p[(size_t)j].visible) taken->push_back(j);
    }
    return (int)taken->size();
}

static void drawMultiPoint(const std::vector<ArcInfoPoint>& p, float spacing) {
    ArcInfDb_multiPointsTaken(p, spacing, &s_arc.pairs);
    glBegin(GL_POINTS);
    for (int i : s_arc.pairs) glVertex2f(p[(size_t)i].screenX, p[(size_t)i].screenY);
    glEnd();
}

// Each part of the triangle list is a strip (part type 0) or a fan (1);
// the list always opens a primitive at its first point.
static void drawTriangles(const std::vector<ArcInfoPoint>& t) {
    bool open = false;
    for (size_t k = 0; k < t.size(); k++) {
        if (k == 0 || t[k].newPart) {
            if (open) glEnd();
            glBegin(t[k].partType == 1 ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP);
            open = true;
        }
        if (t[k].visible) glVertex2f(t[k].screenX, t[k].screenY);
    }
    if (open) glEnd();
}

static void drawFeature(const ArcInfoFeature& f, const ArcInfoLayer& layer, bool fill, int mode) {
    const float size = (float)Num_clamp(layer.width, 1, kMaxWidth);
    switch (f.type) {
    case ArcInfoPointType: case ArcInfoPointZ:
        glPointSize(size);
        Draw_point(f.points[0].screenX, f.points[0].screenY);
        break;
    case ArcInfoMultiPoint: case ArcInfoMultiPointZ: case ArcInfoMultiPointM:
        glPointSize(size);
        drawMultiPoint(f.points, layer.spacing);
        break;
    case ArcInfoPolyLine: case ArcInfoPolygon: case ArcInfoPolyLineZ: case ArcInfoPolygonZ:
        drawLines(f.points, layer, fill);
        break;
    case ArcInfoMultiPatch:
        if (f.points.size() < 2) break;
        drawLines(f.points, layer, fill);
        if (f.triangles.size() >= 2 && mode != 4) drawTriangles(f.triangles);
        break;
    default:
        break;
    }
}

// A layer whose colour is dark all through is drawn brighter from the next
// frame on, so that it shows on the black scope.
static void drawLayer(ArcInfoLayer* layer) {
    if (layer->hidden) return;
    const int mode = g_runtime.radarMode;
    const bool fill = layer->filled != 0 && mode != 4;
    glColor3f(layer->red, layer->green, layer->blue);
    if (layer->red < 0.5f && layer->green < 0.5f && layer->blue < 0.5f) {
        layer->red += 0.51f;
        layer->green += 0.51f;
        layer->blue += 0.51f;
    }
    for (const ArcInfoFeature& f : layer->features) drawFeature(f, *layer, fill, mode);
}

void ArcInfDb_draw() {
    if (!s_arc.displayed) return;
    for (ArcInfoLayer& l : s_arc.layers) drawLayer(&l);
}

// ---- Read-outs

int ArcInfDb_layerCount() { return (int)s_arc.layers.size(); }

ArcInfoLayer* ArcInfDb_layer(int i) {
    if (i < 0 || i >= (int)s_arc.layers.size()) return nullptr;
    return &s_arc.layers[i];
}

int ArcInfDb_accuracy() { return s_arc.accuracy; }
int ArcInfDb_isDisplayed() { return s_arc.displayed; }
int ArcInfDb_version() { return s_arc.version; }
