// x_helpers.h -- find another program's window on the test display and
// send it keys and close requests, as a window manager or a user would;
// start a private X server for a test that reads another program's pixels.
#pragma once
#include <string>
#include <sys/types.h>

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
// A pointer move to client coordinates, as a synthetic event.
bool XHelp_sendMotion(unsigned long window, int x, int y);
// Resizes the window's client area, as a user dragging its frame would.
bool XHelp_resizeWindow(unsigned long window, int width, int height);
// A key press of `keysym` (an X keysym such as XK_a).
bool XHelp_sendKey(unsigned long window, unsigned long keysym);

#include <cstdint>
#include <vector>

// The window's client area as 0xRRGGBB pixels, row by row from the top;
// empty when it cannot be read.
std::vector<uint32_t> XHelp_grab(unsigned long window, int width, int height);
// Pixels of a grab for which `pred`(r, g, b) holds.
int XHelp_count(const std::vector<uint32_t>& pixels, bool (*pred)(int r, int g, int b));

// ---- Private X servers
//
// Every window on one screen opens at (0, 0), and a grab of a covered
// window returns whatever covers it: tests that read pixels while other
// tests run at the same time give their program a screen of its own.

struct XServer {
    pid_t       pid = -1;   // the Xvfb process, -1 when none
    std::string name;       // ":N", empty when none
};

// Starts Xvfb with one width x height x 24 screen on a free display number
// and waits (up to timeoutMs) until it takes connections. Its output goes
// to logPath when given. False when it could not be started.
bool XHelp_startServer(XServer* server, int width, int height, const std::string& logPath = "",
                       int timeoutMs = 20000);
// Ends the server (closing this process's connection to it first, when
// XHelp_useDisplay points at it). Safe on a server that never started.
void XHelp_stopServer(XServer* server);
// Points every XHelp_ call at display `name`; null or empty: back to the
// display of $DISPLAY. False when the display cannot be opened.
bool XHelp_useDisplay(const char* name);
