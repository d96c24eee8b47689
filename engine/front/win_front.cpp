// win_front.cpp -- the program entry of the engine: reads the window size,
// opens one fixed-size window with its GL context, initialises the engine
// and runs the single message-and-render loop until the operator quits or
// another program clears the engine-running word.
//
// Each pass either handles one window event or draws and updates one frame;
// both kinds of pass are measured and paced.

#include "win_front.h"

#include "plat.h"
#include "rcontrol.h"
#include "runtime.h"


struct FrontState {
    int size;   // client area, pixels, width and height
    int quit;   // set by Escape or a close request
};

static FrontState s_front;

bool Window_enableGl(int width, int height) {
    if (!Plat_openWindow(width, height, Runtime_getTitle(), "Terux")) return false;
    Plat_initGlut();
    return true;
}

void Window_disableGl() { Plat_closeWindow(); }

// The window procedure: one event to the engine.
void Window_proc(const PlatEvent& ev) {
    switch (ev.type) {
    case PlatEventClose:
    case PlatEventKeyEscape: s_front.quit = 1; break;
    case PlatEventMotion: Runtime_mouseMove(ev.x, ev.y); break;
    case PlatEventButtonDown: Runtime_mouseDown(ev.x, ev.y, ev.button); break;
    case PlatEventButtonUp: Runtime_mouseUp(ev.x, ev.y, ev.button); break;
    default: break;
    }
}

bool Window_quitPosted() { return s_front.quit != 0; }

void Window_drawFrame(DisplayHook display) {
    display();
    Plat_swapBuffers();
    Runtime_update();
}

bool Window_engineStopped() {
    RControlHeader* ring = RControl_header();
    return !ring || __atomic_load_n(&ring->engineRunning, __ATOMIC_ACQUIRE) == 0;
}

int WinMain(int, char**) {
    s_front = FrontState{Runtime_windowSizeFromEnv(), 0};
    Runtime_setWindowSize(s_front.size, s_front.size);
    if (!Window_enableGl(s_front.size, s_front.size)) return 1;
    Plat_watchStopSignals();
    Runtime_init();
    while (!s_front.quit && !Plat_stopRequested()) {
        Runtime_beginFrame();
        PlatEvent ev;
        if (Plat_nextEvent(&ev)) {
            Window_proc(ev);
        } else {
            Window_drawFrame(Runtime_display);
            if (Window_engineStopped()) break;
        }
        Runtime_measureFrame();
        Runtime_paceFrame();
    }
    Runtime_shutdown();
    Window_disableGl();
    return 0;
}
