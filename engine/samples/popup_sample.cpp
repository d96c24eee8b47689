// popup_sample.cpp -- popup_sample's module: terux's module (sample_default)
// with its own x-echo hooks and sprites; no post-display zones and no
// mouse-down ruler. It has no state of its own.

#include "popup_sample.h"

#include "bmode.h"
#include "dbank.h"   // XEchoEntry
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"

static const ModuleHook kInitHooks[] = {PopupSample_init, nullptr};

ModuleDescriptor PopupSample_module() {
    ModuleDescriptor m = g_defaultModule;
    m.name = "popup_sample";
    m.Sample_ppiXEchoHook = PopupSample_ppiXEchoHook;
    m.Sample_bXEchoHook = PopupSample_bXEchoHook;
    m.initHooks = kInitHooks;
    return m;
}

// terux's init binds this program's descriptor (flash and loose modes
// included); then the zones, the ruler and the echo sprites are replaced.
void PopupSample_init() {
    Sample_init();
    Runtime_setPostDisplayHook(nullptr);
    Runtime_setMouseDownHook(nullptr);
    PPIMode_setEchoDrawHook(PopupSample_drawPpiSprite);
    BMode_setEchoDrawHook(PopupSample_drawBSprite);
}

// ---- X-echo hooks

// The size is the square of word x 20 / 65535 (0 to 400) without terux's
// random share; brightness from 0.25 at 0 km to 1 at the PPI's reach.
int PopupSample_ppiXEchoHook(float, XEchoEntry* x) {
    if (!x) return 0;
    const float t = (float)x->intensity16 * 20.0f / 65535.0f;
    const float intensity = Sample_rangeIntensity(0.25f, x->range, Sample_reachOfPpi(), g_runtime.contrast);
    float color[3];
    Sample_ppiXEchoColor(x, color);
    const int result = PPIMode_addXEcho(x->azimuth, x->range, t * t, -2, intensity, color[0], color[1],
                                        color[2]);
    x->consumed = 1;
    return result;
}

// terux's B-scope hook with sizes up to 20 squared instead of 100 squared.
int PopupSample_bXEchoHook(float, XEchoEntry* x) { return Sample_addBXEcho(x, 20.0f); }

// ---- Sprites

void PopupSample_drawPpiSprite(PpiEcho* blob, float x, float y) {
    if (!blob) return;
    const float k = (g_radarView.rangeRatio * 6.0f - 8.0f + 20.0f) / 9.0f;
    Sample_drawQuad(x, y, k * (float)blob->size / 100.0f, blob->intensity);
}

void PopupSample_drawBSprite(BEcho* blob, float x, float y) {
    if (!blob) return;
    const float f = 0.001f / g_radarView.scale * (float)g_radarView.radius * g_radarView.zoom;
    Sample_drawQuad(x, y, f * (float)blob->size, blob->intensity);
}
