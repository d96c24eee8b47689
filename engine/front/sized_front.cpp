// sized_front.cpp -- the loop of the width-by-height engine programs.
//
// It shares the window, the event handling, the drawn frame and the stop
// rule with terux's front end (win_front.cpp) and differs from its loop in
// three ways: the window is sized from width "x" height, the event queue is
// emptied before a frame is drawn, and only drawn frames are timed, so
// simulated time and the sleep budget advance with drawn frames alone. The
// stop rule is tested after the frame is measured and paced.

#include "sized_front.h"

#include "front_size.h"
#include "plat.h"
#include "runtime.h"
#include "win_front.h"

static const char* kDefaultSize = "1000x1000";

// Takes every waiting event; false once one of them posted the quit.
static bool drainEvents() {
    PlatEvent ev;
    while (Plat_nextEvent(&ev)) {
        Window_proc(ev);
        if (Window_quitPosted()) return false;
    }
    return true;
}

int SizedFront_main(DisplayHook display) {
    const FrontSize client = FrontSize_clientFromEnv(kDefaultSize);
    Runtime_setWindowSize(client.width, client.height);
    if (!Window_enableGl(client.width, client.height)) return 1;
    Plat_watchStopSignals();
    Runtime_init();
    while (drainEvents() && !Plat_stopRequested()) {
        Runtime_beginFrame();
        Window_drawFrame(display);
        Runtime_measureFrame();
        Runtime_paceFrame();
        if (Window_engineStopped()) break;
    }
    Runtime_shutdown();
    Window_disableGl();
    return 0;
}
