// ppimode.cpp -- the plan-position indicator: blobs in one-degree cells,
// the scan of the bank bins under the sweep through the module's hooks,
// expiry and decay, the built-in echo drawings, the inlay and trail lists,
// the pick, and the centre offset.
//
// Runtime_update drives the scan, decay and turns; Runtime_display draws.
// All PPI state is in s_ppi; the cells are taken once by PPIMode_init.
//
// Sections: State, Set-up, Settings and hooks, Adding, Scan under the
// sweep, Decay and turns, Drawing, Pick, View changes.

#include "ppimode.h"

#include "arcinfdb.h"
#include "coastdb.h"
#include "dbank.h"
#include "draw.h"
#include "dteddb.h"
#include "htrack.h"
#include "incrust.h"
#include "log.h"
#include "measure.h"
#include "navchartdb.h"
#include "num.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "tga.h"
#include "video.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

// ---- State

struct PpiState {
    PpiCell         cells[kPpiCells];   // cell d: the blobs of whole degree d
    PpiEcho*        store;              // one block of kPpiCells x capacity blobs; null before init
    int             capacity;           // blobs per cell (ModuleConfig.ppiMaxPerDegree)
    int             active;             // the scan and expiry run only while set
    float           decay;              // intensity lost per decay step
    int             turnCount;          // PPI turns; blobs keep its low 16 bits
    EchoHook        echoHook;           // offered each echo entry under the sweep
    XEchoHook       xEchoHook;          // offered each x-echo entry under the sweep
    PpiEchoDrawHook echoDrawHook;       // draws blobs of kind > 0; null: built-in
    PpiEchoDrawHook xEchoDrawHook;      // draws blobs of kind < 0; null: built-in points
    PickHook        pickHook;           // told about each left-click pick
    IncrustList     incrusts;           // the PPI's inlays (feed and draw hooks inside)
    HTrackList      htracks;            // the PPI's trails (feed and draw hooks inside)
};

static PpiState s_ppi = [] {
    PpiState s{};
    s.active = 1;
    s.decay = 0.01f;
    return s;
}();

constexpr float  kDrawFloor      = 0.01f;       // intensity at or below which nothing is drawn
constexpr double kPi             = 3.141592653589793;
constexpr double kTwoPi          = 6.283185307179586;

// ---- Set-up

// The trails and inlays place their points with the PPI projection.
static void placeOnPpi(float azimuth, float rangeKm, float* x, float* y) {
    PPIMode_polarToScreen(azimuth, rangeKm, x, y);
}

// One block for all cells, zeroed, taken the first time only. A capacity
// that is not usable leaves the cells without room: every add is refused.
static void allocateCells() {
    if (s_ppi.store) return;
    const ModuleConfig* cfg = Module_config();
    const int capacity = Blob_cellCapacity("PPIMode_init", "ppiMaxPerDegree", cfg->ppiMaxPerDegree,
                                           kModuleStandardConfig.ppiMaxPerDegree);
    s_ppi.capacity = Blob_allocCells("PPIMode_init", s_ppi.cells, kPpiCells, capacity, &s_ppi.store);
    Incrust_alloc(&s_ppi.incrusts, cfg->maxIncrusts);
    HTrack_alloc(&s_ppi.htracks, cfg->maxHTracks);
    Incrust_setPlacement(&s_ppi.incrusts, placeOnPpi);
    HTrack_setPlacement(&s_ppi.htracks, placeOnPpi);
}

int PPIMode_init() {
    s_ppi.turnCount = 0;
    allocateCells();
    PPIMode_setDecay(0.01f);
    PPIMode_setActive(1);
    DBank_showXEchos(1);
    Incrust_clear(&s_ppi.incrusts);
    Incrust_show(&s_ppi.incrusts, 1);
    HTrack_clear(&s_ppi.htracks);
    HTrack_show(&s_ppi.htracks, 0);
    HTrack_setDuration(&s_ppi.htracks, 30.0f);
    return 1;
}

void PPIMode_clear() {
    if (s_ppi.store) {
        for (PpiCell& cell : s_ppi.cells) {
            for (int i = 0; i < cell.count; i++) Blob_clear(&cell.blobs[i]);
            cell.count = 0;
        }
    }
    Incrust_clear(&s_ppi.incrusts);
    HTrack_clear(&s_ppi.htracks);
}

