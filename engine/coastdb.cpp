// coastdb.cpp -- the coastline layer: the ".cst" reader, the projection of
// every point for the current display mode, and the sampled drawing.
//
// All layer state is in s_coast. A load reads the whole file into a fresh
// table first and only then replaces the loaded coastline, so a file that
// breaks off or lies about its counts changes nothing.
//
// Sections: State, Loading, Commands, Projection, Drawing, Read-outs.

#include "coastdb.h"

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
#include <cstdlib>
#include <utility>

// ---- State

struct CoastDbState {
    std::vector<CoastPolyline> polylines;   // in file order
    Position corner1;       // the file's global box, metric after a load
    Position corner2;
    int      accuracy;      // drawing step, at least 1
    int      displayed;     // drawn when nonzero
    float    color[3];      // red, green, blue
    float    fade;          // brightness factor on the colour
    float    fadeStep;      // taken off fade per decaying frame; no command sets it
    std::vector<int> drawn; // scratch of CoastDb_draw: indices of one polyline's joined points
};

static CoastDbState s_coast;

static const float kCoastRed = 217.0f / 255.0f;
static const float kCoastGreen = 217.0f / 255.0f;

void CoastDb_resetColor() {
    s_coast.color[0] = kCoastRed;
    s_coast.color[1] = kCoastGreen;
    s_coast.color[2] = 0.0f;
    s_coast.fade = 1.0f;
}

void CoastDb_resetFade() { s_coast.fade = 1.0f; }

void CoastDb_init() {
    s_coast.polylines.clear();
    Position_clear(&s_coast.corner1);
    Position_clear(&s_coast.corner2);
    s_coast.corner1.kind = PositionLatLon;
    s_coast.corner2.kind = PositionLatLon;
    s_coast.accuracy = kCoastDefaultAccuracy;
    s_coast.displayed = 1;
    s_coast.fadeStep = 0.0f;
    CoastDb_resetColor();
}

// ---- Loading

// Degrees as the equirectangular conversion can take them without leaving
// float range.
static bool isLatLon(float lat, float lon) { return std::fabs(lat) <= 90.0f && std::fabs(lon) <= 360.0f; }

static void setLatLon(Position* p, float lat, float lon) {
    Position_clear(p);
    Position_set(p, lat, lon, 0.0f, PositionLatLon);
}

// Reads "lat lon lat lon" into two kind-2 corners.
static bool readBox(FILE* f, Position* c1, Position* c2) {
    float v[4];
    for (float& x : v)
        if (!Util_readFloat(f, &x)) return false;
    if (!isLatLon(v[0], v[1]) || !isLatLon(v[2], v[3])) return false;
    setLatLon(c1, v[0], v[1]);
    setLatLon(c2, v[2], v[3]);
    return true;
}

struct CoastRead {
    std::vector<CoastPolyline> polylines;
    Position    corner1, corner2;   // the global box, still in degrees
    const char* error;              // what was wrong, for the log line
};

static bool fail(CoastRead* r, const char* what) {
    r->error = what;
    return false;
}

static bool readPolyline(FILE* f, int attributeFlag, CoastRead* r) {
    CoastPolyline line{};
    line.id = (int32_t)r->polylines.size() + 1;
    if (attributeFlag > 0)
        for (int32_t& a : line.attributes)
            if (!Util_readInt(f, &a)) return fail(r, "bad attribute line");
    int count = 0;
    if (!Util_readInt(f, &count) || count < 0) return fail(r, "bad point count");
    for (int i = 0; i < count; i++) {
        float lat = 0, lon = 0;
        if (!Util_readFloat(f, &lat) || !Util_readFloat(f, &lon)) return fail(r, "file ends inside a polyline");
        if (!isLatLon(lat, lon)) return fail(r, "point outside latitude/longitude range");
        CoastPoint p{};
        setLatLon(&p.position, lat, lon);
        Position_toMetric(&p.position);
        line.points.push_back(p);
    }
    if (!readBox(f, &line.corner1, &line.corner2)) return fail(r, "bad polyline box");
    Position_toMetric(&line.corner1);
    Position_toMetric(&line.corner2);
    r->polylines.push_back(std::move(line));
    return true;
}

// The head is a polyline count, or -1 followed by the attribute flag and
// the count.
static bool readCoast(FILE* f, CoastRead* r) {
    int head = 0, attributeFlag = 0, count = 0;
    if (!Util_readInt(f, &head)) return fail(r, "no head");
    if (head == -1) {
        if (!Util_readInt(f, &attributeFlag) || !Util_readInt(f, &count)) return fail(r, "bad head");
    } else {
        count = head;
    }
    if (count < 0) return fail(r, "negative polyline count");
    for (int i = 0; i < count; i++)
        if (!readPolyline(f, attributeFlag, r)) return false;
    if (!readBox(f, &r->corner1, &r->corner2)) return fail(r, "bad global box");
    return true;
}

// The file as given, then the data root's coast folder, the current
// folder, and the coast folder under ORVANDEL_DIR.
static FILE* openCoastFile(const char* file) {
    FILE* f = Plat_openText(file);
    if (!f) f = Util_openTextIn(Runtime_dataRoot(), "/data/coast/", file);
    if (!f) f = Util_openTextIn(".", "/", file);
    if (!f) f = Util_openTextIn(getenv("ORVANDEL_DIR"), "/data/Terux/coast/", file);
    return f;
}

// ---- Commands

