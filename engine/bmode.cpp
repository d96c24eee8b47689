// bmode.cpp -- the B-scope: its projection, blobs in one-degree cells, the
// scan of the bank bin under the sweep through the module's hooks, expiry
// ahead of the sweep, decay, drawing, the left-click pick, rebuilds after a
// view change and the move of the blobs when the radar moves.
//
// Runtime_update drives the scan, decay and turns in radar mode 4 (the turn
// count in every mode); Runtime_display draws. All B-scope state is in
// s_bmode; the cells are taken once by BMode_init.
//
// Sections: State, Projection, Set-up, Settings and hooks, Adding, Scan and
// expiry, Decay and turns, Drawing, Pick, View changes.

#include "bmode.h"

#include "arcinfdb.h"
#include "coastdb.h"
#include "dbank.h"
#include "draw.h"
#include "dteddb.h"
#include "grids.h"
#include "htrack.h"
#include "incrust.h"
#include "log.h"
#include "navchartdb.h"
#include "num.h"
#include "radar.h"
#include "runtime.h"
#include "tga.h"
#include "video.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

// ---- State

struct BModeState {
    BCell         cells[kBCells];   // cell d: the blobs of whole degree d
    BEcho*        store;            // one block of kBCells x capacity blobs; null before init
    int           capacity;         // blobs per cell (ModuleConfig.bMaxPerDegree)
    int           active;           // the scan and expiry run only while set
    int           turnCount;        // sweep turns counted by BMode_newTurn; blobs keep its low 16 bits
    float         decay;            // intensity lost per frame
    IncrustList   incrusts;         // the B-scope's inlays (feed and draw hooks inside)
    HTrackList    htracks;          // the B-scope's trails (feed and draw hooks inside)
    Measure       measure;          // the B-scope ruler
    EchoHook      echoHook;         // offered each echo entry of the bin under the sweep
    XEchoHook     xEchoHook;        // offered each x-echo entry of the bin under the sweep
    BEchoDrawHook echoDrawHook;     // draws blobs of kind > 0; null: built-in
    BEchoDrawHook xEchoDrawHook;    // draws blobs of kind <= 0; null: built-in
    PickHook      pickHook;         // told about each left-click pick
};

static BModeState s_bmode = [] {
    BModeState s{};
    s.active = 1;
    s.decay = 0.01f;
    return s;
}();

constexpr float  kDrawFloor    = 0.01f;     // intensity below which a blob is not drawn
constexpr double kPi           = 3.141592653589793;
constexpr double kTwoPi        = 6.283185307179586;

// ---- Projection
//
// X and Y are 95 % of the view's half-sizes. The sector's ends are the
// unwrapped sums of the beam offset and the sector limits, so a sector
// that crosses south keeps its order (170 to 190 degrees, not 170 to -170).

static double halfWidth() { return 0.95 * g_radarView.viewWidth; }
static double halfHeight() { return 0.95 * g_radarView.viewHeight; }

static void sectorEnds(double* a0, double* a1) {
    double start = 0, end = 0;
    Wiper_sectorLimits(&start, &end);
    const double offset = Wiper_beamOffset();
    *a0 = offset + start;
    *a1 = offset + end;
}

// An azimuth is first brought into the sector's turn (once): the sector
// may reach beyond +-pi.
float BMode_azimuthToX(float azimuth) {
    double a0, a1;
    sectorEnds(&a0, &a1);
    if (a1 == a0) return 0.0f;
    double az = azimuth;
    if (az < a0) az += kTwoPi;
    else if (az > a1) az -= kTwoPi;
    const double X = halfWidth();
    return (float)(-X + (az - a0) / (a1 - a0) * 2.0 * X);
}

float BMode_rangeToY(float rangeKm) {
    const double Y = halfHeight();
    return (float)(-Y + (double)rangeKm / g_radarView.scale * 2.0 * Y);
}

float BMode_yToRange(float y) {
    const double Y = halfHeight();
    if (Y == 0.0) return 0.0f;
    return (float)(g_radarView.scale * 1000.0 * ((double)y + Y) / (2.0 * Y));
}

float BMode_xToAzimuth(float x) {
    const double X = halfWidth();
    double a0, a1;
    sectorEnds(&a0, &a1);
    if (X == 0.0) return (float)a0;
    return (float)(a0 + ((double)x + X) / (2.0 * X) * (a1 - a0));
}

