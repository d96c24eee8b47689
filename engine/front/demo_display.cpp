// demo_display.cpp -- the demonstration engines' frame: Runtime_display
// with the branding drawn last, inside the frame's matrix. No state.

#include "demo_display.h"

#include "radar.h"
#include "runtime.h"

#include <GL/gl.h>

void Demo_drawBranding() {
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1);
    const float x = 50.0f - (float)g_radarView.viewWidth;
    const float top = (float)g_radarView.viewHeight;
    Radar_drawText(x, top - 100.0f, 0.3f, "Powered by Terux");
    Radar_drawText(x, top - 130.0f, 0.3f, "Hollowmere");
}

void Demo_display() { Runtime_displayWith(Demo_drawBranding); }
