// code_sample.cpp -- code_sample's module: terux's module with hooks of its
// own for every scope, a plain full-circle sweep and the labels it draws.
// The PPI's echo hook is sector_sample's contrast hook; the module has no
// state of its own.
//
// Sections: Descriptor and init, Hooks, Drawing.

#include "code_sample.h"

#include "armode.h"
#include "bmode.h"
#include "dbank.h"
#include "incrust.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "sample_default.h"
#include "sector_sample.h"

#include <GL/gl.h>

static const float kXEchoColor[3] = {1.0f, 0.0f, 0.0f};

// ---- Descriptor and init

static const ModuleHook kInitHooks[] = {CodeSample_init, nullptr};

// The PPI has no inlay feed: its inlays stay empty although they are shown.
// Nothing runs before the frame.
ModuleDescriptor CodeSample_module() {
    ModuleDescriptor m = g_defaultModule;
    m.name = "code_sample";
    m.Sample_ppiEchoHook = SectorSample_ppiContrastEchoHook;
    m.Sample_ppiXEchoHook = CodeSample_ppiXEchoHook;
    m.Sample_ppiIncrustHook = nullptr;
    m.Sample_ppiPickHook = Sample_bPickHook;
    m.Sample_arEchoHook = CodeSample_arEchoHook;
    m.Sample_arEchoWindowHook = CodeSample_arEchoWindowHook;
    m.Sample_arXEchoHook = CodeSample_arXEchoHook;
    m.Sample_arXEchoWindowHook = CodeSample_arXEchoWindowHook;
    m.Sample_bEchoHook = CodeSample_bEchoHook;
    m.Sample_bXEchoHook = CodeSample_bXEchoHook;
    m.Sample_preDisplay = nullptr;
    m.initHooks = kInitHooks;
    return m;
}

// Module_bindHooks binds the descriptor's hooks with the built-in drawings;
// the draw slots of this module follow it.
void CodeSample_init() {
    Sample_loadTexture();
    Runtime_setPostDisplayHook(CodeSample_drawCodeLabel);
    SectorSample_applyScope(SampleScope{200.0f, 100.0f, 0.0f, 0.0f, 30, 2, 10, 2, 1, 3.1415927f, 0.005f});
    Module_bindHooks();
    PPIMode_setEchoDrawHook(CodeSample_drawPpiSprite);
    PPIMode_setXEchoDrawHook(Module_drawNoPpiEcho);
    DBank_showXEchos(1);
    PPIMode_showIncrust(1);
    BMode_showIncrust(1);
    BMode_setIncrustDrawHook(CodeSample_drawBLabel);
    Runtime_setPostDisplayHook(CodeSample_drawCodeLabel);
}

// ---- Hooks

int CodeSample_ppiXEchoHook(float azimuth, XEchoEntry* x) {
    if (!x) return 0;
    const int result = PPIMode_addXEcho(azimuth, x->range, 100.0f, -2, g_runtime.contrast, kXEchoColor[0],
                                        kXEchoColor[1], kXEchoColor[2]);
    x->consumed = 1;
    return result;
}

int CodeSample_bEchoHook(float, EchoEntry* e) {
    if (!e) return 0;
    const int result = BMode_addEcho(e->azimuth, e->range, Sample_echoSize(e), 1, g_runtime.contrast,
                                     kSampleEchoColor[0], kSampleEchoColor[1], kSampleEchoColor[2]);
    e->consumed = 1;
    return result;
}

int CodeSample_bXEchoHook(float, XEchoEntry* x) {
    if (!x) return 0;
    const float t = (float)x->intensity16 * 100.0f / 65535.0f;
    const int result = BMode_addXEcho(x->azimuth, x->range, t * t, -2, g_runtime.contrast, kXEchoColor[0],
                                      kXEchoColor[1], kXEchoColor[2]);
    x->consumed = 1;
    return result;
}

// One sample per hit, no jitter.
void CodeSample_arEchoHook(float, ArHit* h) {
    if (h && h->echo) ARMode_addSample(h->echo->range, h->weight, 1.0f);
}

void CodeSample_arEchoWindowHook(float, ArHit* h) {
    if (h && h->echo) ARMode_addWindowSample(h->echo->range, h->weight * 4.0f, 1.0f);
}

void CodeSample_arXEchoHook(float, ArHit* h) {
    if (h && h->xEcho) ARMode_addSample(h->xEcho->range, 0.25f, 0.5f);
}

void CodeSample_arXEchoWindowHook(float, ArHit* h) {
    if (h && h->xEcho) ARMode_addWindowSample(h->xEcho->range, 0.5f, 0.5f);
}

// ---- Drawing

void CodeSample_drawPpiSprite(PpiEcho* blob, float x, float y) {
    if (!blob) return;
    const float k = (g_radarView.rangeRatio * 6.0f - 8.0f + 20.0f) / 9.0f;
    Sample_drawQuad(x, y, k * (float)blob->size, blob->intensity);
}

// The inlay lists draw in text batches (Incrust_draw).
void CodeSample_drawBLabel(IncrustEntry* entry, float x, float y) {
    if (!entry) return;
    const int selected = DBank_selectedEcho();
    const bool highlight = selected != -1 && selected == entry->id;
    const float rgb[3] = {highlight ? 1.0f : entry->life, highlight ? 0.0f : entry->life,
                          highlight ? 0.0f : entry->life};
    glLineWidth(1);
    Incrust_drawText(x, y, rgb, entry->text);
}

void CodeSample_drawCodeLabel() {
    if (g_runtime.radarMode != 2) return;
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1);
    Radar_drawText(50.0f - (float)g_radarView.viewWidth, 50.0f - (float)g_radarView.viewHeight, 0.3f, "code.c");
    const int selected = DBank_selectedEcho();
    const EchoEntry* e = selected != -1 ? DBank_getEcho(selected) : nullptr;
    if (!e) return;
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1);
    Radar_drawText(100.0f, 100.0f, 1.0f, e->name);
}
