// sample_default.h -- terux's own sample module: the hooks that turn bank
// echoes into PPI and B-scope blobs, A/R spikes, inlays and trails, its
// sprite and inlay drawings, the two translucent zones and the right-button
// ruler.
//
// The program binds it by registering g_defaultModule (Module_register)
// before Runtime_init. Other programs copy g_defaultModule and override the
// entries they need; Sample_init binds the PPI hooks from whichever
// descriptor is registered, so such overrides stay in force.
#pragma once
#include "module.h"

// The module's own sprite texture name (the engine's is ECHO_TEXTURE).
constexpr int SAMPLE_TEXTURE = 10;

// terux's descriptor: the hooks below, Sample_preDisplay, the standard
// config, initHooks {Sample_init} and shutdownHooks {Sample_shutdown}.
extern const ModuleDescriptor g_defaultModule;

// ---- Fixed-name hooks (bound by Runtime_init)
int  Sample_ppiEchoHook(float azimuth, EchoEntry* echo);
int  Sample_ppiXEchoHook(float azimuth, XEchoEntry* xecho);
int  Sample_ppiIncrustHook(float azimuth, EchoEntry* echo);
int  Sample_ppiHTrackHook(float azimuth, EchoEntry* echo);
void Sample_ppiPickHook(EchoEntry* echo);
int  Sample_bEchoHook(float azimuth, EchoEntry* echo);
int  Sample_bXEchoHook(float azimuth, XEchoEntry* xecho);
int  Sample_bIncrustHook(float azimuth, EchoEntry* echo);
int  Sample_bHTrackHook(float azimuth, EchoEntry* echo);
void Sample_bPickHook(EchoEntry* echo);
void Sample_arEchoHook(float sweepAngle, ArHit* hit);
void Sample_arEchoWindowHook(float sweepAngle, ArHit* hit);
void Sample_arXEchoHook(float sweepAngle, ArHit* hit);
void Sample_arXEchoWindowHook(float sweepAngle, ArHit* hit);
void Sample_preDisplay();   // draws nothing

// ---- Init and shutdown tables' entries
void Sample_init();
void Sample_shutdown();     // does nothing

// ---- Drawing
// Loads "plot2.tga" into SAMPLE_TEXTURE; returns Tga_load's result.
int  Sample_loadTexture();
// A filled disc of radius r about (x, y) as one triangle fan.
void Sample_fillCircle(int x, int y, int r);
void Sample_drawPpiSprite(PpiEcho* blob, float x, float y);
void Sample_drawBSprite(BEcho* blob, float x, float y);
void Sample_drawPpiIncrust(IncrustEntry* entry, float x, float y);
void Sample_drawBIncrust(IncrustEntry* entry, float x, float y);
void Sample_drawZones();    // the post-display hook

// ---- Mouse: the right button sets the ruler's points.
void Sample_mouseDown(int x, int y, int button);

struct SampleRuler {
    float x1, y1;   // first point, screen units
    float x2, y2;   // second point, screen units
    int   state;    // 0 no point, 1 first point set, 2 line drawn
};
const SampleRuler* Sample_ruler();
void Sample_resetRuler();
