// fake_engine.cpp -- see fake_engine.h.
#include "fake_engine.h"

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "shm.h"
#include "test_env.h"

// Plays the engine's side of the command ring and the bank for a client under test. After attach,
// serveOnce copies out waiting commands, echo batches and video lines and clears their ready
// words, while serveUntilExit repeats that until the child ends. The records stay in this object
// for the test to inspect. A failed bank connection leaves the ring open until detach.
bool FakeEngine::attach(int ctrlKey, int bankKey, int running) {
    if (RControl_open(ctrlKey, RControlEngine) != 1) return false;
    ring = RControl_header();
    RControl_setEngineRunning(running);
    bank = DBank_connect(bankKey);
    return bank != nullptr;
}

void FakeEngine::detach() {
    if (ring && RControl_header() == ring) RControl_close();
    ring = nullptr;
    if (bank) Shm_detach(bank);
    bank = nullptr;
}

void FakeEngine::serveOnce() {
    while (takeCommands && ring && RControl_checkPending() > 0) {
        const RControlSlot slot = *RControl_peekSlot();
        commands.push_back(slot);
        if (strcmp(slot.name, "endSettings") == 0) {
            // With endSettingsToIgnore at 2, the first two go unanswered and the third sets the
            // done word.
            if (endSettingsToIgnore > 0) endSettingsToIgnore--;
            else RControl_setSettingsDone(1);
        }
        RControl_consumeSlot();
    }
    if (!bank) return;
    if (takeEchoes && DBank_loadWord(&bank->echoesReady) != 0) {
        FakeEchoBatch b;
        b.stamp = DBank_loadWord(&bank->echoStamp);
        // The count comes from shared memory, so it is held to 0..kDBankMaxEchoes before it sizes
        // the copy.
        const int n = bank->echoCount < 0 ? 0 : (bank->echoCount > kDBankMaxEchoes ? kDBankMaxEchoes : bank->echoCount);
        b.records.assign(DBank_echoArea(bank), DBank_echoArea(bank) + n);
        batches.push_back(b);
        if (timeUpAfterBatches >= 0 && (int)batches.size() >= timeUpAfterBatches) bank->bankTime = timeUpValue;
        bank->echoCount = 0;
        // Cleared last, so the records, the count and any bankTime change are finished before the
        // client sees the area free.
        DBank_storeWord(&bank->echoesReady, 0);
    }
    if (takeVideo && DBank_loadWord(&bank->videoLineReady) != 0) {
        FakeVideoLine l;
        l.stamp = DBank_loadWord(&bank->videoStamp);
        l.azimuth = bank->videoAzimuth;
        const int n = bank->videoCount < 0 ? 0 : (bank->videoCount > kDBankMaxVideo ? kDBankMaxVideo : bank->videoCount);
        l.samples.assign(DBank_videoArea(bank), DBank_videoArea(bank) + n);
        lines.push_back(l);
        bank->videoCount = 0;
        DBank_storeWord(&bank->videoLineReady, 0);
    }
    if (DBank_loadShort(&bank->turnDone) != 0) {
        turnsDone++;
        DBank_storeShort(&bank->turnDone, 0);
    }
}

int FakeEngine::serveUntilExit(pid_t pid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs * 10; waited++) {
        serveOnce();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            serveOnce();   // what the child left behind
            // Death by a signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(100);
    }
    return TestEnv_waitExit(pid, 0);
}

std::vector<RControlSlot> FakeEngine::named(const char* name) const {
    std::vector<RControlSlot> out;
    for (const RControlSlot& s : commands)
        if (strcmp(s.name, name) == 0) out.push_back(s);
    return out;
}

std::string FakeEngine::names() const {
    std::string s;
    for (const RControlSlot& c : commands) s += (s.empty() ? "" : " ") + std::string(c.name);
    return s;
}
