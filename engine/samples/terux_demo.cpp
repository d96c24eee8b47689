// terux_demo.cpp -- terux_demo's module: sector_sample's shared settings
// and hooks, its frame counter before each frame, nothing after it. No
// state of its own (the counter is sector_sample's).

#include "terux_demo.h"

#include "draw.h"
#include "runtime.h"
#include "sector_sample.h"

static const ModuleHook kInitHooks[] = {TeruxDemo_init, nullptr};

ModuleDescriptor TeruxDemo_module() {
    ModuleDescriptor m = SectorSample_module();
    m.name = "terux_demo";
    m.initHooks = kInitHooks;
    return m;
}

void TeruxDemo_init() {
    SectorSample_registerCallbacks();
    Runtime_setPreDisplayHook(SectorSample_preDisplay);
    Runtime_setPostDisplayHook(Draw_noop);
}
