// win_front.h -- the engine program's front end: window, GL context and the
// message-and-render loop around the runtime.
#pragma once

int WinMain(int argc, char** argv);