void PPIMode_clearCells() {
    for (PpiCell& cell : s_ppi.cells) cell.count = 0;
}

void PPIMode_setActive(int on) { s_ppi.active = on; }
int  PPIMode_isActive() { return s_ppi.active; }
void PPIMode_lockOriginDrag() { Radar_lockOriginDrag(); }

// ---- Settings and hooks

void PPIMode_setDecay(float f) {
    if (!std::isfinite(f)) return;
    s_ppi.decay = f;
    Incrust_setDecay(&s_ppi.incrusts, f * 0.5f);
    HTrack_setDecay(&s_ppi.htracks, f * 0.5f);
}

float PPIMode_getDecay() { return s_ppi.decay; }

void PPIMode_setOffset(float fx, float fy) {
    if (!std::isfinite(fx) || !std::isfinite(fy)) return;
    g_radarView.centreX = fx * (float)g_radarView.viewWidth;
    g_radarView.centreY = fy * (float)g_radarView.viewHeight;
    PPIMode_recompute();
}

void PPIMode_setXOffset(float fx) {
    if (!std::isfinite(fx)) return;
    g_radarView.centreX = fx * (float)g_radarView.viewWidth;
    PPIMode_recompute();
}

void PPIMode_setYOffset(float fy) {
    if (!std::isfinite(fy)) return;
    g_radarView.centreY = fy * (float)g_radarView.viewHeight;
    PPIMode_recompute();
}

void PPIMode_showIncrust(int mode) { Incrust_show(&s_ppi.incrusts, mode); }
void PPIMode_showHTrack(int on) { HTrack_show(&s_ppi.htracks, on); }
void PPIMode_setHTrackDuration(int seconds) { HTrack_setDuration(&s_ppi.htracks, (float)seconds); }

void PPIMode_setEchoHook(EchoHook h) { s_ppi.echoHook = h; }
void PPIMode_setXEchoHook(XEchoHook h) { s_ppi.xEchoHook = h; }
void PPIMode_setEchoDrawHook(PpiEchoDrawHook h) { s_ppi.echoDrawHook = h; }
void PPIMode_setXEchoDrawHook(PpiEchoDrawHook h) { s_ppi.xEchoDrawHook = h; }
void PPIMode_setIncrustHook(EchoHook h) { Incrust_setFeedHook(&s_ppi.incrusts, h); }
void PPIMode_setHTrackHook(EchoHook h) { HTrack_setFeedHook(&s_ppi.htracks, h); }
void PPIMode_setPickHook(PickHook h) { s_ppi.pickHook = h; }
void PPIMode_setIncrustDrawHook(IncrustDrawHook h) { Incrust_setDrawHook(&s_ppi.incrusts, h); }
void PPIMode_setHTrackDrawHook(HTrackDrawHook h) { HTrack_setDrawHook(&s_ppi.htracks, h); }

EchoHook        PPIMode_echoHook() { return s_ppi.echoHook; }
XEchoHook       PPIMode_xEchoHook() { return s_ppi.xEchoHook; }
PpiEchoDrawHook PPIMode_echoDrawHook() { return s_ppi.echoDrawHook; }
PpiEchoDrawHook PPIMode_xEchoDrawHook() { return s_ppi.xEchoDrawHook; }
PickHook        PPIMode_pickHook() { return s_ppi.pickHook; }

int          PPIMode_turnCount() { return s_ppi.turnCount; }
int          PPIMode_cellCapacity() { return s_ppi.capacity; }
IncrustList* PPIMode_incrustList() { return &s_ppi.incrusts; }
HTrackList*  PPIMode_htrackList() { return &s_ppi.htracks; }

PpiCell* PPIMode_cell(int d) {
    if (!s_ppi.store || d < 0 || d >= kPpiCells) return nullptr;
    return &s_ppi.cells[d];
}

// ---- Adding

// Screen distance of one kilometre on the PPI.
static float kmToScreen() {
    return (float)g_radarView.radius / g_radarView.scale * g_radarView.zoom;
}

float PPIMode_polarToScreen(float azimuth, float rangeKm, float* x, float* y) {
    const float r = rangeKm * kmToScreen();
    if (g_radarView.coordType == 2) {
        Radar_polarToScreen(azimuth, 0.0f, rangeKm, x, y);
    } else {
        *x = r * (float)std::sin(azimuth);
        *y = r * (float)std::cos(azimuth);
    }
    return r;
}

