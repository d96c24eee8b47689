// radar.cpp -- the radar view: range and scale, the radar origin, the PPI
// centre, echo sizes and the text switch, the world/screen/window
// transforms, and the two GLUT text helpers every overlay uses.
//
// The view is g_radarView, read directly by every mode, overlay and layer.
// Radar_init sets it and the overlay defaults once at engine start.
//
// Sections: State, Setters, Range and scale, Origin, Measures, Transforms, Text.

#include "radar.h"

#include "arcinfdb.h"
#include "bmode.h"
#include "coastdb.h"
#include "draw.h"
#include "dteddb.h"
#include "geo.h"
#include "grids.h"
#include "log.h"
#include "measure.h"
#include "navchartdb.h"
#include "ppimode.h"
#include "rings.h"
#include "runtime.h"
#include "wiper.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <cmath>

// ---- State

// The window fields start at the default window (1000) so that anything
// reading the view before the runtime sets the size sees a usable scale.
RadarView g_radarView = [] {
    RadarView v{};
    v.viewWidth = 1000;
    v.viewHeight = 1000;
    v.radius = 1000;
    v.zoom = 1.0f;
    v.range = 200.0f;
    v.scale = 300.0f;
    v.rangeRatio = 200.0f / (300.0f + 0.000001f);
    v.originLocked = 0;
    v.showUnits = 1;
    v.colorize = 0;
    v.coordType = 2;
    Position_clear(&v.origin);
    v.centreX = 0.0f;
    v.centreY = 0.0f;
    v.echoMag = 1.2f;
    v.minEchoSize = 10.0f;
    return v;
}();

static const float kPiF = 3.1415927f;

// Range, scale and zoom divide the transforms: only finite values above 0
// are taken.
static bool isViewFactor(float v) { return std::isfinite(v) && v > 0.0f; }

// Any kind other than latitude/longitude is metric; the stored origin is
// always kind 0 so that Position_offset works on it.
static void makeMetric(Position* p) {
    if (p->kind == PositionLatLon) Position_toMetric(p);
    else p->kind = PositionMetric;
}

// ---- Setters

void Radar_displayUnits(int on) { g_radarView.showUnits = on; }
void Radar_setCoordType(int type) { g_radarView.coordType = type; }

void Radar_setEchoMag(float mag) {
    if (std::isfinite(mag)) g_radarView.echoMag = mag;
}

void Radar_setMinEchoSize(float size) {
    if (std::isfinite(size)) g_radarView.minEchoSize = size;
}

void Radar_colorize(int on) {
    g_radarView.colorize = on;
    DtedDb_setColorize(on);
}

void Radar_setLatLonConverter(int on) { Position_setLatLonConverter(on); }

void Radar_lockOriginDrag() { g_radarView.originLocked = 1; }
void Radar_unlockOriginDrag() { g_radarView.originLocked = 0; }

void Radar_setPpiActive(int on) {
    PPIMode_setActive(on);
    if (on == 0) Measure_reset(Measure_ppiRuler());
}

// ---- Range and scale

// Each value is checked on its own: a refused range keeps the old range and
// still lets a good scale through. Nothing refused and nothing changed
// means nothing to recompute.
void Radar_setScale(float range, float scale) {
    bool changed = false;
    if (isViewFactor(range)) {
        g_radarView.range = range;
        changed = true;
    } else {
        Log_printf("Radar_setScale: range %g refused, keeping %g\n", (double)range, (double)g_radarView.range);
    }
    if (isViewFactor(scale)) {
        g_radarView.scale = scale;
        changed = true;
    } else {
        Log_printf("Radar_setScale: scale %g refused, keeping %g\n", (double)scale, (double)g_radarView.scale);
    }
    if (!changed) return;
    g_radarView.rangeRatio = g_radarView.range / (g_radarView.scale + 0.000001f);
    Runtime_recomputeAll();
}

// Fits the whole view to a new range: the layer loaders call it with their
// data's extent. The grid steps follow the range in force afterwards, so a
// refused range does not give the grid a step of 0 or NaN.
void Radar_setRanges(float range, float scale) {
    Radar_setScale(range, scale);
    PPIMode_setOffset(0.0f, 0.0f);
    Radar_displayUnits(1);
    Radar_colorize(0);
    Radar_setCoordType(2);
    PPIMode_clearCells();
    Grid_setRangeSteps(g_radarView.range / 10.0f, g_radarView.range / 5.0f);
}

