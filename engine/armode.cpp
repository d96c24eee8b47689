// armode.cpp -- the A/R display: weights of the bank entries near the beam,
// the two traces' range cells, their gap fill and decay, the window on the
// full trace, and the drawing of traces, scales, frames and the zoom box.
//
// ARMode_update runs once per frame in radar mode 3; the module's A/R hooks
// turn each weighted entry into samples with ARMode_addSample and
// ARMode_addWindowSample. All state is in s_ar below.
//
// Sections: State, Settings, Samples, Frame, Drawing, Mouse, Read-outs.

#include "armode.h"

#include "dbank.h"
#include "draw.h"
#include "num.h"
#include "radar.h"
#include "runtime.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- State

struct ARModeState {
    int       active;          // 1: ARMode_update works
    ArSample* rangeCells;      // the full-range trace's cells (rangeCount + 1)
    int       rangeCount;      // arRangeCells of the module, 0 before init
    ArSample* windowCells;     // the window trace's cells (windowCount + 1)
    int       windowCount;     // arWindowCells of the module, 0 before init
    ArTrace   full;            // the full-range trace, above
    ArTrace   window;          // the window trace, below
    float     windowCentre;    // km on the full trace
    float     windowWidth;     // km
    int       box[4];          // zoom box: x0, y0 (bottom), x1, y1 (top), screen units
    int       textX, textY;    // screen position of the beam text
    int       frame;           // A/R frames counted by ARMode_update
    float     aperture;        // rad, half-width of the accepted band
    float     beam;            // rad, the beam direction
    float     decay;           // decay setting (from the 0..100 command scale)
    float     power;           // 0..1, weight factor
    float     decayScale;      // > 0, divisor of the per-frame decay factor
    ArHook    echoHook;        // full trace, echoes
    ArHook    echoWindowHook;  // window trace, echoes
    ArHook    xEchoHook;       // full trace, x-echoes
    ArHook    xEchoWindowHook; // window trace, x-echoes
};

static ARModeState s_ar = [] {
    ARModeState s{};
    s.active = 1;
    s.aperture = 6.2831855f;
    s.power = 0.5f;
    s.decayScale = 1.0f;
    s.decay = (6000.0f - (95.0f * 40.0f + 5.0f)) / 59.0f;
    return s;
}();

static const float kPiF = 3.1415927f;
static const float kMaxDecayFactor = 0.9999f;
static const int kScaleTicks = 5;        // intervals of a trace's scale
static const int kTickHeight = 70;       // screen units
static const int kZoomBoxHeight = 70;    // screen units above the full baseline

// ---- Settings

void ARMode_setActive(int on) { s_ar.active = on; }

void ARMode_setBeam(float rad) {
    if (std::isfinite(rad)) s_ar.beam = rad;
}

void ARMode_setAperture(float rad) {
    if (std::isfinite(rad)) s_ar.aperture = rad;
}

// A scale of 0 or less would divide by zero or turn the decay into growth.
void ARMode_setDecayScale(float s) {
    if (std::isfinite(s) && s > 0.0f) s_ar.decayScale = s;
}

void ARMode_setPower(float p) {
    if (std::isfinite(p)) s_ar.power = Num_clamp(p, 0.0f, 1.0f);
}

// The command passes twice the operator's 0..100 value.
void ARMode_setDecay(float v) {
    if (std::isfinite(v)) s_ar.decay = (6000.0f - (95.0f * v + 5.0f)) / 59.0f;
}

// The window keeps its width and moves its start into 0..span - width
// (a window wider than the span starts at 0).
void ARMode_placeWindow() {
    float start = s_ar.windowCentre - s_ar.windowWidth / 2.0f;
    if (start > s_ar.full.span - s_ar.windowWidth) start = s_ar.full.span - s_ar.windowWidth;
    if (start < 0.0f) start = 0.0f;
    s_ar.window.startRange = start;
    s_ar.window.endRange = start + s_ar.windowWidth;
    s_ar.window.span = s_ar.windowWidth;
    const float x0 = ARMode_rangeToX(&s_ar.full, start) + s_ar.full.left;
    const float x1 = ARMode_rangeToX(&s_ar.full, start + s_ar.windowWidth) + s_ar.full.left;
    s_ar.box[0] = Num_toInt(x0);
    s_ar.box[1] = Num_toInt(s_ar.full.base);
    s_ar.box[2] = Num_toInt(x1);
    s_ar.box[3] = Num_toInt(s_ar.full.base) + kZoomBoxHeight;
}