int PPIMode_cellIndex(float azimuth) {
    double a = azimuth;
    if (a < 0) a += kTwoPi;
    const int d = Num_toInt(a * 180.0 / kPi);
    return Num_clamp(d, 0, kPpiCells - 1);
}

// Truncation toward zero into 16 bits; a position that does not fit is
// stored as kBlobOffScreen in both coordinates so that it is not drawn.
static bool fits16(float v) { return v > -32768.0f && v < 32768.0f; }

static void storePosition(PpiEcho* blob, float px, float py) {
    if (fits16(px) && fits16(py)) {
        blob->x = (int16_t)px;
        blob->y = (int16_t)py;
    } else {
        blob->x = kBlobOffScreen;
        blob->y = kBlobOffScreen;
    }
}

static uint16_t currentStamp() { return (uint16_t)(unsigned)s_ppi.turnCount; }

// The blob's cloud stays as it was: a slot taken again may show the dot
// pattern of the blob that held it before.
static void fillBlob(PpiEcho* blob, float azimuth, float rangeKm, float size, int16_t kind,
                     float intensity, float r, float g, float b, float px, float py) {
    blob->azimuth = azimuth;
    blob->range = rangeKm;
    blob->size = Num_toUShort(size);
    blob->kind = kind;
    blob->intensity = intensity;
    storePosition(blob, px, py);
    blob->r = r;
    blob->g = g;
    blob->b = b;
    blob->stamp = currentStamp();
}

// A blob further from the PPI centre than any point of the window reaches.
static bool beyondWindow(float dist) {
    const double cx = g_radarView.centreX, cy = g_radarView.centreY;
    return std::sqrt(cx * cx + cy * cy) + g_radarView.radius < dist;
}

// The kind a blob stores: 0 would mean free, so it becomes 1.
static int16_t storedKind(int kind) {
    const int16_t k = Num_toShort((double)kind);
    return k == 0 ? 1 : k;
}

// Both adding functions end here: reuse a free blob, else append, else the
// cell is full. A blob beyond the window is freed again at once (an
// appended one is then not counted) but the result still says where it went.
static int placeBlob(PpiCell* cell, const char* who, float azimuth, float rangeKm, float size,
                     int16_t kind, float intensity, float r, float g, float b) {
    float px = 0, py = 0;
    const float dist = PPIMode_polarToScreen(azimuth, rangeKm, &px, &py);
    PpiEcho* blob = nullptr;
    int result = kPpiAddReused;
    for (int i = 0; i < cell->count && !blob; i++)
        if (cell->blobs[i].kind == 0) blob = &cell->blobs[i];
    if (!blob) {
        if (cell->count >= s_ppi.capacity) {
            Log_printf("%s warning! MaxSize (%d) reached!\n", who, s_ppi.capacity);
            return kPpiAddFull;
        }
        blob = &cell->blobs[cell->count];
        result = kPpiAddAppended;
    }
    fillBlob(blob, azimuth, rangeKm, size, kind, intensity, r, g, b, px, py);
    if (beyondWindow(dist)) Blob_clear(blob);
    else if (result == kPpiAddAppended) cell->count += 1;
    return result;
}

// An echo whose azimuth or range is not a number is dropped: it has no
// cell and no position.
static PpiCell* cellFor(float azimuth, float rangeKm) {
    if (!s_ppi.store || !std::isfinite(azimuth) || !std::isfinite(rangeKm)) return nullptr;
    return &s_ppi.cells[PPIMode_cellIndex(azimuth)];
}

int PPIMode_addEcho(float azimuth, float rangeKm, float size, int kind, float intensity, float r,
                    float g, float b) {
    PpiCell* cell = cellFor(azimuth, rangeKm);
    if (!cell) return kPpiAddFull;
    return placeBlob(cell, "PPIMode_addEcho", azimuth, rangeKm, size, storedKind(kind), intensity,
                     r, g, b);
}

