// pe_fixture.h -- a freshly started panel engine for each test: its own
// segment key, a replay file of the test's choosing (none by default) and
// the runtime initialised at the panel's size of 800.
#pragma once
#include "pe.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>

class PeFixture : public ::testing::Test {
protected:
    void SetUp() override { startEngine(""); }
    // Starts the engine afresh; `replay` is the text of fdtest.txt ("" none).
    void startEngine(const std::string& replay) {
        pe::DBank_setKey(TestEnv_uniqueKey());
        const std::string dir = TestEnv_scratchDir();
        const std::string path = dir + "/fdtest.txt";
        if (!replay.empty()) {
            FILE* f = fopen(path.c_str(), "w");
            fputs(replay.c_str(), f);
            fclose(f);
        }
        pe::DBank_setReplayPath(path.c_str());
        pe::Runtime_reset();
        pe::Runtime_setWindowSize(800);
        pe::Runtime_init();
    }
    static pe::PanelBankEcho echo(int id, float azDeg, float range, const char* name = "T", int a1 = 0) {
        pe::PanelBankEcho e{};
        e.id = id;
        snprintf(e.name, sizeof e.name, "%s", name);
        e.azimuth = (float)(azDeg * pe::kDegToRad);
        e.range = range;
        e.attribute1 = a1;
        return e;
    }
    static int countBlobs() {
        int n = 0;
        for (int c = 0; c < pe::kPpiCells; c++) {
            pe::PpiCell* cell = pe::PPIMode_cell(c);
            for (int i = 0; i < cell->count; i++) n += cell->blobs[i].size != 0;
        }
        return n;
    }
};

// One replay line with the fields in file order.
inline std::string PeLine(int turn, int stamp, float az, float range, int id, const char* name, int kind,
                          int a1 = 0, int a2 = 0) {
    char buf[256];
    snprintf(buf, sizeof buf, "%d\t%d\t%d\t%f\t%f\t%f\t%d\t%s\t%d\t%d\t%d\t%d\n", turn, stamp, stamp, az, 0.0f,
             range, id, name, kind, a1, a2, stamp);
    return buf;
}
