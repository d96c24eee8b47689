// terux_main.cpp -- the program entry of terux: hands over to WinMain.
#include "module.h"
#include "sample_default.h"
#include "win_front.h"

// terux runs its own default sample module.
int main(int argc, char** argv) {
    Module_register(&g_defaultModule);
    return WinMain(argc, argv);
}
