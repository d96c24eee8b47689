// pe_armode.cpp -- the panel engine's amplitude-against-range display: a
// main trace of 1024 cells over the whole range and a window trace of 3072
// cells over a chosen part of it, shown on the main trace as a zoom box.
//
// Each frame the bank entries within the aperture around the beam direction
// go to the A/R hooks with a weight; the hooks add samples; the traces fade
// by a factor. State: s_ar (traces are static).
//
// Sections: settings and layout, samples, update, drawing, mouse, start.

#include "pe.h"
#include "num.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pe {

// Turns the bank entries near the beam into two fading amplitude traces. ARMode_update weighs the
// entries and hands them to the hooks, which can answer with ARMode_addSample and
// ARMode_addWindowSample; it then fills the empty cells and advances the frame count that dates
// the samples. ARMode_decay is a separate call, and ARMode_draw shows whatever the cells hold at
// that moment. The window trace is placed in km inside the main trace, so its position, its zoom
// box and its samples all depend on the range taken by ARMode_setRange.
static const float kTraceRed[3] = {0.7f, 0.0f, 0.08f};
// The decay factor stays below 1 so a trace never grows on its own.
constexpr float kMaxDecayFactor = 0.999f;

// Box and text positions are in view coordinates, centred with y up. The hooks are not touched by
// ARMode_init, so they survive a restart of the display.
struct ArState {
    ArSample main[kArMainCells];
    ArSample window[kArWindowCells];
    ArTrace  mainTrace, windowTrace;
    int   active;
    float power;          // 0..1
    float decayParam;
    float divisor;
    float aperture;       // rad
    float beam;           // rad
    float winCentre, winSpan;   // km
    int   boxX0, boxY0, boxX1, boxY1;
    int   textX, textY;
    // The clock for sample stamps: a cell whose stamp is lower has not been hit since the last
    // active update.
    int   frameCount;
    ArHook echoHook, echoWindowHook, xechoHook, xechoWindowHook;
    ArCellHook noiseHook, windowNoiseHook;
};
static ArState s_ar;

static int R() { return Runtime_getWindowSize(); }

// Switching off stops ARMode_update alone; ARMode_decay and ARMode_draw do not test the flag, so
// an old trace still fades and shows.
void  ARMode_setActive(int on) { s_ar.active = on; }
int   ARMode_active() { return s_ar.active; }
float ARMode_power() { return s_ar.power; }
float ARMode_aperture() { return s_ar.aperture; }
int   ARMode_frameCount() { return s_ar.frameCount; }
const ArTrace& ARMode_mainTrace() { return s_ar.mainTrace; }
const ArTrace& ARMode_windowTrace() { return s_ar.windowTrace; }
// The pointer leads into the live array, so a write through it changes the trace directly.
ArSample* ARMode_mainCell(int i) { return (i >= 0 && i < kArMainCells) ? &s_ar.main[i] : nullptr; }
ArSample* ARMode_windowCell(int i) { return (i >= 0 && i < kArWindowCells) ? &s_ar.window[i] : nullptr; }
void ARMode_zoomBox(int* x0, int* y0, int* x1, int* y1) {
    *x0 = s_ar.boxX0; *y0 = s_ar.boxY0; *x1 = s_ar.boxX1; *y1 = s_ar.boxY1;
}
void ARMode_setEchoHook(ArHook h) { s_ar.echoHook = h; }
void ARMode_setEchoWindowHook(ArHook h) { s_ar.echoWindowHook = h; }
void ARMode_setXEchoHook(ArHook h) { s_ar.xechoHook = h; }
void ARMode_setXEchoWindowHook(ArHook h) { s_ar.xechoWindowHook = h; }
void ARMode_setNoiseHook(ArCellHook h) { s_ar.noiseHook = h; }
void ARMode_setWindowNoiseHook(ArCellHook h) { s_ar.windowNoiseHook = h; }

// ---- Settings and layout ----

