// pe_ppimode.cpp -- the panel engine's plan-position display: blobs in 360
// one-degree cells, added by the hooks as the beam passes the bank's
// sector lists, refreshed on later turns, faded every frame, freed when the
// beam comes back to their cell, and drawn as points or through a table.
//
// The runtime drives it (decay, update, turn, draw, pick); the hooks add
// blobs and inlays. State: s_ppi (cells are static, 1024 blobs each).
//
// Sections: cells and blobs, scanning, drawing, pick and ruler, start.

#include "pe.h"
#include "num.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

namespace pe {

constexpr int kPpiDrawKinds = 3;
constexpr float kScanWindow = 0.034906585f;       // 2 degrees behind the beam
constexpr float kFastScanWindow = 0.08726646f;    // 5 degrees in the sector behind

struct PpiState {
    PpiCell cells[kPpiCells];
    int   turnCount;
    float decay;
    int   active;
    EchoHook  echoHook;
    XEchoHook xechoHook;
    FrameHook frameHook;
    PickHook  pickHook;
    PpiDrawFn drawTable[kPpiDrawKinds];   // by drawKind; 0 is a GL point
    PanelInlayList inlays;
    PanelRuler ruler;
    float lastBeam;                         // where the previous update's expiry ended
    int   haveLastBeam;
};
static PpiState s_ppi;

PpiCell* PPIMode_cell(int c) { return (c >= 0 && c < kPpiCells) ? &s_ppi.cells[c] : nullptr; }
PanelInlayList* PPIMode_inlays() { return &s_ppi.inlays; }
PanelRuler* PPIMode_ruler() { return &s_ppi.ruler; }
int  PPIMode_turnCount() { return s_ppi.turnCount; }
void PPIMode_setTurnCount(int n) { s_ppi.turnCount = n; }
void PPIMode_newTurn() { s_ppi.turnCount++; }
int  PPIMode_active() { return s_ppi.active; }
void PPIMode_setEchoHook(EchoHook h) { s_ppi.echoHook = h; }
void PPIMode_setXEchoHook(XEchoHook h) { s_ppi.xechoHook = h; }
void PPIMode_setFrameHook(FrameHook h) { s_ppi.frameHook = h; }
void PPIMode_setPickHook(PickHook h) { s_ppi.pickHook = h; }
void PPIMode_setIncrustHook(InlayFeedHook h) { Incrust_setFeedHook(&s_ppi.inlays, h); }
void PPIMode_setIncrustDrawHook(InlayDrawHook h) { Incrust_setDrawHook(&s_ppi.inlays, h); }
void PPIMode_setDrawTable(int k, PpiDrawFn f) { if (k > 0 && k < kPpiDrawKinds) s_ppi.drawTable[k] = f; }
void PPIMode_showIncrust(int on) { Incrust_show(&s_ppi.inlays, on); }

void PPIMode_setDecay(float d) {
    if (!std::isfinite(d)) return;
    s_ppi.decay = d;
    Incrust_setDecay(&s_ppi.inlays, d / 3);
}

void Radar_setPpiActive(int on) {
    s_ppi.active = on;
    if (!on) Measure_reset(&s_ppi.ruler);
}

void PPIMode_addIncrust(int id, float az, float range, float life, const char* text) {
    Incrust_addIncrust(&s_ppi.inlays, id, az, range, life, text, s_ppi.turnCount);
}

// ---- Cells and blobs ----

int PPIMode_cellOf(float a) {
    if (!std::isfinite(a)) return 0;
    const double v = (a < 0 ? a + 2 * M_PI : a) * kRadToDeg;
    return Num_clamp(Num_toInt(v), 0, kPpiCells - 1);
}

void PPIMode_clearCells() {
    for (PpiCell& c : s_ppi.cells) c.count = 0;
}

// Positions are worked out in 32 bits; one that does not fit the 16-bit
// store, or lies beyond the outer pixels, leaves the blob free (size 0).
static bool place(float az, float range, int16_t* x, int16_t* y) {
    const double p = Radar_kmToPixels(range);
    const int px = Num_toInt(std::sin(az) * p), py = Num_toInt(std::cos(az) * p);
    *x = Num_toShort(px);
    *y = Num_toShort(py);
    return px == *x && py == *y && p <= Radar_outerPixels();
}

static void fillBlob(PanelPpiEcho* b, float az, float range, float size, int kind, float intensity,
                     float r, float g, float bl, int drawKind) {
    b->azimuth = az;
    b->range = range;
    b->size = Num_toShort(size);
    b->kind = kind;
    b->intensity = intensity;
    b->r = r; b->g = g; b->b = bl;
    b->drawKind = Num_toShort(drawKind);
    b->stamp = s_ppi.turnCount;
    if (!place(az, range, &b->x, &b->y)) b->size = 0;
}

static bool finiteBlob(float az, float range, float size, float intensity) {
    return std::isfinite(az) && std::isfinite(range) && std::isfinite(size) && std::isfinite(intensity);
}

// A blob that refreshes nothing takes the first free slot (2), else is
// appended (1), else the full cell refuses it with the adder's message (0).
static int newBlob(PpiCell* cell, const char* adder, float az, float range, float size, int kind,
                   float intensity, float r, float g, float b, int drawKind) {
    for (int i = 0; i < cell->count; i++) {
        if (cell->blobs[i].size == 0) {
            fillBlob(&cell->blobs[i], az, range, size, kind, intensity, r, g, b, drawKind);
            return 2;
        }
    }
    if (cell->count >= kPpiCellBlobs) {
        printf("%s warning! MaxSize (%d) reached!\n", adder, kPpiCellBlobs);
        return 0;
    }
    fillBlob(&cell->blobs[cell->count++], az, range, size, kind, intensity, r, g, b, drawKind);
    return 1;
}

// 3 refreshed, 2 free slot taken, 1 appended, 0 cell full.
int PPIMode_addEcho(float az, float range, float size, int kind, float intensity, float r, float g, float b,
                    int drawKind) {
    if (!finiteBlob(az, range, size, intensity)) return 0;
    PpiCell& cell = s_ppi.cells[PPIMode_cellOf(az)];
    const float window = DBank_resolution() / 3000;
    for (int i = 0; i < cell.count; i++) {
        PanelPpiEcho& e = cell.blobs[i];
        if (std::fabs(e.range - range) < window && e.kind == kind && e.stamp < s_ppi.turnCount) {
            fillBlob(&e, az, range, size, kind, intensity, r, g, b, drawKind);
            return 3;
        }
    }
    return newBlob(&cell, "PPIMode_addEcho", az, range, size, kind, intensity, r, g, b, drawKind);
}

// As PPIMode_addEcho, but ground clutter refreshes a blob of its kind at
// nearly the same range whatever its turn, keeping its place.
int PPIMode_addXEcho(float az, float range, float size, int kind, float intensity, float r, float g, float b,
                     int drawKind) {
    if (!finiteBlob(az, range, size, intensity)) return 0;
    PpiCell& cell = s_ppi.cells[PPIMode_cellOf(az)];
    const float window = DBank_resolution() / 1000;
    for (int i = 0; i < cell.count; i++) {
        PanelPpiEcho& e = cell.blobs[i];
        if (e.kind == kind && std::fabs(e.range - range) < window) {
            e.size = Num_toShort(size);
            e.intensity = intensity;
            e.r = r; e.g = g; e.b = b;
            e.stamp = s_ppi.turnCount;
            e.drawKind = Num_toShort(drawKind);
            return 3;
        }
    }
    return newBlob(&cell, "PPIMode_addXEcho", az, range, size, kind, intensity, r, g, b, drawKind);
}

void PPIMode_decay() {
    for (PpiCell& c : s_ppi.cells)
        for (int i = 0; i < c.count; i++) {
            PanelPpiEcho& e = c.blobs[i];
            if (e.size == 0) continue;
            if (e.intensity > 0.01f) e.intensity -= s_ppi.decay;
            else e.size = 0;
        }
    Incrust_decay(&s_ppi.inlays);
}

void PPIMode_project() {
    for (PpiCell& c : s_ppi.cells)
        for (int i = 0; i < c.count; i++) {
            PanelPpiEcho& e = c.blobs[i];
            const double p = Radar_kmToPixels(e.range);
            e.x = Num_toShort(std::sin(e.azimuth) * p);
            e.y = Num_toShort(std::cos(e.azimuth) * p);
        }
}

void PPIMode_rebuild() {
    PPIMode_project();
    Incrust_project(&s_ppi.inlays);
}

// ---- Scanning ----

static void expireCell(int c) {
    PpiCell& cell = s_ppi.cells[(c % kPpiCells + kPpiCells) % kPpiCells];
    for (int i = 0; i < cell.count; i++)
        if (cell.blobs[i].stamp < s_ppi.turnCount) cell.blobs[i].size = 0;
}

// From the cell where the last expiry ended to the beam's cell and the next,
// so a fast beam that crosses several cells in a frame frees all of them.
static void expireCells(float beam, int rSign) {
    if (rSign == 0) return;
    const int sense = rSign > 0 ? 1 : -1;
    const int to = PPIMode_cellOf(beam);
    int from = to;
    if (s_ppi.haveLastBeam) {
        const int crossed = ((to - PPIMode_cellOf(s_ppi.lastBeam)) * sense + kPpiCells) % kPpiCells;
        const int maxCrossed = Num_toInt(Wiper_speed() * 0.001 * kRadToDeg) + 2;
        if (crossed <= maxCrossed) from = to - crossed * sense;
    }
    for (int c = from; c != to + 2 * sense; c += sense) expireCell(c);
    s_ppi.lastBeam = beam;
    s_ppi.haveLastBeam = 1;
}

// True when the azimuth lies strictly inside the window behind the beam,
// measured across the -pi..pi seam.
static bool inWindow(float az, float beam, float w, int rSign) {
    const double d = Num_wrapPi((double)beam - az);
    if (rSign > 0) return d > 0 && d < w;
    if (rSign < 0) return d < 0 && -d < w;
    return false;
}

static int wrapSector(int s) { return (s % kSectors + kSectors) % kSectors; }

static void scanSector(int s, float beam, float w) {
    EchoSector* sec = DBank_echoSector(wrapSector(s));
    const int rSign = Wiper_rSign();
    for (int i = 0; i < sec->count; i++) {
        const PanelEchoEntry& e = sec->entries[i];
        if (e.id == 0 || !inWindow(e.azimuth, beam, w, rSign)) continue;
        if (s_ppi.echoHook) s_ppi.echoHook(e.azimuth, e);
        if (s_ppi.inlays.feed) s_ppi.inlays.feed(e.azimuth, e);
    }
}

static void scanXSector(int s, float beam, float w) {
    XEchoSector* sec = DBank_xEchoSector(wrapSector(s));
    const int rSign = Wiper_rSign();
    for (int i = 0; i < sec->count; i++) {
        const PanelXEchoEntry& x = sec->entries[i];
        if (x.attribute1 == 0 || !inWindow(x.azimuth, beam, w, rSign)) continue;
        if (s_ppi.xechoHook) s_ppi.xechoHook(x.azimuth, x);
    }
}

// The window behind the beam is at least one frame's step wide, so a fast
// beam misses nothing; when it reaches into the sector behind, that sector
// is scanned as well.
void PPIMode_update(float beam) {
    if (!s_ppi.active || !std::isfinite(beam)) return;
    const int rSign = Wiper_rSign();
    expireCells(beam, 2 * rSign);
    if (s_ppi.frameHook) s_ppi.frameHook(beam);
    const float step = Wiper_speed() * 0.001f;
    const float w = step > kScanWindow ? step : kScanWindow;
    const int s = DBank_sectorIndex(beam);
    const int behind = DBank_sectorIndex((float)Num_wrapPi(beam - w * rSign));
    const int prev = Wiper_isFast() ? wrapSector(s - rSign) : -1;
    scanSector(s, beam, w);
    if (prev >= 0) scanSector(prev, beam, step > kFastScanWindow ? step : kFastScanWindow);
    if (behind != s && behind != prev) scanSector(behind, beam, w);
    scanXSector(s, beam, w);
    if (behind != s) scanXSector(behind, beam, w);
}

// ---- Drawing ----

void PPIMode_draw() {
    const int R = Runtime_getWindowSize();
    const float limit = CGrid_outerLimit();
    const float pointScale = (Radar_getRangeRatio() * 1.3f - 2 + 3.5f) / 4;
    const int cx = Radar_centreX(), cy = Radar_centreY();
    for (PpiCell& c : s_ppi.cells)
        for (int i = 0; i < c.count; i++) {
            const PanelPpiEcho& e = c.blobs[i];
            if (e.size == 0 || e.intensity <= 0.01f || e.range >= limit) continue;
            const int x = cx + e.x, y = cy + e.y;
            if (x < -R || x > R || y < -R || y > R) continue;
            if (e.drawKind != 0) {
                if (e.drawKind > 0 && e.drawKind < kPpiDrawKinds && s_ppi.drawTable[e.drawKind])
                    s_ppi.drawTable[e.drawKind](e, x, y);
                continue;
            }
            const float size = e.size * pointScale;
            glPointSize(size >= 1 ? size : 1);
            glColor3f(e.intensity * e.r, e.intensity * e.g, e.intensity * e.b);
            glBegin(GL_POINTS);
            glVertex2i(x, y);
            glEnd();
        }
    Incrust_draw(&s_ppi.inlays);
}

// ---- Pick and ruler ----

void PPIMode_polarToScreen(float az, float range, int* x, int* y) {
    const double p = Radar_kmToPixels(range);
    *x = Num_toShort(std::sin(az) * p) + Radar_centreX();
    *y = Num_toShort(std::cos(az) * p) + Radar_centreY();
}

void PPIMode_screenToPolar(int x, int y, float* az, float* range) {
    const double dx = x - Radar_centreX(), dy = y - Radar_centreY();
    *az = (float)std::atan2(dx, dy);
    *range = (float)(std::hypot(dx, dy) / Runtime_getWindowSize() * Radar_scale());
}

int PPIMode_pick(int x, int y) {
    int gx, gy;
    Radar_windowToScreen(x, y, &gx, &gy);
    const PanelEchoEntry* e = DBank_nearestEcho(PPIMode_polarToScreen, gx, gy, Radar_getRangeRatio() * 500.0);
    if (s_ppi.pickHook) s_ppi.pickHook(e);
    DBank_selectEcho(e ? e->id : -1);
    return e ? 1 : 0;
}

int  PPIMode_measureButton(int x, int y, int phase) { return Measure_button(&s_ppi.ruler, x, y, phase); }
void PPIMode_drawMeasure() { Measure_draw(&s_ppi.ruler); }
void PPIMode_updateMeasure() { Measure_update(&s_ppi.ruler); }

// ---- Start ----

// The ruler was set up by Radar_init, which runs first; it is kept.
int PPIMode_init() {
    s_ppi.turnCount = 0;
    PPIMode_setDecay(0.01f);
    s_ppi.active = 1;
    s_ppi.haveLastBeam = 0;
    s_ppi.drawTable[1] = PanelHooks_drawSprite;
    s_ppi.drawTable[2] = PanelHooks_drawNothing;
    DBank_showXEchos(1);
    Incrust_clear(&s_ppi.inlays);
    Incrust_show(&s_ppi.inlays, 1);
    Incrust_setProjection(&s_ppi.inlays, PPIMode_polarToScreen);
    return 1;
}

}  // namespace pe