void Radar_updateRange(float range) { Radar_setRanges(range, g_radarView.scale); }

// ---- Origin

// The new origin is built in a copy and stored before the move, so the move
// sees no distance: the radar jumps and the blobs stay where they are on
// the screen.
void Radar_setCoordinates(float x, float y, float z, int kind) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    Position next;
    Position_set(&next, x, y, z, kind == PositionLatLon ? PositionLatLon : PositionMetric);
    makeMetric(&next);
    g_radarView.origin = next;
    Radar_updateCoordinates(&next);
    DtedDb_rebuildAll();
}

// The blobs move by the planar distance: the PPI keeps ground ranges, so a
// change of altitude alone moves nothing on the scope.
void Radar_updateCoordinates(Position* p) {
    if (p->kind == PositionLatLon) Position_toMetric(p);
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) return;
    Position next = *p;
    makeMetric(&next);
    const float bearing = Position_bearing(&g_radarView.origin, &next);
    const float distance = Position_planarDistance(&g_radarView.origin, &next);
    const float moved = Position_distance(&g_radarView.origin, &next);
    g_radarView.origin = next;
    // Every origin change (also the jump and the offsets, which come here)
    // re-projects the map layers.
    CoastDb_rebuild();
    ArcInfDb_rebuild();
    NavChartDb_project();
    DtedDb_radarMoved(moved);
    const int mode = g_runtime.radarMode;
    if (distance != 0.0f && (mode == 1 || mode == 2)) PPIMode_moveOrigin(bearing, distance);
    else if (distance != 0.0f && mode == 4) BMode_moveOrigin(bearing, distance);
}

void Radar_setXOffset(float dx) {
    if (!std::isfinite(dx)) return;
    const Position o = g_radarView.origin;
    Radar_setCoordinates(o.x + dx, o.y, o.z, PositionMetric);
    DtedDb_requestReprojection();
}

void Radar_setYOffset(float dy) {
    if (!std::isfinite(dy)) return;
    const Position o = g_radarView.origin;
    Radar_setCoordinates(o.x, o.y + dy, o.z, PositionMetric);
    DtedDb_requestReprojection();
}

// ---- Measures

// Copies of the origin and of p in latitude/longitude (geo) or metric form;
// the caller's Position is never changed.
static void geoPair(const Position* p, Position* from, Position* to) {
    *from = g_radarView.origin;
    *to = *p;
    if (from->kind != PositionLatLon) { from->kind = PositionMetric; Position_toLatLon(from); }
    if (to->kind != PositionLatLon)   { to->kind = PositionMetric;   Position_toLatLon(to); }
}

static void metricPair(const Position* p, Position* from, Position* to) {
    *from = g_radarView.origin;
    *to = *p;
    makeMetric(from);
    makeMetric(to);
}

float Radar_geoBearingTo(const Position* p) {
    Position a, b;
    geoPair(p, &a, &b);
    return Position_geoBearing(&a, &b);
}

float Radar_bearingTo(const Position* p) {
    Position a, b;
    metricPair(p, &a, &b);
    return Position_bearing(&a, &b);
}

float Radar_geoElevationTo(const Position* p) {
    Position a, b;
    geoPair(p, &a, &b);
    return Position_geoElevation(&a, &b);
}

float Radar_geoDistanceTo(const Position* p) {
    Position a, b;
    geoPair(p, &a, &b);
    return Position_geoDistance(&a, &b);
}

float Radar_distanceTo(const Position* p) {
    Position a, b;
    metricPair(p, &a, &b);
    return Position_distance(&a, &b);
}

// ---- Transforms

// The one km-to-screen factor of the engine: the PPI radius shows `scale`
// km at zoom 1. Rings, echoes and layers all use it, so they line up in
// every window size.
float Radar_kmToScreen() {
    return (float)g_radarView.radius / g_radarView.scale * g_radarView.zoom;
}

void Radar_worldToScreen(const Position* p, float* sx, float* sy) {
    const float k = Radar_kmToScreen() / 1000.0f;   // screen units per metre
    *sx = (p->x - g_radarView.origin.x) * k + g_radarView.centreX;
    *sy = (p->y - g_radarView.origin.y) * k + g_radarView.centreY;
}