void ARMode_setPower(float v) { if (std::isfinite(v)) s_ar.power = Num_clamp(v, 0.0f, 1.0f); }
// A larger setting gives a smaller parameter and so a faster fade. The parameter is kept unscaled,
// and the divisor enters in ARMode_decayFactor, so the two can be set in either order.
void ARMode_setDecay(float v) { if (std::isfinite(v)) s_ar.decayParam = (v * -95 - 5 + 6000) / 59; }
void ARMode_setDecayScale(float v) { if (std::isfinite(v) && v > 0) s_ar.divisor = v; }
// Zero is refused because hitWeight divides by the aperture.
void ARMode_setAperture(float rad) { if (std::isfinite(rad) && rad > 0) s_ar.aperture = rad; }
void ARMode_setBeam(float rad) { if (std::isfinite(rad)) s_ar.beam = rad; }

// With divisor 1, a setting of 40 is stored as 37.2 and gives (3.68 - 4.995 + 90) / 95 = 0.934 per
// call. A setting of 0 would give 1.0007 and is held at the 0.999 limit.
float ARMode_decayFactor() {
    const float k = (s_ar.decayParam * 0.099f - 4.995f + 90) / 95 / s_ar.divisor;
    return Num_clamp(k, 0.0f, kMaxDecayFactor);
}

// Gives an offset from the trace's left end, not a position, so callers add x0. With R 1000 and a
// span of 100 km starting at 0, 25 km gives 450.
static float rangeToX(const ArTrace& t, float km) {
    return t.span > 0 ? (km - t.start) / t.span * R() * 2 * 0.9f : 0;
}

static void placeWindow() {
    const ArTrace& m = s_ar.mainTrace;
    float start = s_ar.winCentre - s_ar.winSpan / 2;
    // The right edge is fitted first and the left edge last, so a window wider than the main span
    // starts at 0. With a span of 100, a width of 20 and a centre of 95, the start moves from 85
    // to 80. The requested centre itself is kept, so a later resize works from 95 again.
    if (start > m.span - s_ar.winSpan) start = m.span - s_ar.winSpan;
    if (start < 0) start = 0;
    ArTrace& w = s_ar.windowTrace;
    w.start = start;
    w.end = start + s_ar.winSpan;
    w.span = w.end - w.start;
    s_ar.boxX0 = Num_toInt(rangeToX(m, w.start)) + m.x0;
    s_ar.boxY0 = m.y0;
    s_ar.boxX1 = Num_toInt(rangeToX(m, w.end)) + m.x0;
    s_ar.boxY1 = m.y0 + 70;
}

void ARMode_setWinPos(float f) {
    if (!std::isfinite(f)) return;
    // Maps -1..1 onto the whole main span: 0 is the middle and 0.5 is three quarters of the way
    // out.
    s_ar.winCentre = (Num_clamp(f, -1.0f, 1.0f) + 1) / 2 * s_ar.mainTrace.span;
    placeWindow();
}

// A window of no width would divide by zero in every sample: refused.
void ARMode_setWinSize(float percent) {
    if (!std::isfinite(percent) || percent <= 0) return;
    s_ar.winSpan = Num_clamp(percent, 0.0f, 100.0f) / 100 * s_ar.mainTrace.span;
    placeWindow();
}

// The window's centre and width are stored in km and are not rescaled here; only its fit and its
// box are worked out again.
void ARMode_setRange() {
    ArTrace& m = s_ar.mainTrace;
    m.start = 0;
    m.end = Radar_outerRange();
    m.span = CGrid_outerLimit();
    placeWindow();
}

// Needs the runtime's window size to be known. With R 1000 the main trace covers y 150 to 900 and
// the window trace -800 to -50, so both have the same height of 750.
static void layoutTraces() {
    const int r = R();
    ArTrace& m = s_ar.mainTrace;
    m.x0 = Num_toInt(-0.9 * r); m.y0 = 150;
    m.x1 = Num_toInt(0.9 * r);  m.y1 = 150;
    m.x2 = m.x0;                m.y2 = Num_toInt(0.9 * r);
    ArTrace& w = s_ar.windowTrace;
    w.x0 = Num_toInt(-0.9 * r); w.y0 = Num_toInt(-0.9 * r) + 100;
    w.x1 = Num_toInt(0.9 * r);  w.y1 = w.y0;
    w.x2 = w.x0;                w.y2 = w.y0 + (m.y2 - m.y0);
    s_ar.textX = m.x2 - 50;
    s_ar.textY = m.y2 + 30;
}

// ---- Samples ----