// An x-echo at the same stored screen spot and of the same kind as a blob
// of its cell refreshes that blob: position, size and kind stay.
int PPIMode_addXEcho(float azimuth, float rangeKm, float size, int kind, float intensity, float r,
                     float g, float b) {
    PpiCell* cell = cellFor(azimuth, rangeKm);
    if (!cell) return kPpiAddFull;
    const int16_t k = storedKind(kind);
    float px = 0, py = 0;
    const float dist = PPIMode_polarToScreen(azimuth, rangeKm, &px, &py);
    if (fits16(px) && fits16(py)) {
        const int16_t sx = (int16_t)px, sy = (int16_t)py;
        for (int i = 0; i < cell->count; i++) {
            PpiEcho* blob = &cell->blobs[i];
            if (blob->kind != k || blob->x != sx || blob->y != sy) continue;
            blob->intensity = intensity;
            blob->r = r;
            blob->g = g;
            blob->b = b;
            blob->stamp = currentStamp();
            if (beyondWindow(dist)) Blob_clear(blob);
            return kPpiAddUpdated;
        }
    }
    return placeBlob(cell, "PPIMode_addXEcho", azimuth, rangeKm, size, k, intensity, r, g, b);
}

int PPIMode_addIncrust(int id, float azimuth, float rangeKm, float life, const char* text) {
    return Incrust_addIncrust(&s_ppi.incrusts, id, azimuth, rangeKm, life, text, s_ppi.turnCount);
}

int PPIMode_addHTrack(int id, float azimuth, float rangeKm, float life) {
    return HTrack_addHTrack(&s_ppi.htracks, id, azimuth, rangeKm, life);
}

// ---- Scan under the sweep
//
// An entry is offered when it lies on the arc that the beam crosses between
// this frame's scan and the next one (the frame's Wiper_step, which comes
// after the scan), so the arcs of successive frames tile the sweep: every
// entry the beam passes is offered once, in the turn it is passed, whatever
// the speed; the consumed marks keep it from being offered twice. The arc
// never reaches past the sector's limits: a turn or a reversal cuts it
// there, so nothing outside a sector is scanned, and what lies just past the
// point opposite the offset of a full-circle sweep belongs to the next turn.
// Distances are taken along the sweep, from the beam offset.

struct ScanWindow {
    double offset;   // rad, the beam offset: positions are measured from it
    double pos;      // rad, the beam position, about -pi..pi
    double tol;      // rad, the step of this frame, >= 0
    int    sense;    // +1 or -1, the sense of rotation
    double lo, hi;   // rad from the offset: the arc scanned, lo <= hi
};

// A position just inside -pi..pi: a direction on the turn point itself is
// taken on the side the beam is on.
static double insideTurn(double p) {
    const double edge = kPi - 1e-6;
    return p < -edge ? -edge : (p > edge ? edge : p);
}

// The step's arc from the scanned position: the beam's own step when the
// scan is at the beam, else the same step from the angle asked for, cut at
// the sector limits alike.
static void scanArc(ScanWindow* w) {
    double from = w->pos, to = w->pos + w->sense * w->tol;
    const double own = Wiper_position();
    if (std::fabs(Num_wrapPi(w->pos - own)) < 1e-5) {
        Wiper_stepArc(&from, &to);
    } else if (Wiper_mode() == 1 || Wiper_mode() == 2) {
        double start, end;
        Wiper_sectorLimits(&start, &end);
        from = Num_clamp(from, start, end);
        to = Num_clamp(to, start, end);
    }
    w->lo = std::fmin(from, to);
    w->hi = std::fmax(from, to);
}

// The beam's position for the angle. The angle is reduced into -pi..pi and
// loses which end of a full circle the beam is at: right after a turn the
// angle reads +pi while the sweep's own position is -pi. Near the turn
// point the sweep's position decides.
static ScanWindow scanWindow(float angle) {
    ScanWindow w;
    w.offset = Wiper_beamOffset();
    w.pos = Num_wrapPi((double)angle - w.offset);
    const double own = Wiper_position();
    if (w.pos > kPi - 1e-5 && own < 0) w.pos -= kTwoPi;
    else if (w.pos < -kPi + 1e-5 && own > 0) w.pos += kTwoPi;
    const double tol = std::fabs((double)(float)(g_runtime.wantedPeriod * Wiper_rate()));
    w.tol = std::isfinite(tol) ? tol : 0.0;
    w.sense = Wiper_rSign() < 0 ? -1 : 1;
    scanArc(&w);
    return w;
}

// Measured from the arc's low end around the circle, so that arcs of a
// sector wider than a half turn (limits beyond +-pi) are matched too.
static bool inWindow(const ScanWindow& w, float azimuth) {
    if (!std::isfinite(azimuth)) return false;
    const double span = w.hi - w.lo;
    if (span >= kTwoPi) return true;
    const double d = Num_wrapTwoPi((double)azimuth - w.offset - w.lo);
    return d <= span + 1e-9 || d >= kTwoPi - 1e-9;
}

