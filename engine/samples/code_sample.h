// code_sample.h -- the sample module of code_sample: a full-circle sweep
// over 200 km shown across 100 km of radius, red x-echoes, echoes at the
// contrast, a single spike per A/R hit, labels without boxes in the
// B-scope, and "code.c" with the selected echo's name on the PPI.
#pragma once
#include "module.h"

// terux's descriptor with this module's hooks.
ModuleDescriptor CodeSample_module();

void CodeSample_init();

// ---- Hooks (each marks its entry consumed)
int  CodeSample_ppiXEchoHook(float azimuth, XEchoEntry* xecho);   // size 100, red, the contrast
int  CodeSample_bEchoHook(float azimuth, EchoEntry* echo);        // the contrast as intensity
int  CodeSample_bXEchoHook(float azimuth, XEchoEntry* xecho);     // (word x 100 / 65535)^2, red
void CodeSample_arEchoHook(float sweepAngle, ArHit* hit);
void CodeSample_arEchoWindowHook(float sweepAngle, ArHit* hit);
void CodeSample_arXEchoHook(float sweepAngle, ArHit* hit);
void CodeSample_arXEchoWindowHook(float sweepAngle, ArHit* hit);

// ---- Drawing
// A textured quad of half-size (rangeRatio x 6 - 8 + 20) / 9 x size.
void CodeSample_drawPpiSprite(PpiEcho* blob, float x, float y);
// A B-scope inlay as its text alone: red for the selected echo, else grey.
void CodeSample_drawBLabel(IncrustEntry* entry, float x, float y);
// Post-display, radar mode 2 only: "code.c" at the bottom left and the
// selected echo's name.
void CodeSample_drawCodeLabel();
