// posix_signals.cpp -- SIGINT, SIGTERM and SIGHUP noted as a stop request.
#include "plat.h"

#include <csignal>

// The handler stores the signal number and a flag, which two getters read; neither is reset, so a
// stop request stays set.
static volatile sig_atomic_t s_stopRequested = 0;
static volatile sig_atomic_t s_stopSignal = 0;

static void noteStop(int sig) {
    // Stored before the flag, so code that sees the flag set also finds a number.
    s_stopSignal = sig;
    s_stopRequested = 1;
}

void Plat_watchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = noteStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : stops) sigaction(sig, &sa, nullptr);
}

bool Plat_stopRequested() { return s_stopRequested != 0; }
int  Plat_stopSignal() { return s_stopSignal; }
