// sector_sample.h -- the sample module of sector_sample: a back-and-forth
// sweep over +-72 degrees from a PPI centre near the bottom of the window,
// 3 km shown over 1.5 km of radius, amber echoes drawn as sprites whose
// brightness follows the contrast, and "Powered by Terux - Hollowmere" at
// the top left. terux_demo uses its hooks and frame counter too.
#pragma once
#include "module.h"

// terux's descriptor with this module's echo, x-echo and pre-display hooks.
ModuleDescriptor SectorSample_module();

void SectorSample_init();
// The settings that terux_demo shares: the texture, the beam line, the
// descriptor's hooks with the built-in drawings, incremental and loose
// import, 60 Hz and the amber base colour.
void SectorSample_registerCallbacks();

// The scope set-up that this module and code_sample's make alike: no
// noise, the ranges, the PPI centre, rings, radials and a sweep about the
// beam offset 0 with rSign 1, one decay for rings, radials and blobs, and
// the bank's resolution of 100.
struct SampleScope {
    float rangeKm, scaleKm;        // Radar_setRanges
    float offsetX, offsetY;        // PPIMode_setOffset: fractions of the view
    int   rings, ringMode;         // CGrid_configure
    int   radialStep, radialMode;  // Radial_configure (degrees)
    int   wiperMode;               // Wiper_configure (0, 0, mode): 1 cyclic, 2 back and forth
    float apertureHalf;            // Wiper_setAperture (-a, a), rad
    float decay;                   // CGrid_, Radial_ and PPIMode_setDecay
};
void SectorSample_applyScope(const SampleScope& scope);

// ---- Hooks
// Echo blobs at the echo's own intensity word / 65535 (bound by name; the
// init replaces it with the contrast hook, terux_demo keeps it).
int  SectorSample_ppiEchoHook(float azimuth, EchoEntry* echo);
// Echo blobs at the contrast, at the azimuth the scan passes.
int  SectorSample_ppiContrastEchoHook(float azimuth, EchoEntry* echo);
// X-echo blobs whose size and brightness grow towards the view's range R;
// with R within 1e-6 of 1 km the formulas divide by nothing: the entry is
// marked consumed and skipped.
int  SectorSample_ppiXEchoHook(float azimuth, XEchoEntry* xecho);
int  SectorSample_bXEchoHook(float azimuth, XEchoEntry* xecho);
// Counts frames 0..30; nothing reads the count.
void SectorSample_preDisplay();
int  SectorSample_frameCounter();

// ---- Drawing
// A textured quad in grey min(1, 2 x intensity) of the default sprite's
// half-size; one for each scope's blob type.
void SectorSample_drawPpiSprite(PpiEcho* blob, float x, float y);
void SectorSample_drawBSprite(BEcho* blob, float x, float y);
// Post-display: the label at the top left, in radar mode 2 only.
void SectorSample_drawPoweredBy();