// The bins (of `bins` over the circle) that may hold entries of the
// window, with one more at each end against rounding at bin edges, in the
// sense of rotation from the trailing edge. Fills `out` (room for `bins`).
static int windowBins(const ScanWindow& w, int bins, int (*binOf)(float), int* out) {
    const int first = binOf((float)Num_wrapPi(w.offset + w.lo));
    const int last = binOf((float)Num_wrapPi(w.offset + w.hi));
    if (first < 0 || last < 0) return 0;
    int n = (last - first + bins) % bins + 3;
    if (n >= bins || w.hi - w.lo >= kPi) n = bins;
    const int start = (first - 1 + bins) % bins, end = (last + 1) % bins;
    for (int i = 0; i < n; i++)
        out[i] = w.sense > 0 ? (start + i) % bins : ((end - i) % bins + bins) % bins;
    return n;
}

static void scanEchoes(const ScanWindow& w) {
    int bins[kEchoBins];
    const int n = windowBins(w, kEchoBins, DBank_echoBinIndex, bins);
    for (int k = 0; k < n; k++) {
        EchoBin* bin = DBank_echoBin(bins[k]);
        if (!bin) continue;
        for (int i = 0; i < bin->count; i++) {
            EchoEntry* e = &bin->entries[i];
            if (e->id == 0 || e->consumed != 0 || !inWindow(w, e->azimuth)) continue;
            if (s_ppi.echoHook) s_ppi.echoHook(e->azimuth, e);
            if (s_ppi.incrusts.feedHook) s_ppi.incrusts.feedHook(e->azimuth, e);
            if (s_ppi.htracks.feedHook) s_ppi.htracks.feedHook(e->azimuth, e);
        }
    }
}

static void scanXEchoes(const ScanWindow& w) {
    if (!s_ppi.xEchoHook) return;
    int bins[kXEchoBins];
    const int n = windowBins(w, kXEchoBins, DBank_xEchoBinIndex, bins);
    for (int k = 0; k < n; k++) {
        XEchoBin* bin = DBank_xEchoBin(bins[k]);
        if (!bin) continue;
        for (int i = 0; i < bin->count; i++) {
            XEchoEntry* x = &bin->entries[i];
            if (x->intensity16 == 0 || x->consumed != 0 || !inWindow(w, x->azimuth)) continue;
            s_ppi.xEchoHook(x->azimuth, x);
        }
    }
}

// The cell of a beam position, in double so that a position just inside
// the turn point stays on its side of it.
static int cellOfPosition(const ScanWindow& w, double p) {
    const double a = Num_wrapTwoPi(w.offset + insideTurn(p));
    return Num_clamp(Num_toInt(a * 180.0 / kPi), 0, kPpiCells - 1);
}

// Blobs of an earlier turn are freed in the cells the beam enters before
// the next frame: from the cell under the beam to the cell one step ahead,
// and one cell more. Nothing behind the beam is touched, so right after a
// turn the blobs painted just before it stay.
static void expireCells(const ScanWindow& w) {
    const int d = cellOfPosition(w, w.pos);
    int n = kPpiCells;
    if (w.tol * 180.0 / kPi < 358.0) {
        const int ahead = cellOfPosition(w, w.pos + w.sense * w.tol);
        n = ((ahead - d) * w.sense + kPpiCells) % kPpiCells + 2;
        if (n > kPpiCells) n = kPpiCells;
    }
    const uint16_t now = currentStamp();
    for (int i = 0; i < n; i++) {
        PpiCell& cell = s_ppi.cells[((d + i * w.sense) % kPpiCells + kPpiCells) % kPpiCells];
        for (int b = 0; b < cell.count; b++)
            if (cell.blobs[b].kind != 0 && cell.blobs[b].stamp != now) Blob_clear(&cell.blobs[b]);
    }
}

void PPIMode_expireCells(float sweepAngle) {
    if (!s_ppi.store || !std::isfinite(sweepAngle)) return;
    expireCells(scanWindow(sweepAngle));
}

void PPIMode_update(float sweepAngle) {
    if (!s_ppi.active || !s_ppi.store || !std::isfinite(sweepAngle)) return;
    const ScanWindow w = scanWindow(sweepAngle);
    expireCells(w);
    scanEchoes(w);
    scanXEchoes(w);
}

