// coastdb.h -- the coastline layer: latitude/longitude polylines from a
// ".cst" file, kept metric, projected to the screen of the current display
// mode and drawn in a fixed yellow under the echoes.
//
// Loading a coast file moves the radar to the centre of the file's box and
// fits both radar ranges to half the box's east-west extent. The runtime
// calls CoastDb_rebuild on every view change, CoastDb_draw in modes 1, 2
// and 4, and the fade functions in the sweep's rhythm.
#pragma once
#include "geo.h"

#include <cstdint>
#include <vector>

struct CoastPoint {
    Position position;   // metric after loading (kind 0)
    float    screenX;    // screen units in the current mode, set by CoastDb_rebuild
    float    screenY;
    int32_t  visible;    // 1 drawn, 0 hidden
};

struct CoastPolyline {
    int32_t  id;              // 1-based order in the file
    int32_t  attributes[3];   // from the file when its attribute flag is set, else 0
    Position corner1;         // the polyline's box as given, metric after loading
    Position corner2;
    std::vector<CoastPoint> points;   // in file order
};

constexpr int kCoastDefaultAccuracy = 10;   // every 10th point drawn

// ---- Commands
// 1 loaded; 0 when no candidate path opened or the file did not parse
// (one log line naming the file; the loaded coastline stays as it was).
int  CoastDb_load(const char* file);
void CoastDb_display(int on);
// Every step-th point is drawn: truncated toward zero, at least 1 (a step
// of 0 would never advance); non-finite values are ignored.
void CoastDb_setAccuracy(float step);
void CoastDb_freeMem();   // the polylines only; box, accuracy, flag and colour stay

// ---- Engine entries
void CoastDb_init();
void CoastDb_rebuild();
void CoastDb_draw();
void CoastDb_decay();        // fade -= fadeStep, not below 0
void CoastDb_resetColor();   // the yellow at full brightness
void CoastDb_resetFade();

// ---- Read-outs
int                  CoastDb_polylineCount();
const CoastPolyline* CoastDb_polyline(int i);   // null outside 0..count-1
int                  CoastDb_accuracy();
int                  CoastDb_isDisplayed();
float                CoastDb_fade();
const Position*      CoastDb_corner(int which);   // 1 or 2; the file's box, metric
// The indices of the points that CoastDb_draw joins for one polyline at
// the current accuracy: the sampled ones that are visible, in order.
int                  CoastDb_drawnPoints(const CoastPolyline* line, std::vector<int>* out);
