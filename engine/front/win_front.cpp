// win_front.cpp -- placeholder front end, replaced by the real loop.
#include "win_front.h"

#include "plat.h"

int WinMain(int, char**) {
    if (!Plat_openWindow(1000, 1000, "Terux", "Terux")) return 1;
    Plat_closeWindow();
    return 0;
}