void BMode_project(float azimuth, float rangeKm, float* x, float* y) {
    *x = BMode_azimuthToX(azimuth);
    *y = BMode_rangeToY(rangeKm);
}

void BMode_windowToScreen(int mx, int my, float* x, float* y) {
    *x = 2.0f * (float)mx - (float)g_radarView.viewWidth;
    *y = (float)g_radarView.viewHeight - 2.0f * (float)my;
}

// Azimuths from just below 0 up to 2 pi are taken as they are (so -0.0000005
// rad is cell 0); any other finite azimuth is reduced into 0..2pi first.
int BMode_cellIndex(float azimuth) {
    if (!std::isfinite(azimuth)) return -1;
    double a = azimuth;
    if (!(a >= -0.000001 && a < kTwoPi)) a = Num_wrapTwoPi(a);
    return Num_clamp(Num_toInt(a * 180.0 / kPi), 0, kBCells - 1);
}

// ---- Set-up

// A position that does not fit 16 bits is kept as kBlobOffScreen in both
// coordinates: it lies outside every view and is not drawn.
static bool fits16(float v) { return v > -32768.0f && v < 32768.0f; }

static void storePosition(BEcho* blob) {
    float x = 0, y = 0;
    BMode_project(blob->azimuth, blob->range, &x, &y);
    if (fits16(x) && fits16(y)) {
        blob->x = (int16_t)x;
        blob->y = (int16_t)y;
    } else {
        blob->x = kBlobOffScreen;
        blob->y = kBlobOffScreen;
    }
}

// One block for all cells, zeroed, taken the first time only. A capacity
// that is not usable falls back to the standard one; no memory leaves the
// cells without room, and every add is refused.
static void allocateCells() {
    if (s_bmode.store) return;
    const ModuleConfig* cfg = Module_config();
    const int capacity = Blob_cellCapacity("BMode_init", "bMaxPerDegree", cfg->bMaxPerDegree,
                                           kModuleStandardConfig.bMaxPerDegree);
    s_bmode.capacity = Blob_allocCells("BMode_init", s_bmode.cells, kBCells, capacity, &s_bmode.store);
    Incrust_alloc(&s_bmode.incrusts, cfg->maxIncrusts);
    HTrack_alloc(&s_bmode.htracks, cfg->maxHTracks);
    Incrust_setPlacement(&s_bmode.incrusts, BMode_project);
    HTrack_setPlacement(&s_bmode.htracks, BMode_project);
}

// The ruler starts from the screen point of azimuth 0 at range 0.
static void setRulerOrigin() {
    Measure_setOrigin(&s_bmode.measure, Num_toInt(BMode_azimuthToX(0.0f)),
                      Num_toInt(BMode_rangeToY(0.0f)));
}

void BMode_init() {
    allocateCells();
    Grid_init();
    Grid_setMode(1);
    BMode_setActive(1);
    BMode_setDecay(0.01f);
    s_bmode.turnCount = 0;
    Incrust_clear(&s_bmode.incrusts);
    Incrust_show(&s_bmode.incrusts, 1);
    HTrack_clear(&s_bmode.htracks);
    HTrack_show(&s_bmode.htracks, 0);
    HTrack_setDuration(&s_bmode.htracks, 30.0f);
    Measure_init(&s_bmode.measure);
    Measure_setScreenFunction(&s_bmode.measure, BMode_windowToScreen);
    Measure_setPickFunction(&s_bmode.measure, Measure_pickB);
    setRulerOrigin();
}

void BMode_clear() {
    if (s_bmode.store) {
        for (BCell& cell : s_bmode.cells) {
            for (int i = 0; i < cell.count; i++) Blob_clear(&cell.blobs[i]);
            cell.count = 0;
        }
    }
    Incrust_clear(&s_bmode.incrusts);
    HTrack_clear(&s_bmode.htracks);
}

// ---- Settings and hooks

void BMode_setDecay(float d) {
    if (!std::isfinite(d)) return;
    s_bmode.decay = d;
    Incrust_setDecay(&s_bmode.incrusts, d / 3.0f);
    HTrack_setDecay(&s_bmode.htracks, d / 3.0f);
}

void BMode_showIncrust(int mode) { Incrust_show(&s_bmode.incrusts, mode); }
void BMode_showHTrack(int on) { HTrack_show(&s_bmode.htracks, on); }
void BMode_setHTrackDuration(int seconds) { HTrack_setDuration(&s_bmode.htracks, (float)seconds); }