void ARMode_setWinPos(float f) {
    if (!std::isfinite(f)) return;
    s_ar.windowCentre = s_ar.full.span * (f + 1.0f) / 2.0f;
    ARMode_placeWindow();
}

void ARMode_setWinSize(float percent) {
    if (!std::isfinite(percent)) return;
    s_ar.windowWidth = percent / 100.0f * s_ar.full.span;
    ARMode_placeWindow();
}

// The full trace accepts and labels 0..range but maps the whole scale onto
// its width.
void ARMode_setRange() {
    s_ar.full.startRange = 0.0f;
    s_ar.full.endRange = g_radarView.range;
    s_ar.full.span = g_radarView.scale;
    ARMode_placeWindow();
}

void ARMode_setEchoHook(ArHook h) { s_ar.echoHook = h; }
void ARMode_setEchoWindowHook(ArHook h) { s_ar.echoWindowHook = h; }
void ARMode_setXEchoHook(ArHook h) { s_ar.xEchoHook = h; }
void ARMode_setXEchoWindowHook(ArHook h) { s_ar.xEchoWindowHook = h; }

// ---- Samples

// The first sample of a frame sets the cell; later ones in the same frame
// only raise it (and brighten it a little). The cell's range always moves
// to the newest sample.
static void fileSample(ArSample* cell, float rangeKm, float amplitude, float brightness) {
    if (cell->frame < s_ar.frame) {
        cell->amplitude = amplitude;
        cell->brightness = brightness;
    } else if (amplitude > cell->amplitude) {
        cell->amplitude = amplitude;
        cell->brightness += brightness / 2.5f;
    }
    cell->range = rangeKm;
    cell->frame = s_ar.frame;
}

// The cell of position f (a float index): taken when trunc(f) lies in
// 0..count-1, tested before the conversion so no value can overflow it.
static ArSample* cellAt(ArSample* cells, int count, double f) {
    if (!cells || !(f > -1.0 && f < (double)count)) return nullptr;
    return &cells[(int)f];
}

void ARMode_addSample(float rangeKm, float amplitude, float brightness) {
    if (!std::isfinite(amplitude) || !std::isfinite(brightness)) return;
    if (!(s_ar.full.span > 0.0f)) return;
    const double f = (double)s_ar.rangeCount * rangeKm / s_ar.full.span;
    ArSample* cell = cellAt(s_ar.rangeCells, s_ar.rangeCount, f);
    if (cell) fileSample(cell, rangeKm, amplitude, brightness);
}

void ARMode_addWindowSample(float rangeKm, float amplitude, float brightness) {
    if (!std::isfinite(amplitude) || !std::isfinite(brightness)) return;
    if (!(s_ar.window.span > 0.0f)) return;
    if (!(rangeKm >= s_ar.window.startRange && rangeKm <= s_ar.window.endRange)) return;
    const double f = (double)s_ar.windowCount / s_ar.window.span * (rangeKm - s_ar.window.startRange);
    ArSample* cell = cellAt(s_ar.windowCells, s_ar.windowCount, f);
    if (cell) fileSample(cell, rangeKm, amplitude, brightness);
}

// ---- Frame

// The angular term falls from 1 on the beam to 0 at the aperture's edge;
// the range term adds up to 0.5 for near entries. An aperture of 0 or less
// lets only entries exactly on the beam through, and a full range of 0 or
// less adds no range term; the weight is clamped to 0..1.
float ARMode_weight(float azimuth, float rangeKm) {
    if (!std::isfinite(azimuth) || !std::isfinite(rangeKm)) return -1.0f;
    const double g = std::fabs(Num_wrapPi((double)azimuth - s_ar.beam));
    double angular;
    if (s_ar.aperture > 0.0f) {
        if (g > s_ar.aperture) return -1.0f;
        angular = 1.0 - g / s_ar.aperture;
    } else {
        if (g != 0.0) return -1.0f;
        angular = 1.0;
    }
    const double R = s_ar.full.endRange;
    const double rangeTerm = R > 0.0 ? 0.5 * (R - rangeKm) / R : 0.0;
    const double w = (angular + rangeTerm) * s_ar.power;
    if (!std::isfinite(w)) return -1.0f;
    return (float)Num_clamp(w, 0.0, 1.0);
}

static void offer(ArHook fullHook, ArHook windowHook, float sweepAngle, ArHit* hit) {
    if (fullHook) fullHook(sweepAngle, hit);
    if (windowHook) windowHook(sweepAngle, hit);
}

