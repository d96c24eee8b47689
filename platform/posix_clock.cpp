// posix_clock.cpp -- the monotonic counter and the millisecond sleep.
#include "plat.h"

#include <cerrno>
#include <ctime>

// Fills g_platClock with a monotonic nanosecond counter, its matching frequency and a sleep that
// outlasts signals; Plat_useRealClock restores all three.
static int64_t realCounter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static int64_t realFrequency() { return 1000000000LL; }

static void realSleepMs(int ms) {
    if (ms <= 0) return;
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a nanosecond part of a whole second
    // or more.
    timespec want{ms / 1000, (long)(ms % 1000) * 1000000L};
    timespec rest;
    while (nanosleep(&want, &rest) != 0 && errno == EINTR) want = rest;
}

PlatClock g_platClock = {realCounter, realFrequency, realSleepMs};

void Plat_useRealClock() { g_platClock = PlatClock{realCounter, realFrequency, realSleepMs}; }