// A view without a length (radius 0) maps every screen point to the origin
// instead of dividing by zero.
void Radar_screenToWorld(float sx, float sy, Position* out) {
    const float k = Radar_kmToScreen() / 1000.0f;
    const bool usable = std::isfinite(k) && k > 0.0f;
    out->x = usable ? (sx - g_radarView.centreX) / k + g_radarView.origin.x : g_radarView.origin.x;
    out->y = usable ? (sy - g_radarView.centreY) / k + g_radarView.origin.y : g_radarView.origin.y;
    out->z = 0.0f;
    out->kind = g_radarView.origin.kind;
}

void Radar_polarToScreen(float bearing, float elevation, float rangeKm, float* sx, float* sy) {
    Position q;
    Position_offset(&q, &g_radarView.origin, bearing, elevation, rangeKm * 1000.0f);
    const float k = Radar_kmToScreen() / 1000.0f;
    *sx = (q.x - g_radarView.origin.x) * k;
    *sy = (q.y - g_radarView.origin.y) * k;
}

float Radar_sizeToScreen(float size) {
    if (!(size > 0.0f)) return 0.0f;   // negative and NaN count as 0
    return (float)std::sqrt((double)size) / 1000.0f * Radar_kmToScreen();
}

void Radar_windowToScreen(int mx, int my, float* sx, float* sy) {
    *sx = (float)(2.0 * mx - g_radarView.viewWidth);
    *sy = (float)(g_radarView.viewHeight - 2.0 * my);
}

int Radar_isCentreInside(float f) {
    const float w = f * (float)g_radarView.viewWidth;
    const float h = f * (float)g_radarView.viewHeight;
    const float cx = g_radarView.centreX;
    const float cy = g_radarView.centreY;
    return (-w < cx && cx < w && -h < cy && cy < h) ? 1 : 0;
}

// ---- Text

static bool textShown(const char* text) {
    return g_radarView.showUnits != 0 && text != nullptr && text[0] != '\0';
}

// The string goes through draw.cpp's text quads, which set the pixels
// glutBitmapCharacter sets: a glBitmap with other drawing pending costs
// Mesa far more than a quad (the empty scope's labels cost more than its
// rings). The colour is the one in force, as glRasterPos takes it. GLUT
// still draws a translucent colour (the quads are opaque) and a string met
// while an open batch holds strings.
void Radar_drawText(float x, float y, float size, const char* text) {
    (void)size;
    if (!textShown(text)) return;
    GLfloat rgba[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, rgba);
    if (rgba[3] == 1.0f && Draw_bitmapTextNow(x, y, rgba[0], rgba[1], rgba[2], text)) return;
    glPushMatrix();
    glRasterPos2f(x, y);
    for (const char* c = text; *c; c++)
        glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, (unsigned char)*c);
    glPopMatrix();
}

// White at line width 1.6 stays in force afterwards: the overlays that draw
// their labels first rely on it for what they draw next.
void Radar_drawStrokeText(float x, float y, float angle, float scale, const char* text) {
    if (!textShown(text)) return;
    const bool smooth = g_runtime.smoothLines != 0;
    if (smooth) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glLineWidth(1.6f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(scale, scale, scale);
    for (const char* c = text; *c; c++)
        glutStrokeCharacter(GLUT_STROKE_ROMAN, (unsigned char)*c);
    glPopMatrix();
    if (smooth) {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
    }
}

// ---- Init

void Radar_init() {
    Radar_setRanges(200.0f, 300.0f);
    Radar_setEchoMag(1.2f);
    Radar_setMinEchoSize(10.0f);
    Radar_unlockOriginDrag();
    Position_clear(&g_radarView.origin);

    CGrid_configure(20, 2);
    CGrid_setLabelBearings(4);
    CGrid_setDecay(0.008f);
    CGrid_showLabels(1);

    Radial_configure(30, 2);
    Radial_setDecay(0.008f);
    Radial_showLabels(1);

    CRing_rebuild();
    CRing_set(1);
    CRing_configure(10, 10, 1);
    ARing_rebuild();
    ARing_set(0);
    ARing_configure(5, 10, 1);
    ARing_rebuild();
    ARing_set(0);

    Wiper_configure(0.0f, 0.0f, 1);
    Wiper_setAperture(-kPiF, kPiF);
    Wiper_setrSign(1);
    Wiper_display(1);

    CGrid_build();
    Radial_build();
    Wiper_init();

    Measure_initPpi();
}
