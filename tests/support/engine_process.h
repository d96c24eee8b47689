// engine_process.h -- a real `terux` started for one test: its own data
// root, ring key, bank key and UDP port, a small window on the test
// display (or on an X server of its own), and the test attached to its
// ring as a client.
#pragma once
#include "rcontrol.h"
#include "x_helpers.h"

#include <string>
#include <sys/types.h>
#include <vector>

struct EngineProcess {
    std::string dir;       // TERUX_DIR, holds fout.txt
    int ringKey = 0;       // TRX_CTRL_SHMKEY
    int bankKey = 0;       // TRX_BANK_SHMKEY
    int port = 0;          // TERUX_PORT
    int size = 300;        // TERUX_WINSIZE
    bool ownDisplay = false;          // true: start() runs the engine on an X server of its own
    XServer server;                   // that server (its name is the engine's DISPLAY)
    pid_t pid = -1;
    RControlHeader* ring = nullptr;   // attached as a client once running

    // Starts the program and waits until its engine-running word is 1.
    bool start(const std::vector<std::string>& extraEnv = {}, const char* program = "terux");
    // The environment entries that point a client at this engine.
    std::vector<std::string> clientEnv() const;
    // Clears engine-running and waits for the exit code (-1: did not end).
    int stop(int timeoutMs = 10000);
    // Waits for the exit code without asking the engine to stop.
    int waitExit(int timeoutMs);
    std::string log() const;
    // Waits until the log contains `text`.
    bool waitForLog(const std::string& text, int timeoutMs = 5000) const;
    // Posts a command into the engine's ring (this process's ring pointer
    // then points at it) and waits until the engine has run it.
    bool post(const char* name, int i0 = 0, float f0 = 0, float f1 = 0, int timeoutMs = 10000);
    ~EngineProcess();
};