// Every entry of every bin, every frame: the A/R trace does not wait for
// the sweep and marks nothing consumed.
static void offerXEchoes(float sweepAngle) {
    for (int b = 0; b < kXEchoBins; b++) {
        XEchoBin* bin = DBank_xEchoBin(b);
        if (!bin) continue;
        for (int i = 0; i < bin->count; i++) {
            XEchoEntry* x = &bin->entries[i];
            if (x->intensity16 == 0) continue;
            const float w = ARMode_weight(x->azimuth, x->range);
            if (w < 0.0f) continue;
            ArHit hit{nullptr, x, w};
            offer(s_ar.xEchoHook, s_ar.xEchoWindowHook, sweepAngle, &hit);
        }
    }
}

static void offerEchoes(float sweepAngle) {
    for (int b = 0; b < kEchoBins; b++) {
        EchoBin* bin = DBank_echoBin(b);
        if (!bin) continue;
        for (int i = 0; i < bin->count; i++) {
            EchoEntry* e = &bin->entries[i];
            if (e->id == 0) continue;
            const float w = ARMode_weight(e->azimuth, e->range);
            if (w < 0.0f) continue;
            ArHit hit{e, nullptr, w};
            offer(s_ar.echoHook, s_ar.echoWindowHook, sweepAngle, &hit);
        }
    }
}

void ARMode_update(float sweepAngle) {
    if (!s_ar.active) return;
    s_ar.beam = Wiper_beamOffset();
    offerXEchoes(sweepAngle);
    offerEchoes(sweepAngle);
    ARMode_fillTraces();
    s_ar.frame += 1;
}

// A lone dip between two strong window cells is bridged, so a zoomed spike
// does not show a one-cell hole; empty cells keep a dim brightness and every
// cell gets a range for drawing.
void ARMode_fillTraces() {
    ArSample* w = s_ar.windowCells;
    for (int i = 1; w && i < s_ar.windowCount - 1; i++) {
        if (w[i].amplitude < 0.25f && w[i - 1].amplitude > 0.5f && w[i + 1].amplitude > 0.5f) {
            w[i].amplitude = (w[i - 1].amplitude + w[i + 1].amplitude) / 2.0f;
            w[i].brightness = (w[i - 1].brightness + w[i + 1].brightness) / 2.0f;
        }
    }
    for (int i = 0; s_ar.rangeCells && i < s_ar.rangeCount; i++) {
        ArSample& c = s_ar.rangeCells[i];
        if (c.amplitude == 0.0f) c.brightness = 0.25f;
        if (c.range == 0.0f) c.range = (float)i * s_ar.full.span / (float)s_ar.rangeCount;
    }
    for (int i = 0; w && i < s_ar.windowCount; i++) {
        ArSample& c = w[i];
        if (c.amplitude == 0.0f) c.brightness = 0.25f;
        if (c.range == 0.0f)
            c.range = s_ar.window.startRange + (float)i * s_ar.window.span / (float)s_ar.windowCount;
    }
}

// Held below 1 so that a spike always fades out, whatever the setting.
float ARMode_decayFactor() {
    float f = (s_ar.decay * 0.099f - 4.995f + 90.0f) / 95.0f / s_ar.decayScale;
    if (!std::isfinite(f)) f = 0.0f;
    return f > kMaxDecayFactor ? kMaxDecayFactor : f;
}

static void decayCells(ArSample* cells, int count, float f) {
    for (int i = 0; cells && i < count; i++) {
        ArSample& c = cells[i];
        if (!(c.amplitude > 0.0f)) continue;
        c.amplitude *= f;
        c.brightness *= f;
        if (c.amplitude < 0.01f) {
            c.range = 0.0f;
            c.amplitude = 0.0f;
            c.frame = 0;
        }
    }
}

void ARMode_decay() {
    const float f = ARMode_decayFactor();
    decayCells(s_ar.rangeCells, s_ar.rangeCount, f);
    decayCells(s_ar.windowCells, s_ar.windowCount, f);
}

static void clearCells(ArSample* cells, int count) {
    for (int i = 0; cells && i < count; i++) {
        cells[i].range = 0.0f;
        cells[i].amplitude = 0.0f;
        cells[i].extra = 0.0f;
        cells[i].brightness = 0.0f;
    }
}

void ARMode_clear() {
    clearCells(s_ar.rangeCells, s_ar.rangeCount);
    clearCells(s_ar.windowCells, s_ar.windowCount);
}

