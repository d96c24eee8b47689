// panel_fixture.h -- the control panel's main form run headless over a
// private ring: a fake clock that only counts the waits, a fake launcher
// that records what would have been started, an open-file dialog that
// answers what the test says, and the posts read back from the ring.
#pragma once
#include "plat_forms.h"
#include "rcontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct Post {
    std::string name;
    int i0, i1;
    float f0, f1, f2;
    std::string s0;
};

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every slot posted since the last call, consumed as the engine would.
    std::vector<Post> drain();
    // The names of drain().
    std::vector<std::string> drainNames();
    FormControl* control(const char* name);
    void click(const char* name) { Forms_click(control(name)); }
    void menu(const char* name);
    // The text and show count of the warning and information dialogs.
    std::string warningText();
    int warnings();
    std::string informText();
    int informs();

    int ringKey = 0;
    RControlHeader* ring = nullptr;
    std::string installDir;                 // TERUX_DIR of the test
};

// ---- The fakes (one test at a time per process)
struct FakeMachine {
    long long sleptMs = 0;                        // the waits, added up
    std::vector<std::string> launched;            // argv[0] of each start
    std::vector<long long> launchedAtMs;          // sleptMs at each start
    int nextPid = 1000;
    bool failLaunches = false;                    // spawn answers -1
    bool engineSaysRunning = true;                // a started engine sets the running word at once
    long long engineUpAtMs = -1;                  // else: the word goes to 1 once sleptMs reaches this
    std::vector<int> endedPids;                   // processes that have ended
    bool enginesObeyStop = true;                  // every process ends once the running word is 0
    std::vector<std::string> chooserAnswers;      // what the open-file dialog answers, in turn ("" cancels)
    std::vector<std::string> chooserFolders;      // the folders it was opened on
    std::vector<std::string> chooserFilters;
};
extern FakeMachine g_fake;
