// module.cpp -- the registered sample module of this program and the steps
// through which Runtime_init and Runtime_shutdown use it.
//
// Module_register copies the program's descriptor into s_module before
// Runtime_init; everything else reads that copy. Without a registered
// module the engine runs with empty hook slots and the standard config.

#include "module.h"

#include "armode.h"
#include "bmode.h"
#include "ppimode.h"
#include "runtime.h"
#include "tga.h"

#include <cstdio>
#include <cstring>

struct ModuleState {
    ModuleDescriptor descriptor;   // the registered copy
    int              registered;   // 1 once a descriptor was registered
};

static ModuleState s_module;

void Module_drawNoPpiEcho(PpiEcho*, float, float) {}
void Module_drawNoBEcho(BEcho*, float, float) {}

// ---- Registration

void Module_register(const ModuleDescriptor* module) {
    if (!module) {
        s_module = ModuleState{};
        return;
    }
    s_module.descriptor = *module;
    s_module.registered = 1;
    const float* c = s_module.descriptor.config.baseColor;
    Runtime_setBaseColor(c[0], c[1], c[2]);
}

const ModuleDescriptor* Module_current() {
    return s_module.registered ? &s_module.descriptor : nullptr;
}

const ModuleConfig* Module_config() {
    return s_module.registered ? &s_module.descriptor.config : &kModuleStandardConfig;
}

// ---- Runtime steps

// The file name is copied with a terminator of its own: a config may fill
// all twelve characters.
int Module_loadEchoTexture() {
    char file[kModuleTextureFileSize + 1];
    memcpy(file, Module_config()->echoTextureFile, kModuleTextureFileSize);
    file[kModuleTextureFileSize] = '\0';
    const int result = Tga_load(file, ECHO_TEXTURE);
    if (result != kTgaLoaded) {
        printf("Error! %s not found!\n", file);
        fflush(stdout);
    }
    return result;
}

// The fixed-name hooks go into their slots; every draw hook starts empty
// (built-in drawing) until the module's init sets its own.
void Module_bindHooks() {
    static const ModuleDescriptor kNone{};
    const ModuleDescriptor& m = s_module.registered ? s_module.descriptor : kNone;
    PPIMode_setEchoHook(m.Sample_ppiEchoHook);
    PPIMode_setXEchoHook(m.Sample_ppiXEchoHook);
    PPIMode_setIncrustHook(m.Sample_ppiIncrustHook);
    PPIMode_setHTrackHook(m.Sample_ppiHTrackHook);
    PPIMode_setEchoDrawHook(nullptr);
    PPIMode_setXEchoDrawHook(nullptr);
    PPIMode_setHTrackDrawHook(nullptr);
    PPIMode_setIncrustDrawHook(nullptr);
    PPIMode_setPickHook(m.Sample_ppiPickHook);
    ARMode_setEchoHook(m.Sample_arEchoHook);
    ARMode_setEchoWindowHook(m.Sample_arEchoWindowHook);
    ARMode_setXEchoHook(m.Sample_arXEchoHook);
    ARMode_setXEchoWindowHook(m.Sample_arXEchoWindowHook);
    BMode_setEchoHook(m.Sample_bEchoHook);
    BMode_setXEchoHook(m.Sample_bXEchoHook);
    BMode_setIncrustHook(m.Sample_bIncrustHook);
    BMode_setHTrackHook(m.Sample_bHTrackHook);
    BMode_setEchoDrawHook(nullptr);
    BMode_setXEchoDrawHook(nullptr);
    BMode_setHTrackDrawHook(nullptr);
    BMode_setIncrustDrawHook(nullptr);
    BMode_setPickHook(m.Sample_bPickHook);
}

void Module_bindPreDisplay() {
    Runtime_setPreDisplayHook(s_module.registered ? s_module.descriptor.Sample_preDisplay : nullptr);
}

static void runTable(const ModuleHook* table) {
    if (!table) return;
    for (const ModuleHook* h = table; *h; h++) (*h)();
}

void Module_runInitHooks() {
    if (s_module.registered) runTable(s_module.descriptor.initHooks);
}

void Module_runShutdownHooks() {
    if (s_module.registered) runTable(s_module.descriptor.shutdownHooks);
}
