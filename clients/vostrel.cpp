// vostrel.cpp -- the range-gate aircraft scene.
//
// It posts its settings, waits for the engine's settings-done word (posting
// the settings again when the engine stays silent with the ring empty,
// since the first post may have gone into a ring that an engine attaching
// afterwards started afresh) and then writes the one A340 echo every five
// seconds. All state is in Vostrel_run.

#include "vostrel.h"

#include <cstdio>

#include "rcontrol.h"
#include "senders.h"

constexpr float kPi = 3.14159265358979323846f;
constexpr int kSettlePauseMs = 5000;   // before the settings: the engine starts a second after us
constexpr int kFailPauseMs = 5000;     // the message stays readable before the window closes
constexpr int kWaitPollMs = 100;
// Polls of kWaitPollMs without settings-done before the settings go again:
// about 10 s, far beyond what an engine that consumes its ring needs.
constexpr int kRepostPolls = 100;
constexpr int kBusyPollMs = 1000;
constexpr int kBatchPauseMs = 5000;

// Each setting can be carried out twice without harm, so the batch is
// repeated whole.
static void postSettings(const ClientEnv& env) {
    send_RangeGateDb_load("RawData\\RadarMap_5GHz", 0);
    send_Radar_changeScale(0.38f);
    send_PPIMode_setYOffset(-1.6f);
    send_Runtime_setRotationOffset(-120.0f);
    send_Wiper_setAperture(-0.6981317f, 0.6981317f);
    send_Wiper_setBeamOffset(2.0769417f);
    send_Wiper_display(0);
    send_Wiper_setMode(2);
    send_CRing_set(0);
    send_ARing_set(1);
    send_Runtime_setDecay(0);
    send_Runtime_setRotationSpeed(10);
    env.sleepMs(1000);
    send_RangeGateDb_loadLib("A340.rglib");
    send_RangeGateDb_mean_dB(0.94f);
    send_RangeGateDb_range_dB(0.74f);
    send_Runtime_setContrast(1.7f);
    send_endSettings();
}

// True when the engine has taken every slot posted: settings still pending
// in the ring are not lost but waiting for a busy engine, and posting them
// again would only pile up work for it.
static bool ringTaken() {
    const RControlHeader* ring = RControl_header();
    return ring && __atomic_load_n(&ring->pending, __ATOMIC_ACQUIRE) == 0;
}

// False when the scene's waitLimit ran out before the engine answered.
static bool waitForSettings(const ClientEnv& env, DBankHeader* bank) {
    int polls = 0;
    for (int sinceEnd = 0; RControl_isSettingsDone() == 0; sinceEnd++) {
        if (!ClientEnv_mayWait(env, &polls)) return false;
        if (sinceEnd >= kRepostPolls && ringTaken()) {
            postSettings(env);
            sinceEnd = 0;
        }
        env.sleepMs(kWaitPollMs);
        DBank_clearWatchdog(bank);
        fprintf(env.out, "wait for Terux...\n");
        fflush(env.out);
    }
    return true;
}

int Vostrel_nextHeading(int h) {
    h -= 10;
    if (h < -180) return 170;
    if (h >= 1 && h <= 89) return kVostrelFirstHeading;
    return h;
}

// False when the echo area is full and has no record of ours: the batch
// then goes out without the aircraft.
static bool writeAircraft(DBankHeader* bank, int heading) {
    EchoRecord* rec = DBank_findOrAppendEcho(bank, kVostrelEchoId);
    if (!rec) return false;
    rec->intensity = 1.0f;
    rec->id = kVostrelEchoId;
    rec->type = 1;
    rec->side = 1;
    rec->speed = 3.0f;
    rec->length = 30.0f;
    rec->width = 15.0f;
    rec->lifetime = 10;
    rec->heading = (float)heading * kPi / 180.0f;
    DBank_setEchoName(rec, "A340");
    DBank_setEchoPolar(rec, kVostrelAzimuth, 0.0f, kVostrelRange);
    return true;
}

int Vostrel_run(const ClientEnv& env) {
    if (!RControl_openDefault()) {
        const int rc = ClientEnv_fail(env, kClientNoRControl);
        env.sleepMs(kFailPauseMs);
        return rc;
    }
    env.sleepMs(kSettlePauseMs);
    postSettings(env);
    DBankHeader* bank = DBank_openFromEnv();
    if (!bank) return ClientEnv_fail(env, kClientNoBank);
    if (!waitForSettings(env, bank)) return 0;

    const int batches = ClientEnv_batchCount(env, 0);
    int polls = 0;
    int h = kVostrelFirstHeading;
    for (int n = 0; batches <= 0 || n < batches;) {
        if (DBank_loadWord(&bank->echoesReady) != 0) {
            if (!ClientEnv_mayWait(env, &polls)) break;
            env.sleepMs(kBusyPollMs);
            continue;
        }
        if (writeAircraft(bank, h)) fprintf(env.out, "updating A340 (%d)\n", h);
        fflush(env.out);
        n += 1;
        DBank_commitEchoes(bank, n);
        DBank_clearWatchdog(bank);
        env.sleepMs(kBatchPauseMs);
        h = Vostrel_nextHeading(h);
    }
    return 0;
}
