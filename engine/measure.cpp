// measure.cpp -- the ruler of the PPI and of the B-scope: the middle-button
// state machine, the following of the measured echoes, the red line and
// its two read-out lines, and the cursor's position text.
//
// The runtime's mouse dispatch calls the per-mode entry points at the end
// of this file; Runtime_update and Runtime_display call their update and
// draw once per frame. The PPI ruler lives in s_measure; the B-scope's is
// BMode_measure().
//
// Sections: State, One ruler, Read-out, Geometry, Picks, Per-mode entry points.

#include "measure.h"

#include "bmode.h"
#include "dbank.h"
#include "geo.h"
#include "num.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "util.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

// ---- State

struct MeasureState {
    Measure  ppi;           // the ruler of radar modes 1 and 2
    int      pickedId;      // id a pick handed its pick hook, 0 none (valid during one pick)
    PickHook chainedPick;   // the module's pick hook while a ruler pick runs, else null
};

static MeasureState s_measure;

constexpr float kRadToDeg = (float)(180.0 / 3.141592653589793);
constexpr int kReadoutSize = 128;   // bytes of a read-out line, zero included

// ---- One ruler

void Measure_reset(Measure* m) {
    m->active = 0;
    m->state = kMeasureCursor;
    m->echo1 = nullptr;
    m->echo2 = nullptr;
    m->id1 = 0;
    m->id2 = 0;
    m->frameCount = 0;
}

void Measure_clearText(Measure* m) {
    m->text[0] = '\0';
    m->active = 0;
    m->x1 = g_radarView.centreX;
    m->y1 = g_radarView.centreY;
}

void Measure_init(Measure* m) {
    Measure_reset(m);
    Measure_clearText(m);
}

void Measure_setScreenFunction(Measure* m, MeasureScreenFn fn) { m->toScreen = fn; }
void Measure_setPickFunction(Measure* m, MeasurePickFn fn) { m->pick = fn; }

void Measure_setOrigin(Measure* m, int x, int y) {
    m->originX = (float)x;
    m->originY = (float)y;
}

// 1 and the echo's id when an echo lies under the pixel.
static int pickAt(Measure* m, int mx, int my, int* id) {
    *id = 0;
    return m->pick && m->pick(mx, my, id) == 1;
}

static void pointAt(Measure* m, int mx, int my, float* x, float* y) {
    if (m->toScreen) m->toScreen(mx, my, x, y);
}

// The id is the one the pick just found: the bank's selection word may
// be rewritten by a client, or be missing when no bank is connected.
static void pressAt(Measure* m, int mx, int my) {
    pointAt(m, mx, my, &m->x1, &m->y1);
    m->echo1 = m->echo2 = nullptr;
    m->id1 = m->id2 = 0;
    m->active = 1;
    int id = 0;
    if (pickAt(m, mx, my, &id)) {
        m->state = kMeasureTwoEchoes;
        m->id1 = id;
        m->echo1 = DBank_getEcho(id);
        pointAt(m, mx, my, &m->x2, &m->y2);
    } else {
        m->state = kMeasureCursor;
    }
}

// A release on an echo keeps the ruler; anywhere else removes it.
static void releaseAt(Measure* m, int mx, int my) {
    int id = 0;
    if (!pickAt(m, mx, my, &id)) {
        Measure_reset(m);
        return;
    }
    if (m->state != kMeasureCursor) {
        m->id2 = id;
        m->echo2 = DBank_getEcho(id);
        pointAt(m, mx, my, &m->x2, &m->y2);
    } else {
        m->id1 = id;
        m->echo1 = DBank_getEcho(id);
        pointAt(m, mx, my, &m->x1, &m->y1);
        m->state = kMeasureOneEcho;
    }
}

int Measure_button(Measure* m, int mx, int my, int event) {
    if (g_runtime.mouseButton != 2) return 0;
    if (event == 1) pressAt(m, mx, my);
    else if (event == 0) releaseAt(m, mx, my);
    else if (m->state != kMeasureCursor) pointAt(m, mx, my, &m->x2, &m->y2);
    else pointAt(m, mx, my, &m->x1, &m->y1);
    return m->active;
}

// The ruler's points are absolute screen points; the PPI places echoes
// relative to its centre.
static void projectOnScreen(const EchoEntry* e, float* x, float* y) {
    Measure_project(e->azimuth, e->range, x, y);
    const int mode = g_runtime.radarMode;
    if (mode == 1 || mode == 2) {
        *x += g_radarView.centreX;
        *y += g_radarView.centreY;
    }
}

// An entry whose id is no longer the stored one was emptied or reused for
// another target: the echo is looked up again by its id. Returns false
// when it is gone (nothing more is done this frame).
static bool follow(EchoEntry** echo, int id, float* x, float* y) {
    if (*echo && (*echo)->id != id) {
        *echo = DBank_getEcho(id);
        if (!*echo) return false;
    }
    if (*echo) projectOnScreen(*echo, x, y);
    else *echo = DBank_getEcho(id);
    return true;
}

