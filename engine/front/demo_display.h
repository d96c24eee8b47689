// demo_display.h -- the frame of the three demonstration engines: the
// engine's own frame with two branding lines at the top left.
#pragma once

// Runtime_display, then the branding lines, in every radar mode.
void Demo_display();
// The branding lines alone: white, "Powered by Terux" and "Hollowmere" at
// the top left of the view; like every label, only while text labels are on.
void Demo_drawBranding();
