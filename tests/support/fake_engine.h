// fake_engine.h -- the engine's side of the ring and the bank, played by a
// test while a scene runs in a child (scene_child.h): it consumes every
// posted command, takes every committed echo batch and video line as the
// engine does (copy, then count and ready word back to 0), and answers
// "endSettings" by setting the settings-done word.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "rcontrol.h"
#include "records.h"

struct FakeEchoBatch {
    int stamp = -1;
    std::vector<EchoRecord> records;
};

struct FakeVideoLine {
    int stamp = -1;
    float azimuth = 0;                  // videoAzimuth, rad
    std::vector<VideoSample> samples;
};

struct FakeEngine {
    RControlHeader* ring = nullptr;     // this process's ring pointer, attached as the engine
    DBankHeader*    bank = nullptr;
    std::vector<RControlSlot>  commands;   // in the order consumed
    std::vector<FakeEchoBatch> batches;
    std::vector<FakeVideoLine> lines;
    int turnsDone = 0;                  // turnDone words seen (each reset to 0)
    int endSettingsToIgnore = 0;        // "endSettings" slots consumed without an answer
    int timeUpAfterBatches = -1;        // >= 0: bankTime := timeUpValue once this many batches are taken
    float timeUpValue = 300.0f;
    bool takeEchoes = true;             // false: an engine that has stopped importing echoes
    bool takeVideo = true;              // false: one that takes no video lines
    bool takeCommands = true;           // false: one too busy to take its ring

    // Attaches the ring of ctrlKey (as the engine: it starts afresh) and the
    // bank of bankKey; sets the engine-running word to `running`.
    bool attach(int ctrlKey, int bankKey, int running = 1);
    void detach();
    // One pass: the ring, the echo area, the video area, the turn word.
    void serveOnce();
    // Serves until the child ends; its exit code, -1 when it did not end
    // within timeoutMs (it is then killed).
    int serveUntilExit(pid_t pid, int timeoutMs = 20000);
    // The commands of one name, in order.
    std::vector<RControlSlot> named(const char* name) const;
    // Every consumed command's name, blank-separated.
    std::string names() const;
    ~FakeEngine() { detach(); }
};
