// vostrel_demo.cpp -- vostrel_demo's module: corvo_demo's settings with
// the engine's own sweep and decay on, echoes turned into range-gate
// signatures by type, x-echoes ignored, and no blobs drawn (the targets
// show through the range-gate layer). No state of its own.
//
// Sections: Descriptor and init, Hooks, Drawing.

#include "vostrel_demo.h"

#include "bmode.h"
#include "corvo_demo.h"
#include "dbank.h"
#include "ppimode.h"
#include "radar.h"
#include "rangegatedb.h"
#include "runtime.h"
#include "sample_default.h"
#include "wiper.h"

// ---- Descriptor and init

static const ModuleHook kInitHooks[] = {VostrelDemo_init, nullptr};

ModuleDescriptor VostrelDemo_module() {
    ModuleDescriptor m = g_defaultModule;
    m.name = "vostrel_demo";
    m.Sample_ppiEchoHook = VostrelDemo_addTypedTarget;
    m.Sample_ppiXEchoHook = VostrelDemo_ignoreXEcho;
    m.Sample_ppiIncrustHook = CorvoDemo_ppiIncrustHook;
    m.Sample_ppiHTrackHook = CorvoDemo_ppiHTrackHook;
    m.Sample_bEchoHook = VostrelDemo_addTypedTarget;
    m.Sample_bXEchoHook = VostrelDemo_ignoreXEcho;
    m.Sample_bIncrustHook = CorvoDemo_bIncrustHook;
    m.Sample_bHTrackHook = CorvoDemo_bHTrackHook;
    m.initHooks = kInitHooks;
    return m;
}

// terux's init binds this descriptor's hooks with terux's drawings; the
// zones, the ruler and every blob drawing are then replaced.
void VostrelDemo_init() {
    Radar_setRanges(15, 9);
    Wiper_display(1);
    Wiper_setBeamWidth(2);
    Wiper_setBeamIntensity(0.7f);
    Runtime_setDecay(1);
    Sample_init();
    Runtime_setPostDisplayHook(nullptr);
    Runtime_setMouseDownHook(nullptr);
    PPIMode_setEchoDrawHook(Module_drawNoPpiEcho);
    PPIMode_setXEchoDrawHook(Module_drawNoPpiEcho);
    PPIMode_setIncrustDrawHook(VostrelDemo_drawPpiIncrust);
    BMode_setEchoDrawHook(Module_drawNoBEcho);
    BMode_setXEchoDrawHook(Module_drawNoBEcho);
    BMode_setIncrustDrawHook(VostrelDemo_drawBIncrust);
    DBank_setIncrementalMode();
    DBank_setExternalSweep(0);
    Runtime_setFrequency(60);
}

// ---- Hooks

const char* VostrelDemo_signatureOf(int type) { return type == 1 ? "A340" : "F16"; }

int VostrelDemo_addTypedTarget(float, EchoEntry* e) {
    if (!e) return 0;
    const int result =
        RangeGateDb_placeTarget(e->id, VostrelDemo_signatureOf(e->type), e->azimuth, e->range, e->heading);
    e->consumed = 1;
    return result;
}

int VostrelDemo_ignoreXEcho(float, XEchoEntry*) { return 0; }

// ---- Drawing

void VostrelDemo_drawPpiIncrust(IncrustEntry* entry, float x, float y) {
    if (!entry) return;
    const float h = Sample_inlayScale() * 30.0f;
    Sample_drawInlay(entry, x, y, h, x + 1.2f * h, y);
}

void VostrelDemo_drawBIncrust(IncrustEntry* entry, float x, float y) {
    if (!entry) return;
    const float h = Sample_inlayScale() * 20.0f;
    Sample_drawInlay(entry, x, y, h, x + 1.2f * h, y + 10.0f);
}