// ---- Decay and turns

void PPIMode_newTurn() { s_ppi.turnCount += 1; }

void PPIMode_decay() {
    if (s_ppi.store) {
        const float decay = s_ppi.decay;
        for (PpiCell& cell : s_ppi.cells) {
            for (int i = 0; i < cell.count; i++) {
                PpiEcho& blob = cell.blobs[i];
                if (blob.kind == 0) continue;
                if (blob.intensity > kDrawFloor) blob.intensity -= decay;
                else Blob_clear(&blob);
            }
        }
    }
    Incrust_decay(&s_ppi.incrusts);
    HTrack_decay(&s_ppi.htracks);
}

// ---- Drawing
//
// The built-in drawings put every blob of a run into one glBegin/glEnd:
// the primitives are drawn in order, so the picture is the one of a blob
// at a time. A run ends when the primitive or the point size changes or a
// draw hook is called (the hook draws on its own). Textured quads are the
// exception: Mesa samples a quad within a run a texel step apart from the
// same quad alone, so each is its own glBegin/glEnd (Draw_nextLoneQuad).

enum BatchPrim { kBatchNone, kBatchQuads, kBatchTexQuads, kBatchPoints };

struct DrawBatch {
    BatchPrim prim;        // what is open, kBatchNone when nothing
    float     pointSize;   // the size of an open point run
};

static void batchEnd(DrawBatch* batch) {
    if (batch->prim == kBatchNone) return;
    if (batch->prim == kBatchTexQuads) {
        Draw_endLoneQuads();
        glDisable(GL_TEXTURE_2D);
    } else {
        glEnd();
    }
    batch->prim = kBatchNone;
}

static void batchBegin(DrawBatch* batch, BatchPrim prim, float pointSize = 0.0f) {
    if (batch->prim == prim && (prim != kBatchPoints || batch->pointSize == pointSize)) return;
    batchEnd(batch);
    batch->prim = prim;
    batch->pointSize = pointSize;
    if (prim == kBatchTexQuads) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, ECHO_TEXTURE);
        Draw_beginLoneQuads();
        return;
    }
    if (prim == kBatchPoints) glPointSize(pointSize);
    glBegin(prim == kBatchPoints ? GL_POINTS : GL_QUADS);
}

// The colour of Draw_setColor(r, g, b, k, 0).
static void blobColor(const PpiEcho& blob, float k) {
    glColor3f(blob.r * k, blob.g * k, blob.b * k);
}

static void rectVertices(float x1, float y1, float x2, float y2) {
    glVertex2f(x1, y1);
    glVertex2f(x2, y1);
    glVertex2f(x2, y2);
    glVertex2f(x1, y2);
}

// Makes the blob's cloud: n dots scattered over an ellipse of P by 0.6 P.
static void makeCloud(PpiEcho* blob, float c, float p) {
    const float q = 0.6f * p;
    int n = Num_toInt(BMode_randomBetween(c, 5.0f * c));
    if (n > kBlobMaxCloudDots) n = kBlobMaxCloudDots;
    EchoSplashDot* dots = Blob_reserveCloud(blob, n);
    if (!dots) return;
    for (int i = 0; i < n; i++) {
        dots[i].dx = Num_toShort(BMode_randomBetween(0.0f, p) - p / 2.0f);
        dots[i].dy = Num_toShort(BMode_randomBetween(0.0f, q) - q / 2.0f);
        dots[i].shade = (int16_t)(Num_rand() % 129);
        dots[i].size = Num_toShort(p / 2.0f);
    }
    blob->cloudLength = (uint16_t)(4 * n);
}

