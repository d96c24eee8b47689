// sector_sample.cpp -- sector_sample's module: terux's module with its own
// echo and x-echo hooks, amber sprites, a frame counter before each frame
// and its label after it. Its one piece of state, the frame counter, is in
// s_sector.
//
// Sections: Descriptor and init, Hooks, Drawing.

#include "sector_sample.h"

#include "armode.h"
#include "bmode.h"
#include "dbank.h"
#include "grids.h"
#include "num.h"
#include "ppimode.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "sample_default.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>

struct SectorState {
    int frameCounter;   // 0..30, stepped before each frame's drawing
};

static SectorState s_sector;

// Ranges within this of 1 km leave the x-echo formulas without a divisor.
constexpr float kUnitRangeTolerance = 1e-6f;

// ---- Descriptor and init

static const ModuleHook kInitHooks[] = {SectorSample_init, nullptr};

ModuleDescriptor SectorSample_module() {
    ModuleDescriptor m = g_defaultModule;
    m.name = "sector_sample";
    m.Sample_ppiEchoHook = SectorSample_ppiEchoHook;
    m.Sample_ppiXEchoHook = SectorSample_ppiXEchoHook;
    m.Sample_bXEchoHook = SectorSample_bXEchoHook;
    m.Sample_preDisplay = SectorSample_preDisplay;
    m.initHooks = kInitHooks;
    return m;
}

// Module_bindHooks binds the descriptor's hooks and empties every draw
// slot (the built-in drawings).
void SectorSample_registerCallbacks() {
    Sample_loadTexture();
    Wiper_display(1);
    Module_bindHooks();
    DBank_setIncrementalMode();
    DBank_setLooseMode();
    Runtime_setFrequency(60);
    Runtime_setBaseColor(254.0f / 255.0f, 190.0f / 255.0f, 1.0f / 255.0f);
}

// The order is the settings' own: flash import is set after the shared
// callbacks chose incremental, and the post-display label twice.
void SectorSample_init() {
    SectorSample_registerCallbacks();
    Sample_loadTexture();
    Runtime_setPostDisplayHook(SectorSample_drawPoweredBy);
    SectorSample_applyScope(SampleScope{3.0f, 1.5f, 0.0f, -0.85f, 10, 2, 15, 2, 2, 1.2566371f, 0.005f});
    PPIMode_lockOriginDrag();
    DBank_setFlashMode();
    PPIMode_setEchoHook(SectorSample_ppiContrastEchoHook);
    PPIMode_setEchoDrawHook(SectorSample_drawPpiSprite);
    PPIMode_setXEchoDrawHook(nullptr);
    BMode_setEchoHook(Sample_bEchoHook);
    BMode_setEchoDrawHook(SectorSample_drawBSprite);
    BMode_setXEchoDrawHook(nullptr);
    DBank_showXEchos(1);
    PPIMode_showIncrust(1);
    BMode_showIncrust(1);
    Runtime_setPostDisplayHook(SectorSample_drawPoweredBy);
    DBank_setWatchdogTimeout(500);
    ARMode_setWinPos(0.1f);
    ARMode_setWinSize(30);
}

void SectorSample_applyScope(const SampleScope& scope) {
    Runtime_setNoise(0);
    Radar_setRanges(scope.rangeKm, scope.scaleKm);
    PPIMode_setOffset(scope.offsetX, scope.offsetY);
    CGrid_configure(scope.rings, scope.ringMode);
    Radial_configure(scope.radialStep, scope.radialMode);
    Wiper_configure(0, 0, scope.wiperMode);
    Wiper_setAperture(-scope.apertureHalf, scope.apertureHalf);
    Wiper_setrSign(1);
    Wiper_display(1);
    Wiper_setBeamOffset(0);
    CGrid_setDecay(scope.decay);
    Radial_setDecay(scope.decay);
    PPIMode_setDecay(scope.decay);
    DBank_setResolution(100);
}