void BMode_setActive(int on) {
    s_bmode.active = on;
    if (on == 0) Measure_reset(&s_bmode.measure);
}

void BMode_setEchoHook(EchoHook h) { s_bmode.echoHook = h; }
void BMode_setXEchoHook(XEchoHook h) { s_bmode.xEchoHook = h; }
void BMode_setEchoDrawHook(BEchoDrawHook h) { s_bmode.echoDrawHook = h; }
void BMode_setXEchoDrawHook(BEchoDrawHook h) { s_bmode.xEchoDrawHook = h; }
void BMode_setPickHook(PickHook h) { s_bmode.pickHook = h; }
void BMode_setIncrustHook(EchoHook h) { Incrust_setFeedHook(&s_bmode.incrusts, h); }
void BMode_setIncrustDrawHook(IncrustDrawHook h) { Incrust_setDrawHook(&s_bmode.incrusts, h); }
void BMode_setHTrackHook(EchoHook h) { HTrack_setFeedHook(&s_bmode.htracks, h); }
void BMode_setHTrackDrawHook(HTrackDrawHook h) { HTrack_setDrawHook(&s_bmode.htracks, h); }

EchoHook      BMode_echoHook() { return s_bmode.echoHook; }
XEchoHook     BMode_xEchoHook() { return s_bmode.xEchoHook; }
BEchoDrawHook BMode_echoDrawHook() { return s_bmode.echoDrawHook; }
BEchoDrawHook BMode_xEchoDrawHook() { return s_bmode.xEchoDrawHook; }
PickHook      BMode_pickHook() { return s_bmode.pickHook; }

int          BMode_isActive() { return s_bmode.active; }
int          BMode_turnCount() { return s_bmode.turnCount; }
float        BMode_getDecay() { return s_bmode.decay; }
int          BMode_cellCapacity() { return s_bmode.capacity; }
IncrustList* BMode_incrustList() { return &s_bmode.incrusts; }
HTrackList*  BMode_htrackList() { return &s_bmode.htracks; }
Measure*     BMode_measure() { return &s_bmode.measure; }

BCell* BMode_cell(int d) {
    if (!s_bmode.store || d < 0 || d >= kBCells) return nullptr;
    return &s_bmode.cells[d];
}

// ---- Adding

static uint16_t currentStamp() { return (uint16_t)(unsigned)s_bmode.turnCount; }

// An echo whose azimuth, range, size or intensity is not a number has no
// cell, no position or no look: it is dropped.
static BCell* cellFor(float azimuth, float rangeKm, float size, float intensity) {
    if (!s_bmode.store || !std::isfinite(rangeKm) || !std::isfinite(size) || !std::isfinite(intensity))
        return nullptr;
    const int d = BMode_cellIndex(azimuth);
    return d < 0 ? nullptr : &s_bmode.cells[d];
}

// A free blob (intensity 0) is taken first, else one is appended; only a
// cell with no free blob and no room left refuses. A reused blob keeps its
// cloud.
static BEcho* takeSlot(BCell* cell, float azimuth) {
    for (int i = 0; i < cell->count; i++)
        if (cell->blobs[i].intensity == 0.0f) return &cell->blobs[i];
    if (cell->count >= s_bmode.capacity) {
        Log_printf("BMode_addEcho error: No more space on _this echo angle (%d)!\n",
                   Num_toInt(azimuth * 180.0 / kPi));
        return nullptr;
    }
    return &cell->blobs[cell->count++];
}

static void fillBlob(BEcho* blob, float azimuth, float rangeKm, float size, int16_t kind,
                     float intensity, float r, float g, float b) {
    blob->azimuth = azimuth;
    blob->range = rangeKm;
    storePosition(blob);
    blob->kind = kind;
    blob->size = Num_toUShort(size);
    blob->intensity = intensity;
    blob->r = r;
    blob->g = g;
    blob->b = b;
    blob->stamp = currentStamp();
}

int BMode_addEcho(float azimuth, float rangeKm, float size, int16_t kind, float intensity, float r,
                  float g, float b) {
    BCell* cell = cellFor(azimuth, rangeKm, size, intensity);
    if (!cell) return kBAddRefused;
    BEcho* blob = takeSlot(cell, azimuth);
    if (!blob) return kBAddRefused;
    fillBlob(blob, azimuth, rangeKm, size, kind, intensity, r, g, b);
    return kBAddStored;
}