// The tables are taken on the first call only; a count the module gives
// below 1 leaves that trace without cells (every sample is ignored).
static void allocCells() {
    if (s_ar.rangeCells || s_ar.windowCells) return;
    const ModuleConfig* cfg = Module_config();
    if (cfg->arRangeCells > 0) {
        s_ar.rangeCells = (ArSample*)calloc((size_t)cfg->arRangeCells + 1, sizeof(ArSample));
        if (s_ar.rangeCells) s_ar.rangeCount = cfg->arRangeCells;
    }
    if (cfg->arWindowCells > 0) {
        s_ar.windowCells = (ArSample*)calloc((size_t)cfg->arWindowCells + 1, sizeof(ArSample));
        if (s_ar.windowCells) s_ar.windowCount = cfg->arWindowCells;
    }
}

// The two traces have the same height; the window trace sits below the
// full one. The geometry follows the view size at init.
static void layoutTraces() {
    const float W = (float)g_radarView.viewWidth;
    const float H = (float)g_radarView.viewHeight;
    ArTrace& f = s_ar.full;
    f.left = -0.9f * W;
    f.base = 150.0f;
    f.right = 0.9f * W;
    f.rightBase = 150.0f;
    f.axisX = -0.9f * W;
    f.top = 0.9f * H;
    ArTrace& w = s_ar.window;
    w.left = -0.9f * W;
    w.base = 100.0f - 0.9f * H;
    w.right = 0.9f * W;
    w.rightBase = w.base;
    w.axisX = -0.9f * W;
    w.top = w.base + (0.9f * H - 150.0f);
    s_ar.textX = Num_toInt(-0.9 * W - 50.0);
    s_ar.textY = Num_toInt(0.9 * H + 30.0);
}

void ARMode_init() {
    allocCells();
    ARMode_setActive(1);
    ARMode_setBeam(0.0f);
    ARMode_setAperture(6.2831855f);
    ARMode_setDecay(40.0f);
    ARMode_setPower(0.5f);
    layoutTraces();
    s_ar.frame = 0;
    ARMode_setRange();
    ARMode_setWinPos(0.0f);
    ARMode_setWinSize(20.0f);
    ARMode_clear();
    ARMode_setDecayScale(1.0f);
}

// ---- Drawing

float ARMode_rangeToX(const ArTrace* trace, float rangeKm) {
    if (!(trace->span != 0.0f)) return 0.0f;
    return (rangeKm - trace->startRange) / trace->span * (float)g_radarView.viewWidth * 2.0f * 0.9f;
}

static void setBaseColor(float level) {
    const float* c = g_runtime.baseColor;
    Draw_setColor(c[0], c[1], c[2], level, 0.0f);
}

// One vertical line per cell. Where several cells fall on one screen x, a
// dimmer cell is not drawn over a brighter one drawn before it.
void ARMode_drawTrace(const ArSample* cells, const ArTrace* trace, int count) {
    if (!cells || !trace || count <= 0) return;
    const ArTrace& t = *trace;
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    bool drawn = false;
    int lastX = 0;
    float lastLevel = 0.0f;
    for (int i = 0; i < count; i++) {
        const ArSample& c = cells[i];
        if (c.amplitude == 0.0f && c.extra == 0.0f) continue;
        if (!(c.range >= t.startRange && c.range <= t.endRange)) continue;
        const float m = Num_clamp(c.amplitude + c.extra, 0.0f, 1.0f);
        const float level = c.brightness + g_runtime.contrast;
        const int x = Num_toInt((double)i / (double)count * g_radarView.viewWidth * 2.0 * 0.9 + t.left);
        if (drawn && x == lastX && level < lastLevel) continue;
        drawn = true;
        lastX = x;
        lastLevel = level;
        setBaseColor(level);
        glVertex2f((float)x, t.base);
        glVertex2f((float)x, (float)Num_toInt(t.base + m * (t.top - t.base)));
    }
    glEnd();
}

// Five intervals of the accepted range (at least 1 km each), each tick
// labelled with its whole kilometres; the first label carries the unit.
void ARMode_drawScale(const ArTrace* trace) {
    if (!trace) return;
    const ArTrace& t = *trace;
    float step = (t.endRange - t.startRange) / (float)kScaleTicks;
    if (!(step >= 1.0f)) step = 1.0f;
    const float g = g_runtime.gridContrast;
    glColor3f(0.7f * g, 0.0f, 0.08f * g);
    glLineWidth(2.0f);
    for (int k = 0; k <= kScaleTicks; k++) {
        const float v = t.startRange + (float)k * step;
        if (v > t.endRange + step * 1e-4f) break;   // rounding must not drop the last tick
        const float x = ARMode_rangeToX(&t, v) + t.left;
        glBegin(GL_LINES);
        glVertex2f(x, t.base - kTickHeight);
        glVertex2f(x, t.base);
        glEnd();
        char label[32];
        snprintf(label, sizeof label, k == 0 ? "%d km" : "%d", Num_toInt(v));
        Radar_drawText(x - 12.0f * (float)strlen(label), t.base - 120.0f, 0.2f, label);
    }
}

