// corvo_demo.h -- the sample module of corvo_demo, the raw-data
// demonstration: the sweep follows the angle that the raw-data replay
// writes into the bank, decay is off, x-echoes are drawn as points coloured
// by their amplitude, and the lists are sized for a dense replay.
#pragma once
#include "module.h"

// terux's descriptor with this module's hooks and capacities.
ModuleDescriptor CorvoDemo_module();

void CorvoDemo_init();

// ---- Hooks
// terux's PPI echo hook at half the contrast.
int  CorvoDemo_ppiEchoHook(float azimuth, EchoEntry* echo);
// X-echoes coloured and brightened by their amplitude word (below).
int  CorvoDemo_ppiXEchoHook(float azimuth, XEchoEntry* xecho);
int  CorvoDemo_bXEchoHook(float azimuth, XEchoEntry* xecho);
// terux's feed hooks with half the contrast as the level (vostrel_demo's
// too).
int  CorvoDemo_ppiIncrustHook(float azimuth, EchoEntry* echo);
int  CorvoDemo_ppiHTrackHook(float azimuth, EchoEntry* echo);
int  CorvoDemo_bIncrustHook(float azimuth, EchoEntry* echo);
int  CorvoDemo_bHTrackHook(float azimuth, EchoEntry* echo);

// The colour and brightness of an x-echo of amplitude `word`: with
// colouring on, one of four rows by word < 5, < 50, < 100 or more, at 1;
// with it off, the module echo colour at (word x 0.75 + 63.5) / 127.
void CorvoDemo_xEchoColor(uint16_t word, float rgb[3], float* intensity);

// ---- Drawing (GL points, never below one pixel)
// At (x, y), of the default sprite's half-size, in colour x intensity.
void CorvoDemo_drawPointSprite(PpiEcho* blob, float x, float y);
// At the blob's own stored position, of size / 10.
void CorvoDemo_drawPointSpriteB(BEcho* blob, float x, float y);
