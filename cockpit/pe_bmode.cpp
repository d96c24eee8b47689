// pe_bmode.cpp -- the panel engine's B-scope: azimuth across, range up.
// Blobs live in 181 two-degree cells; the hooks add them for the bank
// sector under the beam, they fade every frame, lose their place when the
// beam comes back, and are drawn as filled squares over the grid.
//
// The runtime drives it in radar mode 3; the hooks add blobs and inlays.
// State: s_b (cells are static, 512 blobs each).
//
// Sections: projections, cells and blobs, update, drawing, pick and ruler, start.

#include "pe.h"
#include "num.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

namespace pe {

// Keeps echoes as fading blobs sorted by azimuth and draws them on a rectangular grid.
// BMode_update first expires the cells just ahead of the beam, then passes the bank entries of the
// beam's sector to the hooks, which can add blobs. Blobs are dated with the turn count, so expiry
// works only if BMode_newTurn is called between turns. An intensity of exactly 0 marks a free
// slot, shared by decay, expiry and adding. Screen positions are stored with the blobs, so a
// change of projection calls for BMode_rebuild.
struct BState {
    BCell cells[kBCells];
    int   turnCount;
    float decay;
    int   active;
    EchoHook  echoHook;
    XEchoHook xechoHook;
    PickHook  pickHook;
    PanelInlayList inlays;
    PanelRuler ruler;
    float lastExpire;        // angle of the previous expiry
    int   haveLastExpire;
};
static BState s_b;

static int R() { return Runtime_getWindowSize(); }

BCell* BMode_cell(int c) { return (c >= 0 && c < kBCells) ? &s_b.cells[c] : nullptr; }
PanelInlayList* BMode_inlays() { return &s_b.inlays; }
int  BMode_turnCount() { return s_b.turnCount; }
void BMode_newTurn() { s_b.turnCount++; }
int  BMode_active() { return s_b.active; }
void BMode_setEchoHook(EchoHook h) { s_b.echoHook = h; }
void BMode_setXEchoHook(XEchoHook h) { s_b.xechoHook = h; }
void BMode_setPickHook(PickHook h) { s_b.pickHook = h; }
void BMode_setIncrustHook(InlayFeedHook h) { Incrust_setFeedHook(&s_b.inlays, h); }
void BMode_setIncrustDrawHook(InlayDrawHook h) { Incrust_setDrawHook(&s_b.inlays, h); }
void BMode_showIncrust(int on) { Incrust_show(&s_b.inlays, on); }

// The amount is subtracted per call, not multiplied: at 0.01 a blob of intensity 1 lasts about a
// hundred calls. Inlays fade at a third of that.
void BMode_setDecay(float d) {
    if (!std::isfinite(d)) return;
    s_b.decay = d;
    Incrust_setDecay(&s_b.inlays, d / 3);
}

void BMode_setActive(int on) {
    s_b.active = on;
    if (!on) Measure_reset(&s_b.ruler);
}

void BMode_addIncrust(int id, float az, float range, float life, const char* text) {
    Incrust_addIncrust(&s_b.inlays, id, az, range, life, text, s_b.turnCount);
}

// ---- Projections ----

// The azimuth is first brought within half a turn of the sector's middle,
// so -170 degrees lands at the right of a sector that ends at 180. A sector
// of no width maps everything to x 0.
int BMode_azimuthToX(float a) {
    const double s = Wiper_sectorStart() + Wiper_beamOffset();
    const double e = Wiper_sectorEnd() + Wiper_beamOffset();
    if (!(e - s > 0) || !std::isfinite(a)) return 0;
    const double mid = (s + e) / 2;
    const double u = mid + Num_wrapPi(a - mid);
    // With R 1000 and a sector of -60 to 60 degrees, azimuth 30 gives -950 + 90 * 1900 / 120 =
    // 475.
    return Num_toInt(-0.95 * R() + (u - s) * 1.9 * R() / (e - s));
}

int BMode_rangeToY(float r) {
    const double limit = CGrid_outerLimit();
    if (!(limit > 0) || !std::isfinite(r)) return 0;
    // Range 0 sits on the bottom edge of the grid and the outer limit on the top: with R 1000 and
    // a limit of 100, they are -950 and 950.
    return Num_toInt(-0.95 * R() + r * 1.9 * R() / limit);
}

void BMode_project(float a, float r, int* x, int* y) {
    *x = BMode_azimuthToX(a);
    *y = BMode_rangeToY(r);
}

void BMode_windowToScreen(int x, int y, int* outX, int* outY) {
    // Moves the origin to the middle of the window, turns y upwards and doubles the scale: with R
    // 1000, pixel (750, 250) becomes (500, 500).
    const int half = R() / 2;
    *outX = Num_toInt(((double)x - half) * 2);
    *outY = Num_toInt(-((double)y - half) * 2);
}

// Inverse of BMode_project, apart from rounding. Nothing is clamped, so a point below the grid
// gives a negative range.
void BMode_screenToPolar(int x, int y, float* az, float* range) {
    const double s = Wiper_sectorStart() + Wiper_beamOffset();
    const double e = Wiper_sectorEnd() + Wiper_beamOffset();
    const double r = R();
    *az = (float)Num_wrapPi(s + (x + 0.95 * r) * (e - s) / (1.9 * r));
    *range = (float)((y + 0.95 * r) * CGrid_outerLimit() / (1.9 * r));
}

// ---- Cells and blobs ----

int BMode_cellOf(float a) {
    if (!std::isfinite(a)) return 0;
    // Negative azimuths are moved up a full turn, so -10 degrees becomes 350 and cell 175.
    // Rounding to the nearest cell sends 359.5 degrees to cell 180, which is why there are 181
    // cells and not 180.
    const double v = (a * kRadToDeg + (a < 0 ? 360 : 0)) / 2;
    int c = Num_toInt(v);
    if (v - c > 0.5) c += 1;
    return Num_clamp(c, 0, kBCells - 1);
}

static void fillB(PanelBEcho* b, float az, float range, float size, int kind, float intensity, float r,
                  float g, float bl, int drawKind) {
    int x, y;
    // Azimuth and range are stored beside the projected position so that BMode_rebuild can project
    // the blob again.
    BMode_project(az, range, &x, &y);
    b->x = Num_toShort(x);
    b->y = Num_toShort(y);
    b->drawKind = Num_toShort(drawKind);
    b->kind = kind;
    b->size = size;
    b->range = range;
    b->azimuth = az;
    b->intensity = intensity;
    b->r = r; b->g = g; b->b = bl;
    b->stamp = s_b.turnCount;
}

// The capacity matters only when a blob has to be appended: a cell that
// filled once keeps taking blobs into the slots that have faded.
static int addBlob(float az, float range, float size, int kind, float intensity, float r, float g, float b,
                   int drawKind, bool xecho) {
    if (!std::isfinite(az) || !std::isfinite(range) || !std::isfinite(size) || !std::isfinite(intensity))
        return 0;
    BCell& cell = s_b.cells[BMode_cellOf(az)];
    PanelBEcho* slot = nullptr;
    // Faded slots are used first. The count never shrinks between starts, so these gaps are how a
    // cell regains room.
    for (int i = 0; i < cell.count && !slot; i++)
        if (cell.blobs[i].intensity == 0) slot = &cell.blobs[i];
    // The range distance within which a new blob may take over an old one; it is three times wider
    // for x-echoes.
    const float window = DBank_resolution() / (xecho ? 1000 : 3000);
    for (int i = 0; i < cell.count && !slot; i++) {
        const PanelBEcho& e = cell.blobs[i];
        if (std::fabs(e.range - range) >= window) continue;
        // An x-echo replaces a near one of the same kind from any turn. An echo replaces only a
        // blob from an earlier turn, so two close echoes of the same turn are both kept.
        if (xecho ? e.kind == kind : e.stamp < s_b.turnCount) slot = &cell.blobs[i];
    }
    if (!slot) {
        if (cell.count >= kBCellBlobs) {
            printf("BMode_addEcho error: No more space on this echo angle (%d)!\n", Num_toInt(az * kRadToDeg));
            return 0;
        }
        slot = &cell.blobs[cell.count++];
    }
    fillB(slot, az, range, size, kind, intensity, r, g, b, drawKind);
    return 1;
}

int BMode_addEcho(float az, float range, float size, int kind, float intensity, float r, float g, float b,
                  int drawKind) {
    return addBlob(az, range, size, kind, intensity, r, g, b, drawKind, false);
}

int BMode_addXEcho(float az, float range, float size, int kind, float intensity, float r, float g, float b,
                   int drawKind) {
    return addBlob(az, range, size, kind, intensity, r, g, b, drawKind, true);
}

void BMode_decay() {
    for (BCell& c : s_b.cells)
        for (int i = 0; i < c.count; i++) {
            PanelBEcho& e = c.blobs[i];
            e.intensity -= s_b.decay;
            // Set to exactly 0, because that is the value addBlob looks for when it seeks a free
            // slot.
            if (e.intensity < 0.01f) e.intensity = 0;
        }
    Incrust_decay(&s_b.inlays);
}

// Needed after the sector, beam offset, range limit or window size changes; until then blobs are
// drawn at their old places.
void BMode_rebuild() {
    for (BCell& c : s_b.cells)
        for (int i = 0; i < c.count; i++) {
            PanelBEcho& e = c.blobs[i];
            int x, y;
            BMode_project(e.azimuth, e.range, &x, &y);
            e.x = Num_toShort(x);
            e.y = Num_toShort(y);
        }
    Incrust_project(&s_b.inlays);
}

// ---- Update ----

static void expireCell(int c) {
    // The double remainder also brings negative numbers into range: -1 becomes cell 180.
    BCell& cell = s_b.cells[(c % kBCells + kBCells) % kBCells];
    // Blobs stamped in the current turn are spared, so a cell visited twice in one turn keeps its
    // new blobs.
    for (int i = 0; i < cell.count; i++)
        if (cell.blobs[i].stamp < s_b.turnCount) cell.blobs[i].intensity = 0;
}

// Every cell between the previous expiry and this one is expired, so a
// fast beam frees all the cells it crossed.
static void expireUpTo(float a) {
    const int to = BMode_cellOf(a);
    const int sense = Wiper_rSign() >= 0 ? 1 : -1;
    int from = to;
    if (s_b.haveLastExpire) {
        // Counted in the direction of rotation and around the circle: forward from cell 179 to
        // cell 1 is (1 - 179 + 181) % 181 = 3.
        const int crossed = ((to - BMode_cellOf(s_b.lastExpire)) * sense + kBCells) % kBCells;
        if (crossed <= 3) from = to - crossed * sense;
    }
    // Runs at least once, for the cell at the new angle. The counter may leave 0..180, as with 1 -
    // 3 = -2, and expireCell brings it back to 179.
    for (int c = from; c != to + sense; c += sense) expireCell(c);
    s_b.lastExpire = a;
    s_b.haveLastExpire = 1;
}

void BMode_update(float a) {
    if (!s_b.active || !std::isfinite(a)) return;
    // Expiry runs one degree ahead of the beam in its direction of travel, before the hooks add
    // new blobs. A standing beam expires nothing.
    if (Wiper_rSign() != 0) expireUpTo((float)Num_wrapPi(a + Wiper_rSign() * 0.0174533f));
    const int s = DBank_sectorIndex(a);
    XEchoSector* xs = DBank_xEchoSector(s);
    for (int i = 0; i < xs->count; i++)
        if (xs->entries[i].attribute1 != 0 && s_b.xechoHook) s_b.xechoHook(a, xs->entries[i]);
    EchoSector* es = DBank_echoSector(s);
    for (int i = 0; i < es->count; i++) {
        const PanelEchoEntry& e = es->entries[i];
        if (e.id == 0) continue;
        if (s_b.echoHook) s_b.echoHook(a, e);
        if (s_b.inlays.feed) s_b.inlays.feed(a, e);
    }
}

// ---- Drawing ----

void BMode_draw() {
    Grid_draw();
    const int L = Num_toInt(0.95 * R());
    // Blobs grow with the range ratio: at ratio 1 the factor is 2, so size 3 gives a square
    // reaching 6 units each way from its centre.
    const float k = (3 * Radar_getRangeRatio() - 5 + 10) / 4;
    glBegin(GL_QUADS);
    for (BCell& c : s_b.cells)
        for (int i = 0; i < c.count; i++) {
            const PanelBEcho& e = c.blobs[i];
            if (e.intensity < 0.01f || e.drawKind != 0) continue;
            // Positions are not clipped by the projection, so blobs whose centre lies off the grid
            // are dropped here.
            if (e.x < -L || e.x > L || e.y < -L || e.y > L) continue;
            const int h = Num_toInt(k * e.size);
            glColor3f(e.intensity * e.r, e.intensity * e.g, e.intensity * e.b);
            glVertex2i(e.x - h, e.y - h);
            glVertex2i(e.x + h, e.y - h);
            glVertex2i(e.x + h, e.y + h);
            glVertex2i(e.x - h, e.y + h);
        }
    glEnd();
    if (Wiper_shown()) {
        const int x = BMode_azimuthToX(Wiper_getAngle());
        const float c = Runtime_getContrast() / 4;
        glLineWidth(2);
        glColor3f(c * 0.29f, c * 0.59f, c * 0.35f);
        glBegin(GL_LINES);
        glVertex2i(x, -L);
        glVertex2i(x, L);
        glEnd();
    }
    Incrust_draw(&s_b.inlays);
}

// ---- Pick and ruler ----

int BMode_pick(int x, int y) {
    int gx, gy;
    BMode_windowToScreen(x, y, &gx, &gy);
    const PanelEchoEntry* e = DBank_nearestEcho(BMode_project, gx, gy, Radar_getRangeRatio() * 500.0);
    // The hook is also called with null when nothing is near enough, and must accept that. The
    // selection is then set to -1.
    if (s_b.pickHook) s_b.pickHook(e);
    DBank_selectEcho(e ? e->id : -1);
    return e ? 1 : 0;
}

int  BMode_measureButton(int x, int y, int phase) { return Measure_button(&s_b.ruler, x, y, phase); }
void BMode_drawMeasure() { Measure_draw(&s_b.ruler); }
void BMode_updateMeasure() { Measure_update(&s_b.ruler); }

// ---- Start ----

void BMode_init() {
    // Resetting the counts is enough to empty the cells, since slots beyond the count are not
    // read.
    for (BCell& c : s_b.cells) c.count = 0;
    Grid_init();
    Grid_setMode(1);
    s_b.active = 1;
    BMode_setDecay(0.01f);
    s_b.turnCount = 0;
    s_b.haveLastExpire = 0;
    Incrust_clear(&s_b.inlays);
    Incrust_show(&s_b.inlays, 1);
    // Inlays and ruler are given this mode's own projections, so that they line up with the blobs.
    Incrust_setProjection(&s_b.inlays, BMode_project);
    Measure_reset(&s_b.ruler);
    Measure_setScreenFunction(&s_b.ruler, BMode_windowToScreen);
    Measure_setPolarToScreen(&s_b.ruler, BMode_project);
    Measure_setPickFunction(&s_b.ruler, BMode_pick);
    Measure_setScreenToPolar(&s_b.ruler, BMode_screenToPolar);
    int ox, oy;
    // The ruler starts from the screen point of azimuth 0 and range 0, which depends on the sector
    // and range limit in force at this moment.
    BMode_project(0, 0, &ox, &oy);
    Measure_setOrigin(&s_b.ruler, ox, oy);
}

}  // namespace pe
