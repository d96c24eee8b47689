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

// ---- Pieces of the hooks, for the modules built on this one
// The module echo colour.
constexpr float kSampleEchoColor[3] = {0.43f, 0.88f, 0.52f};
// An echo's size in m^2: length x width, (length10 x width10) / 100 in
// whole numbers.
float Sample_echoSize(const EchoEntry* echo);
// D: the largest screen distance from the window centre to the PPI circle.
float Sample_reachOfPpi();
// ((v - c) r - v + c D) / (D - 1): `nearValue` at 0 km to 1 at D km,
// steeper the lower the contrast c; 1 when D is not above 1.
float Sample_rangeIntensity(float nearValue, float rangeKm, float d, float c);
// The PPI x-echo size: (j (r 490 - 500 + 10 D) / (D - 1))^2 with j a fresh
// draw of 0.20 to 1.00 (D not above 1 divides by 1).
float Sample_ppiXEchoSize(float rangeKm, float d);
// Terrain colours: the PPI's by height in metres (100, 500, 1000), the
// B-scope's by a height index (100, 200, 500).
void  Sample_heightColor(int height, float out[3]);
void  Sample_heightIndexColor(int index, float out[3]);
// An x-echo's colour: by height while colouring is on (the PPI's in
// metres, the B-scope's by index), else the module echo colour.
void  Sample_ppiXEchoColor(const XEchoEntry* xecho, float out[3]);
void  Sample_bXEchoColor(const XEchoEntry* xecho, float out[3]);
// Sample_bXEchoHook with the x-echo's word scaled by `wordScale` instead of
// 100 before it is squared into the blob size.
int   Sample_addBXEcho(XEchoEntry* xecho, float wordScale);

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
// Sample_drawBSprite for a PPI blob: the textured quad without the disc.
void Sample_drawPpiBSprite(PpiEcho* blob, float x, float y);
// The sprites' pieces for other modules: the half-size of a blob of `size`
// m^2 (max(minEchoSize, sqrt(0.001 / scale x radius x zoom x size))), and a
// quad of SAMPLE_TEXTURE about (x, y) in grey `grey`, without a disc.
float Sample_spriteHalf(float size);
void Sample_drawQuad(float x, float y, float half, float grey);
void Sample_drawPpiIncrust(IncrustEntry* entry, float x, float y);
void Sample_drawBIncrust(IncrustEntry* entry, float x, float y);
void Sample_drawZones();    // the post-display hook
// The inlays' pieces: k = (rangeRatio x 1.3 - 2 + 7) / 9, and a square of
// half-size `half` about (x, y) with the entry's text at (textX, textY),
// magenta for the selected echo, else in the entry's life as grey.
float Sample_inlayScale();
void Sample_drawInlay(const IncrustEntry* entry, float x, float y, float half, float textX, float textY);

// ---- Mouse: the right button sets the ruler's points.
void Sample_mouseDown(int x, int y, int button);

struct SampleRuler {
    float x1, y1;   // first point, screen units
    float x2, y2;   // second point, screen units
    int   state;    // 0 no point, 1 first point set, 2 line drawn
};
const SampleRuler* Sample_ruler();
void Sample_resetRuler();
