// terux_main.cpp -- the program entry of terux: hands over to WinMain.
#include "win_front.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