// A cell first hit this frame takes the sample; a cell already hit keeps
// the stronger one and gathers brightness.
static void putSample(ArSample* c, float r, float a, float b) {
    // The first hit of a frame replaces the faded value even when it is weaker, so a trace can
    // fall as well as rise. Later hits count only if stronger: brightness 0.5 followed by a
    // stronger hit of 0.5 gives 0.2 + 0.5 = 0.7.
    if (c->stamp < s_ar.frameCount) {
        c->amplitude = a;
        c->brightness = b;
    } else if (a > c->amplitude) {
        c->amplitude = a;
        c->brightness = b / 2.5f + c->brightness;
    }
    c->range = r;
    c->stamp = s_ar.frameCount;
}

void ARMode_addSample(float r, float a, float b) {
    const float span = s_ar.mainTrace.span;
    if (!std::isfinite(r) || !std::isfinite(a) || !std::isfinite(b) || !(span > 0)) return;
    // The bounds are tested on the double before the cast, so the index stays inside the array.
    // With a span of 100, range 50 lands in cell 512, while range 100 gives 1024 and is dropped.
    const double cell = (double)r * kArMainCells / span;
    if (cell < 0 || cell >= kArMainCells) return;
    putSample(&s_ar.main[(int)cell], r, a, b);
}

void ARMode_addWindowSample(float r, float a, float b) {
    const ArTrace& w = s_ar.windowTrace;
    if (!std::isfinite(r) || !std::isfinite(a) || !std::isfinite(b) || !(w.span > 0)) return;
    if (r < w.start || r > w.end) return;
    // Counted from the window's start: for a window of 40 to 60 km, range 45 gives 5 * 3072 / 20 =
    // cell 768.
    const double cell = ((double)r - w.start) * kArWindowCells / w.span;
    if (cell < 0 || cell >= kArWindowCells) return;
    putSample(&s_ar.window[(int)cell], r, a, b);
}

static void decayTrace(ArSample* cells, int n, float k) {
    for (int i = 0; i < n; i++) {
        ArSample& c = cells[i];
        if (c.amplitude > 0) {
            c.amplitude *= k;
            c.brightness *= k;
        }
        // Multiplying never reaches zero, so a faint cell is emptied outright; at 0.934 a full
        // sample lasts about 67 calls. Range 0 tells fillTraces to give the cell its nominal
        // range, and stamp 0 makes the next hit count as new.
        if (c.amplitude < 0.01f) {
            c.range = 0;
            c.amplitude = 0;
            c.stamp = 0;
        }
    }
}

void ARMode_decay() {
    const float k = ARMode_decayFactor();
    decayTrace(s_ar.main, kArMainCells, k);
    decayTrace(s_ar.window, kArWindowCells, k);
}

// ---- Update ----

static float hitWeight(float az, float range) {
    // The difference is wrapped so that directions on either side of the half-turn seam count as
    // close.
    const float d = std::fabs((float)Num_wrapPi(az - s_ar.beam));
    // A negative result means outside the aperture. Real weights are clamped to 0..1, so the
    // caller can tell the two apart.
    if (d > s_ar.aperture) return -1;
    const float end = s_ar.mainTrace.end;
    // Nearness to the beam counts fully and nearness in range by half. Halfway out in both, at
    // power 0.5, the weight is (0.5 + 0.25) * 0.5 = 0.375.
    const float w = ((s_ar.aperture - d) / s_ar.aperture + 0.5f * (end - range) / end) * s_ar.power;
    return Num_clamp(w, 0.0f, 1.0f);
}