int CoastDb_load(const char* file) {
    if (!file) file = "";
    FILE* f = openCoastFile(file);
    if (!f) {
        Log_printf("Cannot load Coast: %s\n", file);
        return 0;
    }
    CoastRead r{};
    const bool ok = readCoast(f, &r);
    fclose(f);
    if (!ok) {
        Log_printf("Cannot load Coast: %s (%s after %d polylines)\n", file, r.error, (int)r.polylines.size());
        return 0;
    }
    s_coast.polylines = std::move(r.polylines);
    size_t longest = 0;
    for (const CoastPolyline& line : s_coast.polylines) longest = std::max(longest, line.points.size());
    s_coast.drawn.reserve(longest);   // the draw's scratch never grows in a frame
    s_coast.corner1 = r.corner1;
    s_coast.corner2 = r.corner2;
    // The radar goes to the centre of the box in degrees; the range is half
    // the box's east-west extent in km.
    Radar_setCoordinates((r.corner1.x + r.corner2.x) / 2.0f, (r.corner1.y + r.corner2.y) / 2.0f, 0.0f,
                         PositionLatLon);
    Position_toMetric(&s_coast.corner1);
    Position_toMetric(&s_coast.corner2);
    const float extent = std::fabs(s_coast.corner2.x - s_coast.corner1.x) / 2000.0f;
    Radar_setRanges(extent, extent);
    CoastDb_rebuild();
    return 1;
}

void CoastDb_display(int on) { s_coast.displayed = on; }

void CoastDb_setAccuracy(float step) {
    if (!std::isfinite(step)) return;
    s_coast.accuracy = Num_clamp(Num_toInt(step), 1, INT32_MAX);
    CoastDb_rebuild();
}

void CoastDb_freeMem() {
    s_coast.polylines.clear();
    s_coast.polylines.shrink_to_fit();
}

void CoastDb_decay() {
    s_coast.fade -= s_coast.fadeStep;
    if (s_coast.fade < 0.0f) s_coast.fade = 0.0f;
}

// ---- Projection

// Mode 1 hides what lies off the view, mode 2 what lies outside the shown
// bearing ring. The B-scope keeps every point: the rings are PPI shapes
// and say nothing about B-scope coordinates.
static int pointVisible(int mode, float sx, float sy) {
    const int x = Num_toInt(sx), y = Num_toInt(sy);
    if (mode == 1) return Draw_isOutOfView(x, y, 0) ? 0 : 1;
    if (mode == 4) return 1;
    if (CRing_isOn() && CRing_isOutside(x, y, 0)) return 0;
    if (ARing_isOn() && ARing_isOutside(x, y, 0)) return 0;
    return 1;
}

static void projectPoint(int mode, CoastPoint* p) {
    if (mode == 1 || mode == 2) {
        Radar_worldToScreen(&p->position, &p->screenX, &p->screenY);
    } else if (mode == 4) {
        p->screenX = BMode_azimuthToX(Radar_bearingTo(&p->position));
        p->screenY = BMode_rangeToY(Radar_distanceTo(&p->position) / 1000.0f);
    } else {
        p->screenX = 0.0f;
        p->screenY = 0.0f;
    }
    p->visible = pointVisible(mode, p->screenX, p->screenY);
}

void CoastDb_rebuild() {
    const int mode = g_runtime.radarMode;
    for (CoastPolyline& line : s_coast.polylines)
        for (CoastPoint& p : line.points) projectPoint(mode, &p);
}

// ---- Drawing

// The sampled points are 0, s, 2s, ... and, for s of 2 or more, the last
// point; a step as long as the polyline takes a third of it. Hidden points
// are left out before joining, so a hidden first point does not shift the
// pairs of the points after it.
int CoastDb_drawnPoints(const CoastPolyline* line, std::vector<int>* out) {
    out->clear();
    const int n = (int)line->points.size();
    int s = s_coast.accuracy;
    if (s >= n) s = n / 3 + 1;
    if (n < 2 || s < 1) return 0;
    int last = 0;
    for (int k = 0; k < n; k += s) {
        last = k;
        if (line->points[k].visible) out->push_back(k);
        if (k > n - 1 - s) break;
    }
    if (s >= 2 && last != n - 1 && line->points[n - 1].visible) out->push_back(n - 1);
    return (int)out->size();
}

// The joined points go to GL as indices into the polyline's own points, so
// a coastline of many thousand points costs one call per polyline.
static void drawPolyline(const CoastPolyline& line, GLenum kind) {
    const int count = CoastDb_drawnPoints(&line, &s_coast.drawn);
    if (count < 1 || (count < 2 && kind == GL_LINE_STRIP)) return;
    glVertexPointer(2, GL_FLOAT, sizeof(CoastPoint), &line.points[0].screenX);
    glDrawElements(kind, count, GL_UNSIGNED_INT, s_coast.drawn.data());
}

void CoastDb_draw() {
    if (!s_coast.displayed) return;
    const int mode = g_runtime.radarMode;
    const GLenum kind = (mode == 1 || mode == 2) ? GL_LINE_STRIP : GL_POINTS;
    glLineWidth(1.0f);
    glPointSize(1.0f);
    const float f = s_coast.fade;
    glColor3f(f * s_coast.color[0], f * s_coast.color[1], f * s_coast.color[2]);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const CoastPolyline& line : s_coast.polylines) drawPolyline(line, kind);
    glPopClientAttrib();
}

// ---- Read-outs

int CoastDb_polylineCount() { return (int)s_coast.polylines.size(); }

const CoastPolyline* CoastDb_polyline(int i) {
    if (i < 0 || i >= (int)s_coast.polylines.size()) return nullptr;
    return &s_coast.polylines[i];
}

int CoastDb_accuracy() { return s_coast.accuracy; }
int CoastDb_isDisplayed() { return s_coast.displayed; }
float CoastDb_fade() { return s_coast.fade; }
const Position* CoastDb_corner(int which) { return which == 2 ? &s_coast.corner2 : &s_coast.corner1; }
