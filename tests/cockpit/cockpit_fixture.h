// cockpit_fixture.h -- the cockpit panel without a window: its runtime with
// the prototype, driver2 loaded on gdiObj (engine started on a segment key
// of the test's own, no replay), and the state machine started.
#pragma once
#include "driver2.h"
#include "panelrt.h"
#include "pe.h"
#include "scope_logic.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <string>

class CockpitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pe::DBank_setKey(TestEnv_uniqueKey());
        pe::DBank_setReplayPath((TestEnv_scratchDir() + "/fdtest.txt").c_str());
        pe::Runtime_reset();
        Rt_reset();
        Driver2_reset();
        ASSERT_TRUE(Scope_createPanel());
        testing::internal::CaptureStdout();
        ASSERT_EQ(Rt_loadDrivers(), 1);
        Rt_startMachine(&g_scopeMain);
        loadOutput = testing::internal::GetCapturedStdout();
    }
    void TearDown() override { Rt_removeDrivers(); }
    bool set(const char* key, float v, const char* text = nullptr) {
        return Rt_setControl(&g_scopeMain, key, v, text);
    }
    void frame() { Rt_frame(); }
    std::string loadOutput;
};
