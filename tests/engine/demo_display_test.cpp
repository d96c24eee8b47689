// demo_display_test.cpp -- the demonstration engines' frame: the engine's
// own frame with the two branding lines at the top left, in every radar
// mode, gone with the text labels; the engine's frame alone has none.
#include "demo_display.h"

#include "engine_fixture.h"
#include "radar.h"
#include "runtime.h"
#include "terux_demo.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>

class DemoDisplayTest : public ModuleRuntimeTest {
protected:
    DemoDisplayTest() { width = height = 300; }
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped()) return;
        startWith(TeruxDemo_module());
        EngineFixture_plainPicture();
    }
    // Pixels of the top-left corner (where the two lines stand, 50 units
    // in, 100 and 130 down) lit by `display` and not by the engine's own
    // frame drawn over the same state.
    int addedPixels(DisplayHook display) {
        Runtime_display();
        glFinish();
        const std::vector<bool> bare = EngineFixture_litMask(height, 22, 38, 160, 72);
        display();
        glFinish();
        const std::vector<bool> full = EngineFixture_litMask(height, 22, 38, 160, 72);
        int added = 0;
        for (size_t i = 0; i < full.size() && i < bare.size(); i++) added += full[i] && !bare[i] ? 1 : 0;
        return added;
    }
};

TEST_F(DemoDisplayTest, BrandingInEveryModeWhileLabelsAreOn) {
    const struct { const char* name; int mode; int labels; DisplayHook display; bool shown; } cases[] = {
        {"PPI with sweep", 2, 1, Demo_display, true},
        {"PPI", 1, 1, Demo_display, true},
        {"A/R", 3, 1, Demo_display, true},
        {"B-scope", 4, 1, Demo_display, true},
        {"labels off", 2, 0, Demo_display, false},
        {"the engine's own frame", 1, 1, Runtime_display, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime_setRadarMode(c.mode);
        Radar_displayUnits(c.labels);
        const int added = addedPixels(c.display);
        EXPECT_EQ(added > 40, c.shown) << added;
    }
    Radar_displayUnits(1);
}