// Each dot is a rectangle of width size/2 and height size/3 turned by the
// blob's azimuth, with the corner arithmetic of Draw_rotatedRect.
static void drawCloud(DrawBatch* batch, PpiEcho* blob, float sx, float sy) {
    const float c = std::fmax(Radar_sizeToScreen(blob->size), g_radarView.minEchoSize);
    if (blob->cloudLength == 0 || !blob->cloud) makeCloud(blob, c, g_radarView.echoMag * c);
    const int n = blob->cloudLength / 4;
    if (n == 0) return;
    batchBegin(batch, kBatchQuads);
    const double cosA = std::cos(blob->azimuth), sinA = std::sin(blob->azimuth);
    for (int i = 0; i < n; i++) {
        const EchoSplashDot& dot = blob->cloud[i];
        blobColor(*blob, ((float)dot.shade / 256.0f + 0.6f) * blob->intensity);
        const float cx = sx + dot.dx, cy = sy + dot.dy;
        const float hw = ((float)dot.size / 2.0f) / 2.0f, hh = ((float)dot.size / 3.0f) / 2.0f;
        if (blob->azimuth == 0.0f) {
            rectVertices(cx - hw, cy - hh, cx + hw, cy + hh);
            continue;
        }
        const float xs[4] = {cx - hw, cx + hw, cx + hw, cx - hw};
        const float ys[4] = {cy - hh, cy - hh, cy + hh, cy + hh};
        for (int k = 0; k < 4; k++) {
            const double dx = (double)xs[k] - cx, dy = (double)ys[k] - cy;
            glVertex2f((float)(cx + dx * cosA + dy * sinA), (float)(cy - dx * sinA + dy * cosA));
        }
    }
}

static void drawTextured(DrawBatch* batch, const PpiEcho& blob, float sx, float sy, float f) {
    const float h = std::fmax(std::sqrt(f * blob.size), g_radarView.minEchoSize);
    batchBegin(batch, kBatchTexQuads);
    glColor3f(blob.intensity, blob.intensity, blob.intensity);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(sx - h, sy - h);
    glTexCoord2f(1, 0); glVertex2f(sx + h, sy - h);
    glTexCoord2f(1, 1); glVertex2f(sx + h, sy + h);
    glTexCoord2f(0, 1); glVertex2f(sx - h, sy + h);
    glEnd();
    Draw_nextLoneQuad();
}

static void drawSquare(DrawBatch* batch, const PpiEcho& blob, float sx, float sy, float f) {
    const float h = std::fmax(std::sqrt(f * blob.size), g_radarView.minEchoSize) * 0.5f;
    batchBegin(batch, kBatchQuads);
    blobColor(blob, blob.intensity);
    rectVertices(sx - h, sy - h, sx + h, sy + h);
}

// A point size below one pixel would be refused by GL and leave the size
// of whatever was drawn before; the smallest point is one pixel.
static void drawPoint(DrawBatch* batch, const PpiEcho& blob, float sx, float sy, float size) {
    batchBegin(batch, kBatchPoints, std::isfinite(size) && size > 1.0f ? size : 1.0f);
    blobColor(blob, blob.intensity);
    glVertex2f(sx, sy);
}

static void drawBuiltIn(DrawBatch* batch, PpiEcho* blob, float sx, float sy, float f) {
    if (blob->kind == -1) {
        const int s = Num_rand() % 3;
        if (s != 0) drawPoint(batch, *blob, sx, sy, (float)s);
        return;
    }
    if (blob->kind < 0) {
        drawPoint(batch, *blob, sx, sy, std::sqrt(f * blob->size));
        return;
    }
    switch (g_runtime.echoDrawMode) {
    case 2: drawCloud(batch, blob, sx, sy); break;
    case 3: drawTextured(batch, *blob, sx, sy, f); break;
    default: drawSquare(batch, *blob, sx, sy, f); break;
    }
}

// Draw hooks run inside a sprite batch (Draw_sprite), which is drawn before
// a different hook or a built-in drawing comes, so that whatever a hook
// draws directly keeps its place among the sprites.
void PPIMode_drawEchoes() {
    if (!s_ppi.store) return;
    const float f = 0.001f / g_radarView.scale * (float)g_radarView.radius * g_radarView.zoom;
    const float cx = g_radarView.centreX, cy = g_radarView.centreY;
    DrawBatch batch{kBatchNone, 0.0f};
    PpiEchoDrawHook lastHook = nullptr;
    int drawn = 0;
    Draw_beginSpriteBatch();
    for (PpiCell& cell : s_ppi.cells) {
        for (int i = 0; i < cell.count; i++) {
            PpiEcho* blob = &cell.blobs[i];
            if (blob->kind == 0 || !(blob->intensity > kDrawFloor) || blob->x == kBlobOffScreen) continue;
            const PpiEchoDrawHook hook = blob->kind > 0 ? s_ppi.echoDrawHook : s_ppi.xEchoDrawHook;
            if (hook == Module_drawNoPpiEcho) continue;
            const float sx = cx + blob->x, sy = cy + blob->y;
            if (HTrack_isHidden(Num_toInt(sx), Num_toInt(sy))) continue;
            if (hook != lastHook) Draw_flushSprites();
            lastHook = hook;
            drawn++;
            if (hook) {
                batchEnd(&batch);
                hook(blob, sx, sy);
                continue;
            }
            drawBuiltIn(&batch, blob, sx, sy, f);
        }
    }
    batchEnd(&batch);
    Draw_endSpriteBatch();
    // The echoes are the heaviest layer to fill: handed over now, a
    // threaded renderer (Mesa's llvmpipe) fills them while the rings,
    // grids and overlays are still being given, instead of after the swap.
    // With no echo drawn there is nothing to hand over, and a flush would
    // only make the renderer store and load every tile of the window once
    // more (an idle scope's frame took a sixth more CPU).
    if (drawn > 0) glFlush();
}

