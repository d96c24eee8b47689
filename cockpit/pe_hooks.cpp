// pe_hooks.cpp -- the panel's hooks into its engine: they turn bank echoes
// into blobs, A/R samples and inlays, make the scope's clutter and noise,
// draw sprites and inlay boxes, and answer picks.
//
// The runtime installs the PPI and A/R hooks at init and then runs
// PanelHooks_register, which loads the sprite and installs all of them with
// the B-scope hooks and the credit line. No state but the sprite texture.
//
// Sections: registration, PPI, B-scope, A/R, drawing, selection.

#include "pe.h"
#include "num.h"
#include "tga.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

namespace pe {

static const float kEchoColour[3] = {0.43f, 0.88f, 0.52f};
static const float kPpiBands[4][3] = {{0.3f, 0.7f, 0.98f}, {0.7f, 0.8f, 0.07f}, {1, 0.5f, 0.1f}, {0.97f, 0.8f, 0.7f}};
static const float kBBands[4][3] = {{0.3f, 0.7f, 0.98f}, {0.7f, 0.8f, 0.07f}, {1, 0.5f, 0.1f}, {0.97f, 0.8f, 0.7f}};
static const float kSelected[3] = {0.98f, 0.25f, 0.92f};
// An A/R series stops when its amplitude falls to this, or after so many steps.
constexpr float kArFloor = 0.01f;
constexpr int kArMaxSteps = 400;

static float rand01() { return (float)Num_rand() / 32767.0f; }
static float contrast() { return Runtime_getContrast(); }

// (R x a + (r x b - k)) / (R - 1): brightest near the radar, fading with
// range. An outer range of about 1 km would divide by zero: full brightness.
static float rangeIntensity(float a, float b, float k, float r) {
    const float R = Radar_outerRange();
    if (std::fabs(R - 1) < 1e-3f) return 1;
    return (R * a + (r * b - k)) / (R - 1);
}

// ---- Registration ----

int PanelHooks_loadTexture(const char* file) {
    const int result = Tga_load(file, kSpriteTexture);
    if (result != kTgaLoaded) printf("Error! texture.tga not found!\n");
    return result;
}

void PanelHooks_installPpiAndAr() {
    PPIMode_setEchoHook(PanelHooks_ppiEcho);
    PPIMode_setXEchoHook(PanelHooks_ppiXEcho);
    PPIMode_setFrameHook(PanelHooks_ppiClutter);
    PPIMode_setIncrustHook(PanelHooks_ppiIncrustFeed);
    PPIMode_setIncrustDrawHook(PanelHooks_drawPpiIncrust);
    PPIMode_setPickHook(PanelHooks_ppiPick);
    ARMode_setEchoHook(PanelHooks_arEcho);
    ARMode_setEchoWindowHook(PanelHooks_arEchoWindow);
    ARMode_setXEchoHook(PanelHooks_arXEcho);
    ARMode_setXEchoWindowHook(PanelHooks_arXEchoWindow);
    ARMode_setNoiseHook(PanelHooks_arNoise);
    ARMode_setWindowNoiseHook(PanelHooks_arWindowNoise);
}

void PanelHooks_register() {
    PanelHooks_loadTexture("plot2.tga");
    Runtime_setPostDisplayHook(PanelHooks_drawCredit);
    PanelHooks_installPpiAndAr();
    BMode_setEchoHook(PanelHooks_bEcho);
    BMode_setXEchoHook(PanelHooks_bXEcho);
    BMode_setIncrustHook(PanelHooks_bIncrustFeed);
    BMode_setIncrustDrawHook(PanelHooks_drawBIncrust);
    BMode_setPickHook(PanelHooks_bPick);
}

// ---- PPI ----

// Clutter: noise blobs a frame within 5 degrees behind the beam. The draws
// are taken in the order range, size, azimuth.
void PanelHooks_ppiClutter(float beam) {
    const int n = Num_toInt(Runtime_getNoise());
    const float intensity = contrast() / 6;
    const float P = Radar_outerPixels();
    for (int i = 0; i < n; i++) {
        const float range = rand01() * P;
        const float size = 2 * rand01() - 1 > 0.2f ? 1.0f : 2.0f;
        const float az = beam - rand01() * (float)(kDegToRad * 5);
        PPIMode_addEcho((float)Num_wrapPi(az), range, size, -1, intensity, kEchoColour[0], kEchoColour[1],
                        kEchoColour[2], 0);
    }
}

int PanelHooks_ppiEcho(float az, const PanelEchoEntry& e) {
    const float c = contrast();
    const float intensity = rangeIntensity(c / 2, 1 - c / 2, 1, e.range);
    const float size = e.attribute1 > 5 ? 4.0f : 3.0f;
    return PPIMode_addEcho(az, e.range, size, 0, intensity, kEchoColour[0], kEchoColour[1], kEchoColour[2], 1);
}

// The spread count falls from about 6 near the radar to 3 at the view's
// range; a view of 10 km or less has no room for a spread and gives 1.
int PanelHooks_xEchoCount(float rv, float r) {
    if (!(rv > 10)) return 1;
    const int n = Num_toInt((6 * rv - 3 * r - 30) / (rv - 10));
    return Num_clamp(n, 0, kMaxXEchoSpread);
}

static const float* bandColour(const float (*bands)[3], int attribute2) {
    if (!Radar_isColorized()) return kEchoColour;
    if (attribute2 < 50) return bands[0];
    if (attribute2 < 100) return bands[1];
    if (attribute2 < 500) return bands[2];
    return bands[3];
}

// One step of the ground-clutter spread: a base range jittered by the
// range gate, and an azimuth pulled back by the angle the height subtends.
// A base range of 0 or less subtends no angle: the step gives nothing.
static bool spreadStep(const PanelXEchoEntry& x, float az, float* outAz, float* outRange) {
    const float gate = (DBank_rangeMetres() - 1000) / DBank_resolution();
    const float B = x.range + (2 * rand01() - 1) * gate / 1000;
    if (!(B > 0)) return false;
    const float s = Num_clamp((float)x.attribute1 / B, -1.0f, 1.0f);
    const float spread = std::asin(s);
    *outAz = (float)Num_wrapPi(az - rand01() * spread / 2);
    *outRange = B;
    return true;
}

int PanelHooks_ppiXEcho(float az, const PanelXEchoEntry& x) {
    const float c = contrast();
    const float intensity = rangeIntensity(c / 3, 0.5f - c / 3, 0.5f, x.range);
    const int count = DBank_xEchoMode() == 2 ? 1 : PanelHooks_xEchoCount(Radar_range(), x.range);
    const float* colour = bandColour(kPpiBands, x.attribute2);
    for (int i = 0; i < count; i++) {
        float a, B;
        if (!spreadStep(x, az, &a, &B)) continue;
        PPIMode_addXEcho(a, B, (float)x.attribute1, -2, intensity, colour[0], colour[1], colour[2], 0);
    }
    return count > 0 ? count : 0;
}

void PanelHooks_ppiIncrustFeed(float, const PanelEchoEntry& e) {
    if (e.name[0]) PPIMode_addIncrust(e.id, e.azimuth, e.range, contrast() / 2, e.name);
}

void PanelHooks_ppiPick(const PanelEchoEntry* e) {
    if (e) DBank_selectEcho(e->id);
}

// ---- B-scope ----

int PanelHooks_bEcho(float, const PanelEchoEntry& e) {
    const float c = contrast();
    const float intensity = rangeIntensity(c / 4, 0.2f - c / 4, 0.2f, e.range);
    const float size = e.attribute1 > 5 ? 3.0f : 2.0f;
    return BMode_addEcho(e.azimuth, e.range, size, 0, intensity, kEchoColour[0], kEchoColour[1], kEchoColour[2], 0);
}

int PanelHooks_bXEcho(float beam, const PanelXEchoEntry& x) {
    const float c = contrast();
    const float intensity = rangeIntensity(c / 4, 0.2f - c / 4, 0.2f, x.range);
    const int count = DBank_xEchoMode() == 2 ? 1 : PanelHooks_xEchoCount(Radar_range(), x.range);
    const float* colour = bandColour(kBBands, x.attribute2);
    const int steps = count / 3;
    for (int i = 0; i < steps; i++) {
        float a, B;
        if (!spreadStep(x, beam, &a, &B)) continue;
        BMode_addXEcho(a, B, x.attribute1 / 3.0f, -2, intensity, colour[0], colour[1], colour[2], 0);
    }
    return steps;
}

void PanelHooks_bIncrustFeed(float, const PanelEchoEntry& e) {
    if (e.name[0]) BMode_addIncrust(e.id, e.azimuth, e.range, contrast() / 2, e.name);
}

void PanelHooks_bPick(const PanelEchoEntry* e) { DBank_selectEcho(e ? e->id : -1); }

// ---- A/R ----

static float hitRange(const ArHit& h) { return h.echo ? h.echo->range : h.xecho ? h.xecho->range : 0; }

void PanelHooks_arEcho(float, const ArHit& hit) {
    float a = hit.weight, d = hit.weight / 5, x = hitRange(hit);
    for (int i = 0; i < kArMaxSteps && a > kArFloor; i++) {
        x += (2 * rand01() - 1) * 0.05f + 0.1f;
        a = (a - d) * 0.95f;
        ARMode_addSample(x, 2 * a, 1.8f * a);
        d /= 3;
    }
}

void PanelHooks_arEchoWindow(float, const ArHit& hit) {
    float a = hit.weight, d = hit.weight / 10, x = hitRange(hit);
    for (int i = 0; i < kArMaxSteps && a > kArFloor; i++) {
        const float k = rand01();
        x += (2 * rand01() - 1) * 0.04f + 0.08f;
        a = ((2 * k - 1) * 0.02f + 0.96f) * (a - d);
        ARMode_addWindowSample(x, 5 * a, 1.8f * a);
        d /= 1.5f;
    }
}

static void xEchoSeries(const ArHit& hit, bool window) {
    float a = hit.weight, d = hit.weight / 3, x = hitRange(hit);
    for (int i = 0; i < kArMaxSteps && a > kArFloor; i++) {
        const float k = rand01();
        x += (2 * rand01() - 1) * 0.1f;
        a = ((2 * k - 1) * 0.01f + 0.95f) * (a - d);
        if (window) ARMode_addWindowSample(x, 5 * a, a);
        else ARMode_addSample(x, 1.5f * a, a);
        d /= 5;
    }
}

void PanelHooks_arXEcho(float, const ArHit& hit) { xEchoSeries(hit, false); }
void PanelHooks_arXEchoWindow(float, const ArHit& hit) { xEchoSeries(hit, true); }

// Noise grows with the cell's amplitude; where the denominator vanishes
// (amplitude 1.25) the cell gets no extra term rather than an infinite one.
static int cellNoise(ArSample* cell) {
    const int draw = Num_rand();
    const float den = 500 - 400 * cell->amplitude;
    cell->extra = std::fabs(den) < 1e-3f ? 0 : (2 * (draw / 32767.0f) - 1) * Runtime_getNoise() / den;
    return draw;
}
int PanelHooks_arNoise(ArSample* cell) { return cellNoise(cell); }
int PanelHooks_arWindowNoise(ArSample* cell) { return cellNoise(cell); }

// ---- Drawing ----

void PanelHooks_drawSprite(const PanelPpiEcho& blob, int x, int y) {
    const float k = (Radar_getRangeRatio() * 6 - 8 + 10) / 4;
    const int half = Num_toInt(blob.size * k);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, kSpriteTexture);
    glColor3f(blob.intensity, blob.intensity, blob.intensity);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex3i(x - half, y - half, 0);
    glTexCoord2f(1, 0); glVertex3i(x + half, y - half, 0);
    glTexCoord2f(1, 1); glVertex3i(x + half, y + half, 0);
    glTexCoord2f(0, 1); glVertex3i(x - half, y + half, 0);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void PanelHooks_drawNothing(const PanelPpiEcho&, int, int) {}

static void inlayBox(const PanelInlay& in, int x, int y, int half) {
    const int sel = DBank_selectedEcho();
    if (sel != -1 && in.id == sel) glColor3fv(kSelected);
    else glColor3f(in.life, in.life, in.life);
    glLineWidth(1);
    glBegin(GL_LINE_LOOP);
    glVertex2i(x - half, y - half);
    glVertex2i(x + half, y - half);
    glVertex2i(x + half, y + half);
    glVertex2i(x - half, y + half);
    glEnd();
}

void PanelHooks_drawPpiIncrust(const PanelInlay& in, int x, int y) {
    const float k = (Radar_getRangeRatio() * 1.3f - 2 + 3.5f) / 4;
    inlayBox(in, x, y, Num_toInt(k * 10));
    Radar_drawStrokeText(x, y, k * 0.15f, in.text);
}

void PanelHooks_drawBIncrust(const PanelInlay& in, int x, int y) {
    const float k = (Radar_getRangeRatio() * 1.3f - 2 + 3.5f) / 4;
    inlayBox(in, x, y, Num_toInt(k * 8));
    Radar_drawStrokeText(x + 10, y + 10, k * 0.15f, in.text);
}

void PanelHooks_drawCredit() {
    const int size = Runtime_getWindowSize();
    glColor3f(1, 1, 1);
    glLineWidth(1);
    Radar_drawStrokeText(50 - size, 50 - size, 0.3f, "terux cockpit scope");
}

// ---- Selection ----

int PanelHooks_selectedEchoInfo(int* id, float* range, float* azimuthDegrees) {
    const int sel = DBank_selectedEcho();
    const PanelEchoEntry* e = sel == -1 ? nullptr : DBank_getEcho(sel);
    if (!e) return 0;
    *id = e->id;
    *range = e->range;
    *azimuthDegrees = (float)(e->azimuth * kRadToDeg);
    return 1;
}

}  // namespace pe