// An x-echo on the same screen spot and of the same kind as a blob of its
// cell refreshes that blob (size, intensity, colour, stamp); it needs no
// room, so a full cell still takes it.
int BMode_addXEcho(float azimuth, float rangeKm, float size, int kind, float intensity, float r,
                   float g, float b) {
    BCell* cell = cellFor(azimuth, rangeKm, size, intensity);
    if (!cell) return kBAddRefused;
    const int16_t k = Num_toShort((double)kind);
    BEcho probe{};
    probe.azimuth = azimuth;
    probe.range = rangeKm;
    storePosition(&probe);
    if (probe.x != kBlobOffScreen) {
        for (int i = 0; i < cell->count; i++) {
            BEcho* blob = &cell->blobs[i];
            if (blob->kind != k || blob->x != probe.x || blob->y != probe.y) continue;
            blob->size = Num_toUShort(size);
            blob->intensity = intensity;
            blob->r = r;
            blob->g = g;
            blob->b = b;
            blob->stamp = currentStamp();
            return kBAddUpdated;
        }
    }
    BEcho* blob = takeSlot(cell, azimuth);
    if (!blob) return kBAddRefused;
    fillBlob(blob, azimuth, rangeKm, size, k, intensity, r, g, b);
    return kBAddStored;
}

int BMode_addIncrust(int id, float azimuth, float rangeKm, float life, const char* text) {
    return Incrust_addIncrust(&s_bmode.incrusts, id, azimuth, rangeKm, life, text, s_bmode.turnCount);
}

int BMode_addHTrack(int id, float azimuth, float rangeKm, float life) {
    return HTrack_addHTrack(&s_bmode.htracks, id, azimuth, rangeKm, life);
}

// ---- Scan and expiry

// The whole bin under the sweep is offered, without testing each entry's
// azimuth against the beam; the hooks get the sweep angle and file the
// blob by the entry's own azimuth.
void BMode_scanEchoes(float sweepAngle) {
    EchoBin* bin = DBank_echoBin(DBank_echoBinIndex(sweepAngle));
    if (!bin) return;
    for (int i = 0; i < bin->count; i++) {
        EchoEntry* e = &bin->entries[i];
        if (e->id == 0 || e->consumed != 0) continue;
        if (s_bmode.echoHook) s_bmode.echoHook(sweepAngle, e);
        if (s_bmode.incrusts.feedHook) s_bmode.incrusts.feedHook(sweepAngle, e);
        if (s_bmode.htracks.feedHook) s_bmode.htracks.feedHook(sweepAngle, e);
    }
}

void BMode_scanXEchoes(float sweepAngle) {
    if (!s_bmode.xEchoHook) return;
    XEchoBin* bin = DBank_xEchoBin(DBank_xEchoBinIndex(sweepAngle));
    if (!bin) return;
    for (int i = 0; i < bin->count; i++) {
        XEchoEntry* x = &bin->entries[i];
        if (x->intensity16 == 0 || x->consumed != 0) continue;
        s_bmode.xEchoHook(sweepAngle, x);
    }
}

// A blob lives until the sweep comes back to its cell in a later turn. The
// stamps hold the turn count's low 16 bits, so the test is "another turn"
// rather than "an earlier turn": it stays right when the count wraps.
void BMode_expire(float az, int span) {
    if (!s_bmode.store || !std::isfinite(az)) return;
    double a = az;
    if (a < 0.0) a += kTwoPi;
    const int d = Num_clamp(Num_toInt(a * 180.0 / kPi), 0, kBCells - 1);
    const int step = span < 0 ? -1 : 1;
    const uint16_t now = currentStamp();
    for (int s = 0; s != span; s += step) {
        BCell& cell = s_bmode.cells[((d + s) % kBCells + kBCells) % kBCells];
        for (int i = 0; i < cell.count; i++)
            if (cell.blobs[i].stamp != now) Blob_clear(&cell.blobs[i]);
    }
}

void BMode_update(float sweepAngle) {
    if (!s_bmode.active || !std::isfinite(sweepAngle)) return;
    BMode_expire(sweepAngle, 2 * Wiper_rSign());
    BMode_scanEchoes(sweepAngle);
    BMode_scanXEchoes(sweepAngle);
}

// ---- Decay and turns

void BMode_decay() {
    if (s_bmode.store) {
        for (BCell& cell : s_bmode.cells) {
            for (int i = 0; i < cell.count; i++) {
                BEcho& blob = cell.blobs[i];
                blob.intensity -= s_bmode.decay;
                if (!(blob.intensity >= kDrawFloor)) blob.intensity = 0.0f;
            }
        }
    }
    Incrust_decay(&s_bmode.incrusts);
    HTrack_decay(&s_bmode.htracks);
}

