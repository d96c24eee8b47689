// pe_runtime.h -- the panel engine's runtime: settings, radar mode, hook slots, mouse
// dispatch, init, the frame update and the display (pe_runtime.cpp).
#pragma once
#include <cstdint>

namespace pe {


constexpr int kDefaultWindowSize = 800;   // half-extent of the square view, GL units
constexpr float kPi = 3.1415927f;          // the float pi the sweep and grids clamp to
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

typedef void (*VoidHook)();
typedef void (*MouseButtonHook)(int x, int y, int button);
typedef void (*MouseMoveHook)(int x, int y);

void  Runtime_init();
void  Runtime_update();
void  Runtime_display();
void  Runtime_recomputeAll();
void  Runtime_setPreDisplayHook(VoidHook h);
void  Runtime_setPostDisplayHook(VoidHook h);
void  Runtime_setMouseDownHook(MouseButtonHook h);
void  Runtime_setMouseUpHook(MouseButtonHook h);
void  Runtime_setMouseMoveHook(MouseMoveHook h);
int   Runtime_getRadarMode();
int   Runtime_getMouseButton();
float Runtime_getContrast();       // stored form 0..10
float Runtime_getGridContrast();   // stored form 0..10
float Runtime_getNoise();          // 0..50
int   Runtime_getWindowSize();
int   Runtime_getFrameCount();
void  Runtime_setRadarMode(int mode);   // 1 PPI, 2 A/R, anything else B-scope
void  Runtime_setContrast(float v);     // -5..5, stored + 5
void  Runtime_setGridContrast(float v);
void  Runtime_setNoise(float v);        // clamped 0..50
void  Runtime_setWindowSize(int size);
void  Runtime_mouseDown(int x, int y, int button);
void  Runtime_mouseMove(int x, int y);
void  Runtime_mouseUp(int x, int y, int button);
// Back to the state before Runtime_init (for tests that start afresh).
void  Runtime_reset();

}  // namespace pe