void Measure_update(Measure* m) {
    if (!m->active || g_runtime.mouseButton != 0) return;
    m->frameCount += 1;
    if (m->frameCount > kMeasureCheckFrames) {
        const bool first = DBank_getEcho(m->id1) != nullptr;
        const bool both = first && DBank_getEcho(m->id2) != nullptr;
        if ((m->state == kMeasureOneEcho && first) || (m->state == kMeasureTwoEchoes && both)) {
            m->frameCount = 0;
        } else {
            Measure_init(m);
            return;
        }
    }
    if (!follow(&m->echo1, m->id1, &m->x1, &m->y1)) return;
    if (m->state == kMeasureTwoEchoes) follow(&m->echo2, m->id2, &m->x2, &m->y2);
}

// ---- Read-out

// Degrees as a float32, like every angle the engine keeps: an azimuth
// filed as 45.5 degrees reads back as 45.5 and rounds to 46, where the
// exact double product of its float radians would give 45.4999984.
static float toDegrees(float rad) { return (float)((double)rad * (double)kRadToDeg); }

static int roundDegrees(float rad) { return Num_roundToInt(toDegrees(rad)); }

static int formatOneEcho(const Measure* m, char* out, int size) {
    const EchoEntry* e = m->echo1;
    if (!e) return 0;
    const double r = e->range;
    if (r > 10.0) return snprintf(out, size, "%s: %.1f km, %d deg", e->name, r, roundDegrees(e->azimuth));
    return snprintf(out, size, "%s: %d m, %d deg", e->name, Num_roundToInt(r * 1000.0),
                    roundDegrees(e->azimuth));
}

static int formatTwoEchoes(const Measure* m, char* out, int size) {
    const EchoEntry* a = m->echo1;
    const EchoEntry* b = m->echo2;
    if (!a || !b) return 0;
    const double d = Measure_distance(a, b) / 1000.0;
    const int deg = roundDegrees(Measure_bearing(a, b));
    if (d > 10.0) return snprintf(out, size, "%s -> %s: %.1f km, %d deg", a->name, b->name, d, deg);
    return snprintf(out, size, "%s -> %s: %d m, %d deg", a->name, b->name, Num_roundToInt(d * 1000.0), deg);
}

// The cursor's distance and bearing from the radar: over the ground in
// the PPI with sweep, along the scope's axes in the B-scope; none in the
// other modes. The bearing is given against the rotated references.
static int formatCursor(const Measure* m, char* out, int size) {
    double distance = 0.0, bearing = 0.0;
    if (g_runtime.radarMode == 2) {
        Position p;
        Position_clear(&p);
        Radar_screenToWorld(m->x1, m->y1, &p);
        distance = Radar_geoDistanceTo(&p);
        bearing = Radar_geoBearingTo(&p);
    } else if (g_runtime.radarMode == 4) {
        distance = BMode_yToRange(m->y1);
        bearing = BMode_xToAzimuth(m->x1);
    } else {
        return 0;
    }
    const int deg = Num_toInt((double)toDegrees((float)bearing) - g_runtime.rotationOffset);
    if (distance > 10000.0) return snprintf(out, size, "%.1f km, %d deg", distance / 1000.0, deg);
    if (distance == 0.0) return 0;
    return snprintf(out, size, "%d m, %d deg", Num_toInt(distance), deg);
}

int Measure_formatReadout(const Measure* m, char* out, int size) {
    if (!out || size < 1) return 0;
    out[0] = '\0';
    int n = 0;
    if (m->state == kMeasureOneEcho) n = formatOneEcho(m, out, size);
    else if (m->state == kMeasureTwoEchoes) n = formatTwoEchoes(m, out, size);
    else n = formatCursor(m, out, size);
    if (n <= 0) {
        out[0] = '\0';
        return 0;
    }
    return n < size ? n : size - 1;
}

// The texts of radar mode 2 go to the top left corner, those of the
// B-scope lower, clear of its grid labels; other modes show none.
static void drawTexts(const Measure* m) {
    if (!g_radarView.showUnits) return;
    const int mode = g_runtime.radarMode;
    if (mode != 2 && mode != 4) return;
    const float x = (float)((mode == 2 ? 20 : 60) - g_radarView.viewWidth);
    const float y1 = (float)(g_radarView.viewHeight - (mode == 2 ? 30 : 150));
    const float y2 = (float)(g_radarView.viewHeight - (mode == 2 ? 60 : 190));
    char readout[kReadoutSize];
    Measure_formatReadout(m, readout, sizeof readout);
    glLineWidth(2.0f);
    glColor3f(1.0f, 0.5f, 0.5f);
    if (readout[0]) Radar_drawText(x, y1, 0.2f, readout);
    glColor3f(0.9f, 0.9f, 0.9f);
    Radar_drawText(x, y2, 0.2f, m->text);
}

void Measure_draw(Measure* m) {
    if (!m->active) return;
    glLineWidth(2.0f);
    glColor3f(0.9f, 0.1f, 0.1f);
    glBegin(GL_LINES);
    if (m->state == kMeasureTwoEchoes) {
        glVertex2f(m->x1, m->y1);
        glVertex2f(m->x2, m->y2);
    } else {
        glVertex2f(m->originX, m->originY);
        glVertex2f(m->x1, m->y1);
    }
    glEnd();
    drawTexts(m);
}

