// pe_incrust_test.cpp -- inlay lists and the ruler's states and read-outs.
#include "pe_fixture.h"

#include <cmath>

using namespace pe;

// Checks the return codes, text limit and fading of inlay lists, then the ruler's states, its text
// and how it follows echoes. The inlay tests work on a list of their own, shown and with a decay
// of 0.1 set before each test. The ruler tests store two echoes at known window pixels and drive
// the engine's one ruler with mouse events on button 2. Its state equals the number of ends that
// rest on an echo: 0, 1 or 2.
class PeInlays : public PeFixture {
protected:
    PanelInlayList list{};
    void SetUp() override {
        PeFixture::SetUp();
        Incrust_show(&list, 1);
        Incrust_setDecay(&list, 0.1f);
    }
};

// The return value tells how the inlay was stored: 1 appended, 2 put into a freed slot, 3 updated
// because the id was already there, 0 refused.
TEST_F(PeInlays, UpdateReuseAppendAndFull) {
    EXPECT_EQ(Incrust_addIncrust(&list, 1, 0, 10, 1, "A", 0), 1);
    EXPECT_EQ(Incrust_addIncrust(&list, 1, 0, 20, 1, "A2", 0), 3);
    EXPECT_EQ(list.count, 1);
    // Id 0 marks a slot as free, so the next new id lands here instead of growing the list.
    list.items[0].id = 0;
    EXPECT_EQ(Incrust_addIncrust(&list, 2, 0, 10, 1, "B", 0), 2);
    // Ids start at 10 to stay clear of id 2; a repeated id would update its slot and leave count
    // where it is.
    for (int id = 10; list.count < kInlays; id++) Incrust_addIncrust(&list, id, 0, 1, 1, "x", 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Incrust_addIncrust(&list, 9999, 0, 1, 1, "x", 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Incrust_addIncrust ERROR. Maximum of 512 reached!\n");
}

TEST_F(PeInlays, LongTextIsCutAndModeZeroRefuses) {
    Incrust_addIncrust(&list, 1, 0, 10, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0);
    // 15 of the 26 letters survive.
    EXPECT_STREQ(list.items[0].text, "ABCDEFGHIJKLMNO");
    Incrust_show(&list, 0);
    EXPECT_EQ(Incrust_addIncrust(&list, 2, 0, 10, 1, "B", 0), 0);
    Incrust_decay(&list);
    EXPECT_FLOAT_EQ(list.items[0].life, 0.9f) << "lives keep fading while hidden";
}

class PeRuler : public PeFixture {
protected:
    void SetUp() override {
        PeFixture::SetUp();
        DBank_updateEchoList(echo(1, 90, 50, "ALPHA"), 1);    // window pixel (600, 400)
        DBank_updateEchoList(echo(2, 180, 50, "BRAVO"), 1);   // window pixel (400, 600)
    }
    std::string readout() {
        char text[80];
        Measure_readout(PPIMode_ruler(), text, sizeof text);
        return text;
    }
};

TEST_F(PeRuler, PressOnEmptySpaceShowsTheCursorRangeAndBearing) {
    Runtime_mouseDown(400, 300, 2);   // 200 units north of the centre: 25 km
    EXPECT_EQ(PPIMode_ruler()->state, 0);
    EXPECT_EQ(readout(), "25 km, 0 deg");
    Runtime_mouseUp(400, 300, 2);
    EXPECT_EQ(PPIMode_ruler()->active, 0) << "released on nothing: removed";
}

TEST_F(PeRuler, ReleaseOnAnEchoGivesItsReadout) {
    Runtime_mouseDown(400, 300, 2);
    Runtime_mouseMove(598, 402);
    Runtime_mouseUp(600, 400, 2);
    EXPECT_EQ(PPIMode_ruler()->state, 1);
    EXPECT_EQ(readout(), "ALPHA: 50 km, 90 deg");
}

TEST_F(PeRuler, TwoEchoesGiveTheirRealDistanceAndBearing) {
    Runtime_mouseDown(600, 400, 2);
    Runtime_mouseUp(400, 600, 2);
    EXPECT_EQ(PPIMode_ruler()->state, 2);
    // From (400, 0) to (0, -400) units is 566 units; at 8 units a km that is 70.7 km, shown as 71,
    // and the direction is south-west.
    EXPECT_EQ(readout(), "ALPHA -> BRAVO: 71 km, -135 deg");
}

TEST_F(PeRuler, FollowsAReusedSlotByIdAndNotWhileAButtonIsHeld) {
    Runtime_mouseDown(600, 400, 2);
    Runtime_mouseUp(600, 400, 2);
    PanelRuler* m = PPIMode_ruler();
    ASSERT_EQ(m->state, 2);
    PanelEchoEntry* slot = DBank_getEcho(1);
    // Freeing the slot by hand lets OTHER move in, so the ruler's pointer stays valid but names
    // the wrong echo until the id is looked up again.
    slot->id = 0;
    DBank_updateEchoList(echo(7, 90, 50, "OTHER"), 2);   // takes the freed slot
    DBank_updateEchoList(echo(1, 0, 25, "ALPHA"), 2);     // echo 1 now elsewhere
    Runtime_mouseDown(10, 10, 3);
    Measure_update(m);
    EXPECT_EQ(m->echo1, slot) << "no following while a button is held";
    Runtime_mouseUp(10, 10, 3);
    Measure_update(m);
    EXPECT_EQ(m->echo1, DBank_getEcho(1));
    EXPECT_EQ(m->x1, 0);
    EXPECT_EQ(m->y1, 200);
}

TEST(PeMeasure, RoundingAndDistance) {
    // An exact half goes down here, so 2.5 gives 2 while 2.51 gives 3.
    EXPECT_EQ(Measure_round(2.5f), 2);
    EXPECT_EQ(Measure_round(2.51f), 3);
    EXPECT_EQ(Measure_round(-2.6f), -3);
    EXPECT_EQ(Measure_round(NAN), 0);
    EXPECT_EQ(Measure_distance(nullptr, nullptr), 0);
}
