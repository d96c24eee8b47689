// win_front.h -- the engine program's front end: window, GL context and the
// message-and-render loop around the runtime.
#pragma once

struct PlatEvent;

int  WinMain(int argc, char** argv);
bool Window_enableGl(int size);
void Window_disableGl();
void Window_proc(const PlatEvent& ev);
