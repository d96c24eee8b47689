// module.h -- the sample-module interface: the hook types through which the
// engine hands bank entries and blobs to a program's module, the values the
// engine takes from the module (ModuleConfig), and the one descriptor that
// binds a module into a program.
//
// Each engine program registers one ModuleDescriptor with Module_register
// before Runtime_init. Runtime_init then loads the module's echo texture,
// binds its hooks into the modes' slots, installs its pre-display function
// and runs its initHooks; Runtime_shutdown runs its shutdownHooks. A later
// program copies a descriptor (g_defaultModule is terux's) and overrides
// the entries it needs. The registered copy lives in module.cpp.
#pragma once
#include <cstdint>

#include "runtime.h"   // DisplayHook, MouseButtonHook, MouseMoveHook

struct EchoEntry;
struct XEchoEntry;
struct PpiEcho;
struct BEcho;
struct IncrustEntry;
struct HTrackEntry;
struct ArHit;

// ---- Hook types. The engine ignores every hook result; a null echo,
// x-echo, feed, A/R or pick hook is skipped, a null draw hook means the
// built-in drawing, null display and mouse hooks are not called.

// An entry of the echo bin under the sweep; azimuth is the entry's own in
// the PPI and the sweep angle in the B-scope. Feed hooks have this type too.
typedef int  (*EchoHook)(float azimuth, EchoEntry* echo);
// An entry of the x-echo bin under the sweep.
typedef int  (*XEchoHook)(float azimuth, XEchoEntry* xecho);
// A PPI blob and its screen position, PPI centre included.
typedef void (*PpiEchoDrawHook)(PpiEcho* blob, float x, float y);
// A B-scope blob and its screen position.
typedef void (*BEchoDrawHook)(BEcho* blob, float x, float y);
// A visible inlay and its screen position.
typedef void (*IncrustDrawHook)(IncrustEntry* entry, float x, float y);
// A visible trail and its list's duration in seconds.
typedef void (*HTrackDrawHook)(HTrackEntry* track, float duration);
// The echo a left click hit, or null for a miss.
typedef void (*PickHook)(EchoEntry* echo);
// An echo or x-echo near the A/R beam, with its weight.
typedef void (*ArHook)(float sweepAngle, ArHit* hit);
// An entry of initHooks or shutdownHooks.
typedef void (*ModuleHook)();

// Typed no-ops for draw-hook slots that must draw nothing (a null slot
// would mean the built-in drawing). Calling through a pointer of another
// function type is undefined, so each draw-hook type has its own.
void Module_drawNoPpiEcho(PpiEcho* blob, float x, float y);
void Module_drawNoBEcho(BEcho* blob, float x, float y);

// ---- ModuleConfig: the values the engine library reads from the module
// at start (fields in this order).
constexpr int kModuleTextureFileSize = 12;

struct ModuleConfig {
    float   baseColor[3];                             // initial base colour r, g, b
    char    echoTextureFile[kModuleTextureFileSize];  // TGA loaded as ECHO_TEXTURE
    int32_t maxCGridRings;      // range rings
    int32_t maxRadials;         // radial lines
    int32_t maxEchoesPerBin;    // entries of each echo bin
    int32_t maxXEchoesPerBin;   // entries of each x-echo bin
    int32_t maxIncrusts;        // inlays of each inlay list
    int32_t maxHTracks;         // trails of each trail list
    int32_t ppiMaxPerDegree;    // blobs of each one-degree PPI cell
    int32_t bMaxPerDegree;      // blobs of each one-degree B-scope cell
    int32_t arRangeCells;       // cells of the A/R full-range trace
    int32_t arWindowCells;      // cells of the A/R window trace
};

// The values of terux and of most engine programs. Module_config() gives
// these while no module is registered.
constexpr ModuleConfig kModuleStandardConfig = {
    {0.29f, 0.59f, 0.35f}, "plot2.tga", 40, 80, 1000, 5000, 1000, 1000, 1024, 512, 1024, 3072,
};

// ---- The descriptor: one per program. The hook fields carry the fixed
// names that Runtime_init binds into the slots; a null field leaves its
// slot empty (skipped).
struct ModuleDescriptor {
    const char* name;                     // for the log
    // PPI
    EchoHook    Sample_ppiEchoHook;       // PPI echo hook
    XEchoHook   Sample_ppiXEchoHook;      // PPI x-echo hook
    EchoHook    Sample_ppiIncrustHook;    // PPI inlay feed hook
    EchoHook    Sample_ppiHTrackHook;     // PPI trail feed hook
    PickHook    Sample_ppiPickHook;       // PPI pick hook
    // A/R
    ArHook      Sample_arEchoHook;        // A/R echo hook
    ArHook      Sample_arEchoWindowHook;  // A/R echo window hook
    ArHook      Sample_arXEchoHook;       // A/R x-echo hook
    ArHook      Sample_arXEchoWindowHook; // A/R x-echo window hook
    // B-scope
    EchoHook    Sample_bEchoHook;         // B-scope echo hook
    XEchoHook   Sample_bXEchoHook;        // B-scope x-echo hook
    EchoHook    Sample_bIncrustHook;      // B-scope inlay feed hook
    EchoHook    Sample_bHTrackHook;       // B-scope trail feed hook
    PickHook    Sample_bPickHook;         // B-scope pick hook
    // Runtime
    DisplayHook Sample_preDisplay;        // the pre-display hook
    ModuleConfig config;                  // capacities, base colour, echo texture
    const ModuleHook* initHooks;          // null-terminated; run at the end of Runtime_init
    const ModuleHook* shutdownHooks;      // null-terminated; run last by Runtime_shutdown
};

// ---- Registration (before Runtime_init)

// Copies the descriptor and makes it the program's module; the module's
// base colour becomes the engine's. Null unregisters (no hooks, standard
// config).
void Module_register(const ModuleDescriptor* module);
// The registered copy, or null when none.
const ModuleDescriptor* Module_current();
// The registered module's config, or kModuleStandardConfig. Never null.
const ModuleConfig* Module_config();

// ---- The runtime's steps (each does nothing without a module where that
// is meaningful)

// Loads the config's echo texture as ECHO_TEXTURE; prints "Error! %s not
// found!\n" when it does not load. Returns Tga_load's result.
int  Module_loadEchoTexture();
// Binds the module's fixed-name hooks into the PPI, A/R and B-scope slots
// and empties the draw-hook slots.
void Module_bindHooks();
// Installs the module's pre-display hook.
void Module_bindPreDisplay();
// Runs initHooks, or shutdownHooks, in order up to the null entry.
void Module_runInitHooks();
void Module_runShutdownHooks();