// ---- Hooks

int SectorSample_ppiEchoHook(float, EchoEntry* e) {
    if (!e) return 0;
    const int result = PPIMode_addEcho(e->azimuth, e->range, Sample_echoSize(e), 1, e->intensity16 / 65535.0f,
                                       kSampleEchoColor[0], kSampleEchoColor[1], kSampleEchoColor[2]);
    e->consumed = 1;
    return result;
}

// The PPI scan passes the echo's own azimuth.
int SectorSample_ppiContrastEchoHook(float azimuth, EchoEntry* e) {
    if (!e) return 0;
    const int result = PPIMode_addEcho(azimuth, e->range, Sample_echoSize(e), 1, g_runtime.contrast,
                                       kSampleEchoColor[0], kSampleEchoColor[1], kSampleEchoColor[2]);
    e->consumed = 1;
    return result;
}

// R - 1, the divisor of both x-echo hooks; false when it is (nearly) 0.
static bool rangeDivisor(float* out) {
    *out = g_radarView.range - 1.0f;
    return std::fabs(*out) > kUnitRangeTolerance;
}

// Brightness from half the contrast (word 0) to the contrast (word 65535);
// the size grows with the range and takes a random share of 20 % to 100 %.
int SectorSample_ppiXEchoHook(float, XEchoEntry* x) {
    if (!x) return 0;
    x->consumed = 1;
    float divisor = 0;
    if (!rangeDivisor(&divisor)) return 0;
    const float intensity = (((float)x->intensity16 * 0.5f + 32767.5f) / 65535.0f) * g_runtime.contrast;
    const float j = (float)(Num_rand() % 81 + 20) / 100.0f;
    const float s = j * ((g_radarView.range * 10.0f + (x->range * 490.0f - 500.0f)) / divisor);
    float color[3];
    Sample_ppiXEchoColor(x, color);
    PPIMode_addXEcho(x->azimuth, x->range, s * s, -2, intensity, color[0], color[1], color[2]);
    return 1;
}

// Brightness from 0.2 at 0 km to 1 at R, steeper the lower the contrast.
int SectorSample_bXEchoHook(float, XEchoEntry* x) {
    if (!x) return 0;
    x->consumed = 1;
    float divisor = 0;
    if (!rangeDivisor(&divisor)) return 0;
    const float c = g_runtime.contrast;
    const float intensity = ((0.2f - c) * x->range - 0.2f + c * g_radarView.range) / divisor;
    float color[3];
    Sample_bXEchoColor(x, color);
    const float t = (float)x->intensity16 * 100.0f / 65535.0f;
    return BMode_addXEcho(x->azimuth, x->range, t * t, -2, intensity, color[0], color[1], color[2]);
}

void SectorSample_preDisplay() {
    s_sector.frameCounter += 1;
    if (s_sector.frameCounter > 30) s_sector.frameCounter = 0;
}

int SectorSample_frameCounter() { return s_sector.frameCounter; }

// ---- Drawing

static float spriteGrey(float intensity) { return std::fmin(1.0f, 2.0f * intensity); }

void SectorSample_drawPpiSprite(PpiEcho* blob, float x, float y) {
    if (!blob) return;
    Sample_drawQuad(x, y, Sample_spriteHalf((float)blob->size), spriteGrey(blob->intensity));
}

void SectorSample_drawBSprite(BEcho* blob, float x, float y) {
    if (!blob) return;
    Sample_drawQuad(x, y, Sample_spriteHalf((float)blob->size), spriteGrey(blob->intensity));
}

void SectorSample_drawPoweredBy() {
    if (g_runtime.radarMode != 2) return;
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1);
    Radar_drawText(50.0f - (float)g_radarView.viewWidth, (float)g_radarView.viewHeight - 100.0f, 0.2f,
                   "Powered by Terux - Hollowmere");
}
