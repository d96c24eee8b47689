// plat.h -- what the engine asks of the machine: one window with a GL
// context, its input events, a clock and a sleep.
//
// The window is X11 + GLX; the clock is clock_gettime(CLOCK_MONOTONIC).
// Shared memory, datagrams and files have headers of their own beside this
// one (plat_shm.h, plat_udp.h, plat_fs.h).
#pragma once
#include <cstdint>

enum PlatEventType {
    PlatEventNone = 0,
    PlatEventKeyEscape,     // the Escape key was pressed
    PlatEventKeyOther,      // any other key was pressed
    PlatEventClose,         // the window manager asked the window to close
    PlatEventButtonDown,    // button 1 left, 2 middle, 3 right
    PlatEventButtonUp,
    PlatEventMotion,        // the latest pointer position of a burst of moves
};

struct PlatEvent {
    int type;     // PlatEventType
    int x, y;     // client pixels, origin top left, y down, clamped to the client area
    int button;   // 1..3 for button events, 0 otherwise
};

// Opens a non-resizable window whose client area is exactly width x height,
// black, with a double-buffered RGBA8 context (depth >= 16) made current for
// the rest of the run and swap interval 0. A missing display or visual
// prints one line on stderr and returns false.
bool Plat_openWindow(int width, int height, const char* title, const char* wmClass);
void Plat_closeWindow();
bool Plat_windowOpen();
void Plat_setTitle(const char* title);
// Takes one pending event without waiting; false when nothing waits.
bool Plat_nextEvent(PlatEvent* ev);
// True when a close request or an Escape key waits among the window's
// events; the event stays queued for Plat_nextEvent. False without a window.
bool Plat_closeRequested();
void Plat_swapBuffers();
// GLUT's fonts need glutInit even in programs that open their own window.
void Plat_initGlut();
// Gives the window that GLUT opened (the one whose GL context is current)
// the class and the process id that the platform's own window carries.
// Nothing without a current context.
void Plat_tagGlutWindow(const char* wmClass);

// Ctrl+C, a terminal hang-up or a polite kill ask the program to stop: the
// request is only noted, so the loop ends at its next check and the
// program leaves through its normal shutdown (which releases its segments).
void Plat_watchStopSignals();
bool Plat_stopRequested();
int  Plat_stopSignal();   // the signal that asked, 0 when none did

// The frame clock. Tests replace the table with a fake clock and sleep.
struct PlatClock {
    int64_t (*counter)();      // ticks of a monotonic counter
    int64_t (*frequency)();    // ticks per second; 0 when there is no counter
    void (*sleepMs)(int ms);   // whole milliseconds, resumed after signals
};
extern PlatClock g_platClock;
void Plat_useRealClock();
