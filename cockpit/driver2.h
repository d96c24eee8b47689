// driver2.h -- the GDI driver that hosts the panel engine inside the panel's
// drawing object gdiObj: load starts the engine, each draw runs one engine
// frame into the object's area, each plug input turns a value of the data
// channel into an engine setting, and the output plugs report the selected
// echo. The panel runtime calls it by function id through g_driver2.
#pragma once
#include "panelrt.h"

extern const GdiDriver g_driver2;

// Plugs -10..-35 carry Location elements 0..25; 10, 11, 12 report the
// selected echo; 127 the update counter.
constexpr int kDriver2FirstPlug = -10;
constexpr int kDriver2Plugs = 26;
constexpr float kNoSelection = 99999.0f;

// The driver's block, one per object, from the runtime's allocator.
struct Driver2Block {
    float updateCounter;              // +1 per update call
    float lastSeen[kDriver2Plugs];    // value each input plug last took effect with
    float selectedId, selectedRange, selectedAzimuth;   // 99999 when none
};

// The viewport fixed at the first draw (left, bottom, width, height); false before it.
bool Driver2_viewport(int out[4]);
int  Driver2_plugInputs();
// Back to the state before the first load (tests).
void Driver2_reset();