void ARMode_drawFrame(const ArTrace* trace) {
    if (!trace) return;
    const ArTrace& t = *trace;
    glLineWidth(3.0f);
    setBaseColor(g_runtime.gridContrast);
    glBegin(GL_LINES);
    glVertex2f(t.left, t.base);
    glVertex2f(t.right, t.rightBase);
    glVertex2f(t.left, t.base);
    glVertex2f(t.axisX, t.top);
    glEnd();
}

// One-pixel vertical stripes: every byte of the 32 x 32 pattern is 0xAA.
void ARMode_drawZoomBox() {
    static GLubyte pattern[128];
    if (pattern[0] != 0xAA) memset(pattern, 0xAA, sizeof pattern);
    glLineWidth(1.0f);
    glColor3f(0.7f, 0.0f, 0.08f);
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(pattern);
    Draw_rect((float)s_ar.box[0], (float)s_ar.box[1], (float)s_ar.box[2], (float)s_ar.box[3], 0);
    glDisable(GL_POLYGON_STIPPLE);
}

static void drawBeamText() {
    char text[64];
    snprintf(text, sizeof text, "Beam: %d - Aperture: %d", Num_toInt(s_ar.beam * 180.0 / kPiF),
             Num_toInt(s_ar.aperture * 180.0 / kPiF));
    setBaseColor(1.0f);
    glLineWidth(2.0f);
    Radar_drawText((float)s_ar.textX, (float)s_ar.textY, 0.2f, text);
}

void ARMode_draw() {
    ARMode_drawTrace(s_ar.rangeCells, &s_ar.full, s_ar.rangeCount);
    ARMode_drawScale(&s_ar.full);
    ARMode_drawFrame(&s_ar.full);
    ARMode_drawZoomBox();
    ARMode_drawTrace(s_ar.windowCells, &s_ar.window, s_ar.windowCount);
    ARMode_drawScale(&s_ar.window);
    ARMode_drawFrame(&s_ar.window);
    drawBeamText();
}

// ---- Mouse

// Only the height of the pointer is tested: the strip of the zoom box runs
// across the whole scope.
int ARMode_dragWindow(int mx, int my) {
    const int vw = g_radarView.viewWidth;
    const float y = (float)g_radarView.viewHeight - 2.0f * (float)my;
    if (!(y > (float)s_ar.box[1] && y < (float)s_ar.box[3])) return 0;
    if (vw == 0) return 1;
    if (g_runtime.mouseButton == 2) ARMode_setWinSize((float)mx * 100.0f / (float)vw);
    else if (g_runtime.mouseButton == 1) ARMode_setWinPos((2.0f * (float)mx - (float)vw) / (float)vw);
    return 1;
}

// ---- Read-outs

int ARMode_isActive() { return s_ar.active; }
int ARMode_frame() { return s_ar.frame; }
float ARMode_beam() { return s_ar.beam; }
float ARMode_aperture() { return s_ar.aperture; }
float ARMode_power() { return s_ar.power; }
float ARMode_getDecay() { return s_ar.decay; }
float ARMode_decayScale() { return s_ar.decayScale; }
float ARMode_windowCentre() { return s_ar.windowCentre; }
float ARMode_windowWidth() { return s_ar.windowWidth; }
const ArTrace* ARMode_fullTrace() { return &s_ar.full; }
const ArTrace* ARMode_windowTrace() { return &s_ar.window; }
int ARMode_rangeCellCount() { return s_ar.rangeCount; }
int ARMode_windowCellCount() { return s_ar.windowCount; }

ArSample* ARMode_rangeCell(int i) {
    return (s_ar.rangeCells && i >= 0 && i < s_ar.rangeCount) ? &s_ar.rangeCells[i] : nullptr;
}

ArSample* ARMode_windowCell(int i) {
    return (s_ar.windowCells && i >= 0 && i < s_ar.windowCount) ? &s_ar.windowCells[i] : nullptr;
}

void ARMode_zoomBox(int* x0, int* y0, int* x1, int* y1) {
    if (x0) *x0 = s_ar.box[0];
    if (y0) *y0 = s_ar.box[1];
    if (x1) *x1 = s_ar.box[2];
    if (y1) *y1 = s_ar.box[3];
}

void ARMode_textPosition(int* x, int* y) {
    if (x) *x = s_ar.textX;
    if (y) *y = s_ar.textY;
}