// The position of a screen point in metres from the radar's world origin
// and in latitude/longitude.
int Measure_setCursorText(Measure* m, int x, int y) {
    if (!g_radarView.showUnits) return 0;
    Position p;
    Position_clear(&p);
    Radar_screenToWorld((float)x, (float)y, &p);
    const float east = p.x, north = p.y;
    Position_toLatLon(&p);
    snprintf(m->text, sizeof m->text, "[%.1f, %.1f] %s - %s", east, north, Util_formatLatitude(p.x),
             Util_formatLongitude(p.y));
    m->active = 1;
    return 1;
}

// ---- Geometry

// Both echoes placed from the radar origin by their azimuth and range;
// great-circle measures when the view places through the geodesy.
static void placeBoth(const EchoEntry* a, const EchoEntry* b, Position* pa, Position* pb) {
    const Position* origin = &g_radarView.origin;
    Position_offset(pa, origin, a->azimuth, 0.0f, a->range * 1000.0f);
    Position_offset(pb, origin, b->azimuth, 0.0f, b->range * 1000.0f);
    if (g_radarView.coordType == 2) {
        Position_toLatLon(pa);
        Position_toLatLon(pb);
    }
}

float Measure_distance(const EchoEntry* a, const EchoEntry* b) {
    if (!a || !b) return 0.0f;
    Position pa, pb;
    placeBoth(a, b, &pa, &pb);
    return g_radarView.coordType == 2 ? Position_geoDistance(&pa, &pb) : Position_distance(&pa, &pb);
}

float Measure_bearing(const EchoEntry* a, const EchoEntry* b) {
    if (!a || !b) return 0.0f;
    Position pa, pb;
    placeBoth(a, b, &pa, &pb);
    return g_radarView.coordType == 2 ? Position_geoBearing(&pa, &pb) : Position_bearing(&pa, &pb);
}

void Measure_project(float azimuth, float rangeKm, float* x, float* y) {
    const int mode = g_runtime.radarMode;
    if (mode == 1 || mode == 2) PPIMode_polarToScreen(azimuth, rangeKm, x, y);
    else if (mode == 4) BMode_project(azimuth, rangeKm, x, y);
}

// ---- Picks
//
// A pick hands the entry it hit to its mode's pick hook. For the length of
// one pick the ruler puts its own hook in that slot, notes the id and
// passes the entry on to the module's hook, which is put back afterwards.

static void notePick(EchoEntry* e) {
    s_measure.pickedId = e ? e->id : 0;
    if (s_measure.chainedPick) s_measure.chainedPick(e);
}

static int pickThrough(int (*pick)(int, int), PickHook (*getHook)(), void (*setHook)(PickHook),
                       int mx, int my, int* id) {
    s_measure.chainedPick = getHook();
    s_measure.pickedId = 0;
    setHook(notePick);
    const int hit = pick(mx, my);
    setHook(s_measure.chainedPick);
    s_measure.chainedPick = nullptr;
    if (hit == 1 && id) *id = s_measure.pickedId;
    return hit;
}

int Measure_pickPpi(int mx, int my, int* id) {
    return pickThrough(PPIMode_pick, PPIMode_pickHook, PPIMode_setPickHook, mx, my, id);
}

int Measure_pickB(int mx, int my, int* id) {
    return pickThrough(BMode_pick, BMode_pickHook, BMode_setPickHook, mx, my, id);
}

// ---- Per-mode entry points

Measure* Measure_ppiRuler() { return &s_measure.ppi; }

// The PPI ruler's line starts at the PPI centre wherever it has been moved.
static void followPpiCentre() {
    Measure_setOrigin(&s_measure.ppi, Num_toInt(g_radarView.centreX), Num_toInt(g_radarView.centreY));
}

void Measure_initPpi() {
    Measure_init(&s_measure.ppi);
    Measure_setScreenFunction(&s_measure.ppi, Radar_windowToScreen);
    Measure_setPickFunction(&s_measure.ppi, Measure_pickPpi);
    followPpiCentre();
}

int PPIMode_measureButton(int mx, int my, int event) { return Measure_button(&s_measure.ppi, mx, my, event); }
int BMode_measureButton(int mx, int my, int event) { return Measure_button(BMode_measure(), mx, my, event); }

void PPIMode_updateMeasure() {
    followPpiCentre();
    Measure_update(&s_measure.ppi);
}

void BMode_updateMeasure() { Measure_update(BMode_measure()); }

void PPIMode_drawMeasure() {
    followPpiCentre();
    Measure_draw(&s_measure.ppi);
}

void BMode_drawMeasure() { Measure_draw(BMode_measure()); }

int PPIMode_setCursorText(int x, int y, int flag) {
    if (flag == 1) Measure_setCursorText(&s_measure.ppi, x, y);
    else Measure_clearText(&s_measure.ppi);
    return 1;
}