static void fillTraces() {
    for (int i = 1; i < kArWindowCells - 1; i++) {
        ArSample& c = s_ar.window[i];
        const ArSample& a = s_ar.window[i - 1];
        const ArSample& b = s_ar.window[i + 1];
        // Bridges a gap of one cell: 0.8, 0, 0.6 becomes 0.8, 0.7, 0.6. Both neighbours must be
        // strong, so wider gaps stay open.
        if (c.amplitude < 0.25f && a.amplitude > 0.5f && b.amplitude > 0.5f) {
            c.amplitude = (a.amplitude + b.amplitude) / 2;
            c.brightness = (a.brightness + b.brightness) / 2;
        }
    }
    const ArTrace& m = s_ar.mainTrace;
    for (int j = 0; j < kArMainCells; j++) {
        ArSample& c = s_ar.main[j];
        if (s_ar.noiseHook) s_ar.noiseHook(&c);
        // A cell without amplitude still gets a base brightness, because drawTrace also draws
        // cells that hold only extra.
        if (c.amplitude == 0) c.brightness = 0.25f;
        if (c.range == 0) c.range = j * m.span / kArMainCells;
    }
    const ArTrace& w = s_ar.windowTrace;
    for (int j = 0; j < kArWindowCells; j++) {
        ArSample& c = s_ar.window[j];
        if (s_ar.windowNoiseHook) s_ar.windowNoiseHook(&c);
        if (c.amplitude == 0) c.brightness = 0.25f;
        if (c.range == 0) c.range = w.start + j * w.span / kArWindowCells;
    }
}

// The beam direction is the sweep's beam offset: the A/R looks where the
// operator points it, not where the sweep is.
void ARMode_update(float a) {
    if (!s_ar.active) return;
    s_ar.beam = Wiper_beamOffset();
    // Guards the divisions in hitWeight. When it fails, no hits are sent, but the cells are still
    // filled and the frame still counts.
    const bool canWeigh = s_ar.aperture > 0 && s_ar.mainTrace.end > 0 && std::isfinite(s_ar.mainTrace.end);
    for (int s = 0; s < kSectors && canWeigh; s++) {
        XEchoSector* xs = DBank_xEchoSector(s);
        for (int i = 0; i < xs->count; i++) {
            const PanelXEchoEntry& x = xs->entries[i];
            if (x.attribute1 == 0) continue;
            const float w = hitWeight(x.azimuth, x.range);
            if (w < 0) continue;
            // The hit lives on the stack for these calls, so a hook must copy what it wants to
            // keep.
            const ArHit hit{nullptr, &x, w};
            if (s_ar.xechoHook) s_ar.xechoHook(a, hit);
            if (s_ar.xechoWindowHook) s_ar.xechoWindowHook(a, hit);
        }
    }
    for (int s = 0; s < kSectors && canWeigh; s++) {
        EchoSector* es = DBank_echoSector(s);
        for (int i = 0; i < es->count; i++) {
            const PanelEchoEntry& e = es->entries[i];
            if (e.id == 0) continue;
            const float w = hitWeight(e.azimuth, e.range);
            if (w < 0) continue;
            const ArHit hit{&e, nullptr, w};
            if (s_ar.echoHook) s_ar.echoHook(a, hit);
            if (s_ar.echoWindowHook) s_ar.echoWindowHook(a, hit);
        }
    }
    fillTraces();
    // Advanced last, so samples added by the hooks above carry this frame's number and become old
    // for the next update.
    s_ar.frameCount++;
}

void ARMode_turn() {}

// ---- Drawing ----

static void drawTrace(const ArSample* cells, int count, const ArTrace& t) {
    glLineWidth(1);
    const float c = Runtime_getContrast();
    const int r = R();
    int lastX = INT32_MIN;
    float lastH = 0;
    glBegin(GL_LINES);
    for (int i = 0; i < count; i++) {
        const ArSample& s = cells[i];
        if (s.amplitude == 0 && s.extra == 0) continue;
        // Samples keep their range when the window moves, so those now outside the trace are left
        // out.
        if (s.range < t.start || s.range > t.end) continue;
        const float g = Num_clamp(s.amplitude + s.extra, 0.0f, 1.0f);
        const int x = Num_toInt(t.x0 + r * ((double)i / count) * 2 * 0.9);
        const float h = c / 10 + s.brightness;
        // Several cells can share a pixel column: with R 1000, 3072 cells fall on 1800 columns. A
        // dimmer line must not cover a brighter one already drawn there.
        if (x == lastX && h < lastH) continue;
        lastX = x;
        lastH = h;
        glColor3f(h * 0.29f, h * 0.59f, h * 0.35f);
        glVertex2i(x, t.y0);
        glVertex2i(x, Num_toInt(t.y0 + (t.y2 - t.y0) * g));
    }
    glEnd();
}

