// sized_front.h -- the program entry of the engine programs whose window
// size is given as width "x" height: sector_sample, code_sample and the
// three demonstration engines.
//
// The program registers its module, then hands over with the function that
// draws its frames (Runtime_display, or Demo_display in the demonstration
// engines).
#pragma once
#include "runtime.h"   // DisplayHook

// Opens a window of TERUX_WINSIZE ("1000x1000" when unset) less its frame,
// initialises the engine and runs the loop until Escape, a close request, a
// stop signal, a missing ring or a cleared engine-running word. Returns 0,
// or 1 when no window could be opened.
int SizedFront_main(DisplayHook display);
