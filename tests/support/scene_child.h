// scene_child.h -- a client scene run in a child process, as its program
// would run it, but with quick sleeps: each asked sleep is recorded and only
// a fraction of a millisecond is really slept, so that the test, playing
// the engine's side of the segments, gets its turn.
//
// The child works in its own folder: "console.txt" takes what the scene
// prints, "sleeps.txt" the asked sleeps in order, and the client log lands
// there too. It ends with the scene's result (low byte, so -1 gives 255).
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "client_helpers.h"

struct SceneRun {
    int (*scene)(const ClientEnv&);
    std::string dir;          // working directory: client log, console.txt, sleeps.txt
    int bankKey = 0;          // TRX_BANK_SHMKEY of the child
    int ctrlKey = 0;          // TRX_CTRL_SHMKEY of the child
    int batchLimit = 0;       // ClientEnv.batchLimit
    int waitLimit = 0;        // ClientEnv.waitLimit
    int port = kClientUdpPort;
    bool setDataRoot = false; // true: TERUX_DIR := dataRoot; false: TERUX_DIR unset
    std::string dataRoot;
};

// Forks and runs the scene; the child's pid.
pid_t SceneChild_start(const SceneRun& run);
// The child's console and its asked sleeps ("100 100 1000").
std::string SceneChild_console(const SceneRun& run);
std::string SceneChild_sleeps(const SceneRun& run);

// `item` `times` times, blank-separated.
std::string SceneChild_repeat(const char* item, int times);
// The lines of a text, without their line ends.
std::vector<std::string> SceneChild_lines(const std::string& text);