static void drawScale(const ArTrace& t) {
    // An infinite end would keep the loop below running for ever.
    if (!std::isfinite(t.start) || !std::isfinite(t.end)) return;
    const float k = Runtime_getGridContrast() / 4;
    glColor3f(k * kTraceRed[0], k * kTraceRed[1], k * kTraceRed[2]);
    float step = (t.end - t.start) / 5;
    // Labels are whole numbers, so steps under 1 km would repeat them. A range of 0 to 100 is
    // marked every 20 km.
    if (step < 1) step = 1;
    char text[24];
    for (float v = t.start; v <= t.end; v += step) {
        const int x = Num_toInt(rangeToX(t, v)) + t.x0;
        glLineWidth(2);
        glBegin(GL_LINES);
        glVertex2i(x, t.y0 - 70);
        glVertex2i(x, t.y0);
        glEnd();
        snprintf(text, sizeof text, "%d", Num_toInt(v));
        glLineWidth(1);
        Radar_drawStrokeText(x - 12 * (int)strlen(text), t.y0 - 120, 0.3f, text);
    }
}

static void drawFrame(const ArTrace& t) {
    const float k = Runtime_getGridContrast() / 4;
    glLineWidth(3);
    glColor3f(k * 0.04f, k * 0.7f, k * 0.5f);
    glBegin(GL_LINES);
    glVertex2i(t.x0, t.y0); glVertex2i(t.x1, t.y1);
    glVertex2i(t.x0, t.y0); glVertex2i(t.x2, t.y2);
    glEnd();
}

static void drawZoomBox() {
    GLubyte stipple[128];
    // Each byte sets every other bit of the 32 by 32 mask, so the trace drawn before the box stays
    // visible through it.
    memset(stipple, 0xAA, sizeof stipple);
    glLineWidth(1);
    glColor3fv(kTraceRed);
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(stipple);
    glRecti(s_ar.boxX0, s_ar.boxY0, s_ar.boxX1, s_ar.boxY1);
    glDisable(GL_POLYGON_STIPPLE);
}

void ARMode_draw() {
    drawTrace(s_ar.main, kArMainCells, s_ar.mainTrace);
    drawScale(s_ar.mainTrace);
    drawFrame(s_ar.mainTrace);
    drawZoomBox();
    drawTrace(s_ar.window, kArWindowCells, s_ar.windowTrace);
    drawScale(s_ar.windowTrace);
    drawFrame(s_ar.windowTrace);
    char text[64];
    snprintf(text, sizeof text, "Beam: %d - Aperture: %d", Num_toInt(s_ar.beam * kRadToDeg),
             Num_toInt(s_ar.aperture * kRadToDeg));
    glColor3fv(kTraceRed);
    glLineWidth(2);
    Radar_drawStrokeText(s_ar.textX, s_ar.textY, 0.3f, text);
}

// ---- Mouse ----

// In the zoom box's rows the middle button sizes the window and the left
// one moves it, both from the pointer's x across the view.
int ARMode_dragWindow(int x, int y) {
    const int r = R();
    // Turns the pointer's y, counted downwards, into view coordinates at two units per pixel; the
    // wide type avoids overflow. With R 1000 the box rows 150 to 220 are pointer rows 391 to 424.
    const long long gy = (long long)r - 2LL * y;
    const int y0 = s_ar.mainTrace.y0;
    if (gy <= y0 || gy >= y0 + 70) return 0;
    const int b = Runtime_getMouseButton();
    if (b == 2) { ARMode_setWinSize(100.0f * x / r); return 1; }
    if (b == 1) { ARMode_setWinPos((2.0f * x - r) / r); return 1; }
    return 0;
}

// ---- Start ----

void ARMode_init() {
    memset(s_ar.main, 0, sizeof s_ar.main);
    memset(s_ar.window, 0, sizeof s_ar.window);
    s_ar.active = 1;
    s_ar.beam = 0;
    s_ar.aperture = 6.2831855f;
    ARMode_setDecay(40);
    s_ar.power = 0.5f;
    s_ar.divisor = 1.0f;
    // The order matters: the layout gives the box its origin, the range gives the span, and
    // position and size are fractions of that span. The window ends up over the middle fifth of
    // the range.
    layoutTraces();
    s_ar.frameCount = 0;
    ARMode_setRange();
    ARMode_setWinPos(0);
    ARMode_setWinSize(20);
}

}  // namespace pe