// Counted in unsigned arithmetic: the count may run for ever.
void BMode_newTurn() { s_bmode.turnCount = (int)((unsigned)s_bmode.turnCount + 1u); }

// ---- Drawing

static void blobColor(const BEcho& blob, float k) {
    glColor3f(blob.r * k, blob.g * k, blob.b * k);
}

// A point size below one pixel would be refused by GL and leave the size
// of whatever was drawn before; the smallest point is one pixel.
static void drawPoint(const BEcho& blob, float size) {
    glPointSize(std::isfinite(size) && size > 1.0f ? size : 1.0f);
    blobColor(blob, blob.intensity);
    glBegin(GL_POINTS);
    glVertex2f(blob.x, blob.y);
    glEnd();
}

// The cloud is made once, at the blob's first cloud drawing: n dots over
// an M by M/2 patch. Its size is computed in 64 bits and held to the
// cloud's capacity, so a huge echo cannot overflow the count.
static void makeCloud(BEcho* blob, float c) {
    const float m = g_radarView.echoMag * c;
    const float n2 = m / 2.0f;
    const double wanted = std::trunc((double)BMode_randomBetween(c, 5.0f * c));
    const long long n = wanted < 0.0 ? 0 : wanted > kBlobMaxCloudDots ? kBlobMaxCloudDots : (long long)wanted;
    if (n < 1) return;
    EchoSplashDot* dots = Blob_reserveCloud(blob, (int)n);
    if (!dots) return;
    for (long long i = 0; i < n; i++) {
        dots[i].dx = Num_toShort(BMode_randomBetween(0.0f, m) - n2);
        dots[i].dy = Num_toShort(BMode_randomBetween(0.0f, n2) - n2 / 2.0f);
        dots[i].shade = (int16_t)(Num_rand() % 129);
        dots[i].size = Num_toShort(n2);
    }
    blob->cloudLength = (uint16_t)(4 * n);
}

static void drawCloud(BEcho* blob) {
    const float c = std::fmax(Radar_sizeToScreen(blob->size), g_radarView.minEchoSize);
    if (blob->cloudLength == 0 || !blob->cloud) makeCloud(blob, c);
    const int n = blob->cloudLength / 4;
    for (int i = 0; i < n; i++) {
        const EchoSplashDot& dot = blob->cloud[i];
        blobColor(*blob, ((float)dot.shade / 256.0f + 0.6f) * blob->intensity);
        Draw_rotatedRect((float)(blob->x + dot.dx), (float)(blob->y + dot.dy), (float)dot.size / 2.0f,
                         (float)dot.size / 3.0f, 0.0f, 0);
    }
}

static void drawTextured(const BEcho& blob, float s) {
    const float x = blob.x, y = blob.y;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ECHO_TEXTURE);
    glColor3f(blob.intensity, blob.intensity, blob.intensity);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(x - s, y - s);
    glTexCoord2f(1, 0); glVertex2f(x + s, y - s);
    glTexCoord2f(1, 1); glVertex2f(x + s, y + s);
    glTexCoord2f(0, 1); glVertex2f(x - s, y + s);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

static void drawSquare(const BEcho& blob, float s) {
    const float h = s / 2.0f;
    blobColor(blob, blob.intensity);
    Draw_rect(blob.x - h, blob.y - h, blob.x + h, blob.y + h, 0);
}

// s: the echo's own screen size; S: the same, at least the smallest echo.
// A blob drawn by another hook than the last one, or by the built-in
// drawing, first has the sprites of the last hook drawn, so that whatever
// a hook draws directly keeps its place among the sprites.
static void drawBlob(BEcho* blob, BEchoDrawHook* lastHook) {
    const double f = 0.001 / g_radarView.scale * g_radarView.radius * g_radarView.zoom;
    const float s = (float)std::sqrt(blob->size * f);
    const float S = std::fmax(s, g_radarView.minEchoSize);
    const BEchoDrawHook hook = blob->kind > 0 ? s_bmode.echoDrawHook : s_bmode.xEchoDrawHook;
    if (hook == Module_drawNoBEcho) return;
    if (hook != *lastHook) Draw_flushSprites();
    *lastHook = hook;
    if (hook) {
        hook(blob, blob->x, blob->y);
        return;
    }
    if (blob->kind == -1) {
        const int p = Num_rand() % 3;
        if (p != 0) drawPoint(*blob, (float)p);
        return;
    }
    if (blob->kind < 0) {
        drawPoint(*blob, s);
        return;
    }
    switch (g_runtime.echoDrawMode) {
    case 2: drawCloud(blob); break;
    case 3: drawTextured(*blob, S); break;
    default: drawSquare(*blob, S); break;
    }
}

