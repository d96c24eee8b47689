// x_helpers.h -- find another program's window on the test display and
// send it keys and close requests, as a window manager or a user would.
#pragma once
#include <string>

struct XWindowInfo {
    unsigned long id;   // 0 when not found
    int width, height;  // client area
    std::string title;
};

// Looks for the mapped top-level window of process `pid` (its _NET_WM_PID).
XWindowInfo XHelp_findWindow(int pid);
// Its WM_CLASS name, empty when unknown.
std::string XHelp_windowClass(unsigned long window);
bool XHelp_sendEscape(unsigned long window);
bool XHelp_sendClose(unsigned long window);
// Presses or releases a mouse button at client coordinates (XTest-free: a
// synthetic event delivered to the window).
bool XHelp_sendButton(unsigned long window, int x, int y, int button, bool press);

#include <cstdint>
#include <vector>

// The window's client area as 0xRRGGBB pixels, row by row from the top;
// empty when it cannot be read.
std::vector<uint32_t> XHelp_grab(unsigned long window, int width, int height);
// Pixels of a grab for which `pred`(r, g, b) holds.
int XHelp_count(const std::vector<uint32_t>& pixels, bool (*pred)(int r, int g, int b));