void PPIMode_drawOverlays() {
    Incrust_draw(&s_ppi.incrusts);
    HTrack_draw(&s_ppi.htracks);
}

// ---- Pick

// Entries are placed with the plane projection in every coordinate type,
// in whole screen units about the centre.
static void ppiPixelOf(const EchoEntry* e, double* px, double* py) {
    const float dist = e->range * kmToScreen();
    *px = Num_toInt((double)Num_toInt(std::sin(e->azimuth) * dist) + g_radarView.centreX);
    *py = Num_toInt((double)Num_toInt(std::cos(e->azimuth) * dist) + g_radarView.centreY);
}

int PPIMode_pick(int x, int y) {
    float sx = 0, sy = 0;
    Radar_windowToScreen(x, y, &sx, &sy);
    PPIMode_setCursorText(Num_toInt(sx), Num_toInt(sy), 1);
    EchoEntry* e = Blob_pickEntry(sx, sy, ppiPixelOf);
    if (s_ppi.pickHook) s_ppi.pickHook(e);
    DBank_selectEcho(e ? e->id : -1);
    return e != nullptr;
}

// ---- View changes

// The plane projection in every coordinate type.
void PPIMode_project() {
    if (!s_ppi.store) return;
    const float km = kmToScreen();
    for (PpiCell& cell : s_ppi.cells) {
        for (int i = 0; i < cell.count; i++) {
            PpiEcho& blob = cell.blobs[i];
            const float r = blob.range * km;
            storePosition(&blob, (float)std::sin(blob.azimuth) * r, r * (float)std::cos(blob.azimuth));
        }
    }
}

void PPIMode_rebuild() {
    PPIMode_project();
    Incrust_project(&s_ppi.incrusts);
    HTrack_project(&s_ppi.htracks);
}

// After a change of the centre offset. The PPI ruler measures from the
// radar, which sits at the new centre. The whole recompute is left out
// while the centre is being dragged; the drag's end runs it.
void PPIMode_recompute() {
    Wiper_updateLength();
    CoastDb_rebuild();
    ArcInfDb_rebuild();
    NavChartDb_project();
    DtedDb_projectTiles();
    RawVideo_rebuild();
    Measure_setOrigin(Measure_ppiRuler(), Num_toInt(g_radarView.centreX), Num_toInt(g_radarView.centreY));
    if (!Wiper_isDragging()) Runtime_recomputeAll();
    CRing_build();
    ARing_build();
}

// The radar moved: each blob is re-expressed from the new origin as the
// trails are, and stays in its old cell.
void PPIMode_shiftBlobs(float bearing, float distance) {
    if (!s_ppi.store) return;
    const float deltaKm = distance / 1000.0f;
    for (PpiCell& cell : s_ppi.cells) {
        for (int i = 0; i < cell.count; i++) {
            PpiEcho& blob = cell.blobs[i];
            if (!HTrack_shiftPolar(bearing, deltaKm, &blob.azimuth, &blob.range)) continue;
            float px = 0, py = 0;
            PPIMode_polarToScreen(blob.azimuth, blob.range, &px, &py);
            storePosition(&blob, px, py);
        }
    }
}

void PPIMode_moveOrigin(float bearing, float distance) {
    PPIMode_shiftBlobs(bearing, distance);
    Incrust_moveOrigin(&s_ppi.incrusts, bearing, distance);
    HTrack_moveOrigin(&s_ppi.htracks, bearing, distance);
}