// Draw hooks run inside a sprite batch (Draw_sprite): a scope of sprites
// costs a few draws rather than two state changes and a draw per echo.
void BMode_drawEchoes() {
    if (!s_bmode.store) return;
    const int X = Num_toInt(halfWidth()), Y = Num_toInt(halfHeight());
    BEchoDrawHook lastHook = nullptr;
    Draw_beginSpriteBatch();
    for (BCell& cell : s_bmode.cells) {
        for (int i = 0; i < cell.count; i++) {
            BEcho* blob = &cell.blobs[i];
            if (!(blob->intensity >= kDrawFloor)) continue;
            if (blob->x < -X || blob->x > X || blob->y < -Y || blob->y > Y) continue;
            drawBlob(blob, &lastHook);
        }
    }
    Draw_endSpriteBatch();
}

// A vertical line at the beam's azimuth across the whole scope.
void BMode_drawSweep(float angle) {
    if (!Wiper_isDisplayed()) return;
    const bool smooth = g_runtime.smoothLines != 0;
    if (smooth) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    const float k = Wiper_beamIntensity();
    const float* c = g_runtime.baseColor;
    const float x = BMode_azimuthToX(angle);
    const float Y = (float)halfHeight();
    glLineWidth((float)Wiper_beamWidth());
    glColor3f(c[0] * k, c[1] * k, c[2] * k);
    glBegin(GL_LINES);
    glVertex2f(x, -Y);
    glVertex2f(x, Y);
    glEnd();
    if (smooth) {
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_BLEND);
    }
}

void BMode_draw() {
    BMode_drawEchoes();
    Grid_draw();
    BMode_drawSweep(Wiper_getAngle());
    Incrust_draw(&s_bmode.incrusts);
    HTrack_draw(&s_bmode.htracks);
}

// ---- Pick

static void bPixelOf(const EchoEntry* e, double* px, double* py) {
    *px = Num_toInt(BMode_azimuthToX(e->azimuth));
    *py = Num_toInt(BMode_rangeToY(e->range));
}

int BMode_pick(int mx, int my) {
    float px = 0, py = 0;
    BMode_windowToScreen(mx, my, &px, &py);
    EchoEntry* e = Blob_pickEntry(px, py, bPixelOf);
    if (s_bmode.pickHook) s_bmode.pickHook(e);
    DBank_selectEcho(e ? e->id : -1);
    return e != nullptr;
}

// ---- View changes

// After a change of the view or of the sector. The map layers follow it, and
// so do the raw video's B-scope runs while the B-scope is shown.
void BMode_rebuild() {
    CoastDb_rebuild();
    ArcInfDb_rebuild();
    NavChartDb_project();
    if (!s_bmode.store) return;
    for (BCell& cell : s_bmode.cells)
        for (int i = 0; i < cell.count; i++) storePosition(&cell.blobs[i]);
    DtedDb_projectTiles();
    if (g_runtime.radarMode == 4) RawVideo_rebuild();
    Incrust_project(&s_bmode.incrusts);
    HTrack_project(&s_bmode.htracks);
    setRulerOrigin();
}

// The radar moved: each blob is re-expressed from the new origin as the
// trails are (a blob the radar lands on keeps its azimuth), and stays in
// its old cell.
void BMode_shiftBlobs(float bearing, float distanceM) {
    if (!s_bmode.store) return;
    const float deltaKm = distanceM / 1000.0f;
    for (BCell& cell : s_bmode.cells) {
        for (int i = 0; i < cell.count; i++) {
            BEcho& blob = cell.blobs[i];
            if (HTrack_shiftPolar(bearing, deltaKm, &blob.azimuth, &blob.range)) storePosition(&blob);
        }
    }
}

void BMode_moveOrigin(float bearing, float distanceM) {
    BMode_shiftBlobs(bearing, distanceM);
    Incrust_moveOrigin(&s_bmode.incrusts, bearing, distanceM);
    HTrack_moveOrigin(&s_bmode.htracks, bearing, distanceM);
}
