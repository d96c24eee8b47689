// corvo_demo.cpp -- corvo_demo's module: terux's module with its own echo,
// x-echo and feed hooks, point drawings for the x-echoes of the replayed
// video, and the bank's external sweep. No state of its own.
//
// Its capacities are the largest of any program (50000 x-echoes per bin,
// 8000 blobs per degree): the engine's lists take them zero-filled from the
// system, which hands out pages only as the replay fills them, and refuse
// (with a log line) what the machine cannot give.
//
// Sections: Descriptor and init, Hooks, Drawing.

#include "corvo_demo.h"

#include "bmode.h"
#include "dbank.h"
#include "htrack.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

// The four amplitude rows, the same for the PPI and the B-scope.
static const float kAmplitudeColors[4][3] = {
    {0.3f, 0.7f, 0.98f}, {0.7f, 0.8f, 0.07f}, {1.0f, 0.5f, 0.1f}, {0.97f, 0.8f, 0.7f}};

// ---- Descriptor and init

static const ModuleHook kInitHooks[] = {CorvoDemo_init, nullptr};

ModuleDescriptor CorvoDemo_module() {
    ModuleDescriptor m = g_defaultModule;
    m.name = "corvo_demo";
    m.Sample_ppiEchoHook = CorvoDemo_ppiEchoHook;
    m.Sample_ppiXEchoHook = CorvoDemo_ppiXEchoHook;
    m.Sample_ppiIncrustHook = CorvoDemo_ppiIncrustHook;
    m.Sample_ppiHTrackHook = CorvoDemo_ppiHTrackHook;
    m.Sample_bXEchoHook = CorvoDemo_bXEchoHook;
    m.Sample_bIncrustHook = CorvoDemo_bIncrustHook;
    m.Sample_bHTrackHook = CorvoDemo_bHTrackHook;
    snprintf(m.config.echoTextureFile, sizeof m.config.echoTextureFile, "%s", "plot1.tga");
    m.config.maxXEchoesPerBin = 50000;
    m.config.maxIncrusts = 512;
    m.config.maxHTracks = 512;
    m.config.ppiMaxPerDegree = 8000;
    m.config.bMaxPerDegree = 8000;
    m.initHooks = kInitHooks;
    return m;
}

// terux's init binds this descriptor's hooks with terux's drawings; the
// zones, the ruler, the echo sprite with its disc and the hidden x-echoes
// are then replaced.
void CorvoDemo_init() {
    Radar_setRanges(15, 9);
    Wiper_display(1);
    Wiper_setBeamWidth(2);
    Wiper_setBeamIntensity(0.7f);
    Runtime_setDecay(0);
    Sample_init();
    Runtime_setPostDisplayHook(nullptr);
    Runtime_setMouseDownHook(nullptr);
    PPIMode_setEchoDrawHook(Sample_drawPpiBSprite);
    PPIMode_setXEchoDrawHook(CorvoDemo_drawPointSprite);
    BMode_setXEchoDrawHook(CorvoDemo_drawPointSpriteB);
    DBank_setIncrementalMode();
    DBank_setExternalSweep(1);
    Runtime_setFrequency(60);
}

// ---- Hooks

static float halfContrast() { return g_runtime.contrast * 0.5f; }

int CorvoDemo_ppiEchoHook(float, EchoEntry* e) {
    if (!e) return 0;
    const float intensity = Sample_rangeIntensity(1.0f, e->range, Sample_reachOfPpi(), halfContrast());
    const int result = PPIMode_addEcho(e->azimuth, e->range, Sample_echoSize(e), 1, intensity,
                                       kSampleEchoColor[0], kSampleEchoColor[1], kSampleEchoColor[2]);
    e->consumed = 1;
    return result;
}

void CorvoDemo_xEchoColor(uint16_t word, float rgb[3], float* intensity) {
    if (g_radarView.colorize) {
        const int row = word < 5 ? 0 : word < 50 ? 1 : word < 100 ? 2 : 3;
        for (int c = 0; c < 3; c++) rgb[c] = kAmplitudeColors[row][c];
        *intensity = 1.0f;
        return;
    }
    for (int c = 0; c < 3; c++) rgb[c] = kSampleEchoColor[c];
    *intensity = ((float)word * 0.75f + 63.5f) / 127.0f;
}

int CorvoDemo_ppiXEchoHook(float, XEchoEntry* x) {
    if (!x) return 0;
    float rgb[3], intensity = 0;
    CorvoDemo_xEchoColor(x->intensity16, rgb, &intensity);
    const float size = Sample_ppiXEchoSize(x->range, Sample_reachOfPpi());
    PPIMode_addXEcho(x->azimuth, x->range, size, -2, intensity, rgb[0], rgb[1], rgb[2]);
    x->consumed = 1;
    return 1;
}

int CorvoDemo_bXEchoHook(float, XEchoEntry* x) {
    if (!x) return 0;
    float rgb[3], intensity = 0;
    CorvoDemo_xEchoColor(x->intensity16, rgb, &intensity);
    const float t = (float)x->intensity16 * 20.0f / 65535.0f;
    BMode_addXEcho(x->azimuth, x->range, t * t, -2, intensity, rgb[0], rgb[1], rgb[2]);
    x->consumed = 1;
    return 1;
}

int CorvoDemo_ppiIncrustHook(float, EchoEntry* e) {
    if (!e || e->name[0] == '\0') return 0;
    return PPIMode_addIncrust(e->id, e->azimuth, e->range, halfContrast(), e->name);
}

int CorvoDemo_ppiHTrackHook(float, EchoEntry* e) {
    if (!e || e->id == 0) return 0;
    return PPIMode_addHTrack(e->id, e->azimuth, e->range, halfContrast());
}

int CorvoDemo_bIncrustHook(float, EchoEntry* e) {
    if (!e || e->name[0] == '\0') return 0;
    return BMode_addIncrust(e->id, e->azimuth, e->range, halfContrast(), e->name);
}

int CorvoDemo_bHTrackHook(float, EchoEntry* e) {
    if (!e || e->id == 0) return 0;
    return BMode_addHTrack(e->id, e->azimuth, e->range, halfContrast());
}

// ---- Drawing

// GL refuses point sizes of 0 and below; a blob that small still shows as
// one pixel.
static void drawPoint(float x, float y, float size, float r, float g, float b, float intensity) {
    glPointSize(std::isfinite(size) ? std::fmax(1.0f, size) : 1.0f);
    glColor3f(r * intensity, g * intensity, b * intensity);
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
}

void CorvoDemo_drawPointSprite(PpiEcho* blob, float x, float y) {
    if (!blob) return;
    drawPoint(x, y, Sample_spriteHalf((float)blob->size), blob->r, blob->g, blob->b, blob->intensity);
}

void CorvoDemo_drawPointSpriteB(BEcho* blob, float, float) {
    if (!blob) return;
    drawPoint((float)blob->x, (float)blob->y, (float)blob->size / 10.0f, blob->r, blob->g, blob->b,
              blob->intensity);
}
