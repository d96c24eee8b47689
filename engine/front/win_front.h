// win_front.h -- the engine program's front end: window, GL context and the
// message-and-render loop around the runtime.
//
// The pieces below the loop (the window, the event handling, one drawn
// frame and the stop rule) are shared with the width-by-height front end
// (sized_front.h), whose loop differs only in when it times its passes.
#pragma once
#include "runtime.h"   // DisplayHook

struct PlatEvent;

int  WinMain(int argc, char** argv);

// Opens the window of the given client area with its GL context, under the
// engine's title and the class "Terux". False when there is no display or
// context (one line on stderr says which).
bool Window_enableGl(int width, int height);
void Window_disableGl();
// One event to the engine: mouse to the runtime; Escape and a close request
// post the quit that Window_quitPosted reports.
void Window_proc(const PlatEvent& ev);
bool Window_quitPosted();
// One drawn frame: `display` (Runtime_display or a program's own), the
// buffer swap, then the engine's update.
void Window_drawFrame(DisplayHook display);
// The stop rule, tested after drawn frames: no ring, or a cleared
// engine-running word.
bool Window_engineStopped();
