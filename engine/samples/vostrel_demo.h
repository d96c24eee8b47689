// vostrel_demo.h -- the sample module of vostrel_demo: aircraft of the
// range-gate scene shown as range-gate signatures chosen by the echo's
// target type, with inlays and trails but no echo blobs.
#pragma once
#include "module.h"

// terux's descriptor with this module's hooks.
ModuleDescriptor VostrelDemo_module();

void VostrelDemo_init();

// The signature that stands for a target type: "A340" for type 1, "F16"
// for every other type.
const char* VostrelDemo_signatureOf(int type);
// The PPI and B-scope echo hook: places (or moves) the echo's signature on
// the range-gate layer at the echo's azimuth, range and heading; marks the
// entry consumed. The placement's result: 0 when the signature is not in
// the loaded library or the target has not moved.
int  VostrelDemo_addTypedTarget(float azimuth, EchoEntry* echo);
// X-echoes are left alone.
int  VostrelDemo_ignoreXEcho(float azimuth, XEchoEntry* xecho);

// ---- Drawing: terux's inlays with larger boxes and the text beside them.
void VostrelDemo_drawPpiIncrust(IncrustEntry* entry, float x, float y);
void VostrelDemo_drawBIncrust(IncrustEntry* entry, float x, float y);
