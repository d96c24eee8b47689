// timing.cpp -- the frame clock: measures each pass of the loop, keeps the
// simulated time, paces the loop to the wanted rate and tells the sweep how
// fast to turn so the beam keeps real time through overruns.
//
// Three regimes: real time (sleep the gathered slack once it exceeds a
// period), asynchronous (never sleep; the beam steps a fixed angle per
// frame) and external sweep (a client drives the beam through the bank).
// The fields live in g_runtime; the clock comes from g_platClock.

#include "runtime.h"

#include "dbank.h"
#include "log.h"
#include "num.h"
#include "plat.h"
#include "rcontrol.h"
#include "wiper.h"

#include <cmath>

// Longest single sleep, in wanted periods. Slack piled up while the engine
// was asynchronous or externally swept must not freeze it later.
static const double kMaxSleepPeriods = 2.0;
// A sleep is taken in slices of at most this many ms, with the stop
// requests looked at between them: at a rate of 0.1 Hz a frame sleeps for
// seconds, and a stop must not wait for it.
static const int kSleepSliceMs = 20;

// A signal, a cleared engine-running word or a close request of the window.
static bool stopWanted() {
    if (Plat_stopRequested() || Plat_closeRequested()) return true;
    RControlHeader* ring = RControl_header();
    return ring && __atomic_load_n(&ring->engineRunning, __ATOMIC_ACQUIRE) == 0;
}

// The frame's sleep, ended early by a stop request. The pacing counts the
// whole sleep as asked, as it would have been without the stop.
static void sleepUnlessStopped(int ms) {
    while (ms > 0 && !stopWanted()) {
        const int slice = ms < kSleepSliceMs ? ms : kSleepSliceMs;
        g_platClock.sleepMs(slice);
        ms -= slice;
    }
}

void Runtime_initTiming() {
    g_runtime.mouseButton = 0;
    g_runtime.realTime = 1;
    g_runtime.simTime = 0;
    g_runtime.sleepBudget = 0;
    g_runtime.cycles = 0;
    g_runtime.decayOn = 1;
    g_runtime.radarMode = 2;
    g_runtime.echoDrawMode = 2;
    g_runtime.counterFrequency = g_platClock.frequency();
    if (g_runtime.counterFrequency <= 0) {
        g_runtime.counterFrequency = 0;
        if (!Log_isOpen()) Log_open(Runtime_logPath());
        Log_printf("Cannot find High Performance Frequency on _this CPU!\n");
    }
    Runtime_setFrequency(30);
    Runtime_setContrast(1);
    Runtime_setGridContrast(1);
    Runtime_setRotationOffset(0);
    Runtime_setNoise(0);
    g_runtime.preDisplayHook = nullptr;
    g_runtime.postDisplayHook = nullptr;
    g_runtime.mouseDownHook = nullptr;
    g_runtime.mouseMoveHook = nullptr;
    g_runtime.mouseUpHook = nullptr;
}

// A rate that is not a finite number above 0 counts as 0, which means 1 Hz:
// no negative or NaN period can exist.
void Runtime_setFrequency(float hz) {
    if (!std::isfinite(hz) || hz <= 0.0f) hz = 0.0f;
    if (hz == 0.0f) hz = 1.0f;
    g_runtime.wantedPeriod = 1.0 / (double)hz;
    g_runtime.effectivePeriod = g_runtime.wantedPeriod;
    g_runtime.sleepBudget = 0;
}

void Runtime_setRealTime() { g_runtime.realTime = 1; }
void Runtime_setAsynchronous() { g_runtime.realTime = 0; }

void Runtime_beginFrame() {
    g_runtime.frameStart = g_platClock.counter();
    g_runtime.cycles += 1;
}

// Without a counter frequency nothing can be measured: each pass then
// counts as exactly one wanted period.
void Runtime_measureFrame() {
    const int64_t now = g_platClock.counter();
    if (g_runtime.counterFrequency > 0)
        g_runtime.measuredPeriod = (double)(now - g_runtime.frameStart) / (double)g_runtime.counterFrequency;
    else
        g_runtime.measuredPeriod = g_runtime.wantedPeriod;
    g_runtime.sleepBudget += g_runtime.wantedPeriod - g_runtime.measuredPeriod;
}

static bool paceExternalSweep() {
    DBankHeader* bank = DBank_header();
    if (!bank || DBank_loadWord(&bank->externalSweep) == 0) return false;
    Wiper_setRate(Wiper_baseRate());
    float angle;
    __atomic_load(&bank->externalSweepAngle, &angle, __ATOMIC_ACQUIRE);
    if (std::isfinite(angle)) Wiper_setPosition(angle);
    g_runtime.effectivePeriod = g_runtime.measuredPeriod;
    if (DBank_loadShort(&bank->turnDone) != 0) {
        Wiper_countTurn();
        DBank_storeShort(&bank->turnDone, 0);
    }
    return true;
}

static void paceRealTime() {
    const double wanted = g_runtime.wantedPeriod;
    const double measured = g_runtime.measuredPeriod;
    if (measured > wanted) {
        Wiper_setRate(Wiper_baseRate() * measured / wanted);
        g_runtime.effectivePeriod = measured;
    } else {
        Wiper_setRate(Wiper_baseRate());
        g_runtime.effectivePeriod = wanted;
    }
    if (g_runtime.sleepBudget > wanted) {
        double sleep = g_runtime.sleepBudget;
        if (sleep > kMaxSleepPeriods * wanted) sleep = kMaxSleepPeriods * wanted;
        // Saturated: at a very low frequency two periods exceed an int of ms.
        sleepUnlessStopped(Num_toInt(sleep * 1000.0));
        g_runtime.simTime += sleep;
        g_runtime.sleepBudget = 0;
    }
}

void Runtime_paceFrame() {
    g_runtime.simTime += g_runtime.measuredPeriod;
    if (paceExternalSweep()) return;
    if (g_runtime.realTime) {
        paceRealTime();
        return;
    }
    Wiper_setRate(Wiper_baseRate());
    g_runtime.effectivePeriod = g_runtime.measuredPeriod;
}
