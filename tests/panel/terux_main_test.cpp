// terux_main_test.cpp -- the main form's pages driven headless: what each
// control posts into the ring and what it shows, over a private ring.
#include "terux_main.h"

#include "panel_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// Single precision is enough here, since expectPosts casts the expected values to float before it
// compares them.
constexpr float kPi = 3.14159265f;

// One expected post: the command and the fields that matter for it.
struct P {
    // Checked against the name of the post at the same place in the ring, so a table row fixes the
    // order of the posts as well as their number.
    const char* name;
    // expectPosts asks isIntCommand which field to compare, so the same 45 can mean i0 for one
    // command and f0 for another.
    double a;   // f0, or i0 for integer commands
    // Leaving b out is still a claim: for a float command f1 must then be 0. For an integer
    // command b is not looked at.
    double b = 0;   // f1
};

// Decides whether a post is read through i0 or through f0 and f1. A command missing from the list
// is compared as floats, so a new command that carries its value in i0 must be added here before a
// table row can check that value.
bool isIntCommand(const std::string& name) {
    static const char* const kInt[] = {"Runtime_setRotationSpeed", "Runtime_setHTrackDuration", "Radial_setNbLines",
                                       "CGrid_setNbRings", "Runtime_setAccuracy", "Runtime_setRadarMode",
                                       "Wiper_setMode", "Wiper_setrSign", "Runtime_setDecay", "Grid_setMode",
                                       "Radial_setMode", "Radar_displayUnits", "Runtime_showIncrust",
                                       "Wiper_display", "CRing_set", "ARing_set", "Runtime_showHTrack",
                                       "Runtime_setEchoDrawMode", "Radar_setCoordType", "Radar_setLatLonConverter",
                                       "DBank_showXEchos", "Radar_colorize", "Runtime_smoothLines",
                                       "Runtime_showInfos", "CoastDb_display", "DtedDb_display", "DtedDb_process"};
    // The comparison is by content, because name is a std::string; comparing two char pointers
    // would test addresses instead.
    for (const char* n : kInt)
        if (name == n) return true;
    return false;
}

// Compares a drained ring with the expected posts one by one, in order. Callers drain first, so
// whatever an earlier step left in the ring counts as a surplus post and fails the size check.
void expectPosts(const std::vector<Post>& got, const std::vector<P>& want) {
    // The sizes must match before the loop may index got. In a helper, ASSERT leaves only the
    // helper: the calling test runs on, with the failure recorded.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE("post " + std::to_string(i) + " " + want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        if (isIntCommand(want[i].name)) {
            // The cast loses nothing for the values used here: -1 stays -1, and INT_MAX is exact
            // in a double.
            EXPECT_EQ(got[i].i0, (int)want[i].a);
        } else {
            // EXPECT_FLOAT_EQ allows a few units in the last place, so a value such as 0.9905,
            // computed in another order by the form, still matches.
            EXPECT_FLOAT_EQ(got[i].f0, (float)want[i].a);
            EXPECT_FLOAT_EQ(got[i].f1, (float)want[i].b);
        }
    }
}

// ---- Controls page

struct BarCase {
    const char* label;
    const char* bar;
    int position;
    // The full, ordered content of the ring after the move. An empty list demands that nothing was
    // posted.
    std::vector<P> posts;
    // The control whose text is read after the move. It need not belong to the bar: a bar without
    // a readout of its own names some other label here, which must then keep its text.
    const char* shownIn;
    const char* shown;
};

// Rows with two posts belong to the four bars that write into an edit: the bar posts, then the new
// text raises the edit's own event, which posts the value as written. Scale shows the difference:
// position -1 gives 1 - 0.95 / 100 = 0.9905, the edit receives "0.99", and 0.99 is posted second.
// The aperture bar runs backwards: the half angle is 180 less the position, so 180 gives 0 and 90
// gives plus and minus a quarter turn.
const BarCase kControlsBars[] = {
    {"rotation offset posts from the bar and again from its edit", "TB_Rotation", 45,
     {{"Runtime_setRotationOffset", 45}, {"Runtime_setRotationOffset", 45}}, "tf_TBRotation", "45"},
    {"scale below centre, then the two-decimal factor of the edit", "TB_Scale", -1,
     {{"Radar_changeScale", 0.9905}, {"Radar_changeScale", 0.99}}, "tf_TBScale", "0.99"},
    {"scale at its low end", "TB_Scale", -100, {{"Radar_changeScale", 0.05}, {"Radar_changeScale", 0.05}},
     "tf_TBScale", "0.05"},
    {"scale at its high end", "TB_Scale", 100, {{"Radar_changeScale", 3.0}, {"Radar_changeScale", 3.0}},
     "tf_TBScale", "3.00"},
    {"speed in revolutions per minute", "TB_Speed", 20, {{"Runtime_setRotationSpeed", 20}}, "tf_TBSpeed", "20"},
    {"aperture at 180 closes the sector", "TB_Aperture", 180,
     {{"Wiper_setAperture", 0, 0}, {"Wiper_setAperture", 0, 0}}, "tf_TBAperture", "0.0"},
    {"aperture at 90", "TB_Aperture", 90,
     {{"Wiper_setAperture", -kPi / 2, kPi / 2}, {"Wiper_setAperture", -kPi / 2, kPi / 2}}, "tf_TBAperture", "90.0"},
    {"beam offset in radians", "TB_BeamOffset", -90,
     {{"Wiper_setBeamOffset", -kPi / 2}, {"Wiper_setBeamOffset", -kPi / 2}}, "tf_TBBeamOffset", "-90"},
    {"decay factor shows the value posted", "TB_Decay", 3, {{"Radar_setDecay", 1.5}}, "tf_TBDecay", "1.5"},
    {"noise is ten times the position", "TB_Noise", 50, {{"Runtime_setNoise", 500}}, "tf_TBNoise", "50"},
    {"echo brightness", "TB_Contrast", 15, {{"Runtime_setContrast", 1.5}}, "tf_TBContrast", "1.5"},
    {"grid brightness", "TB_GridContrast", 30, {{"Runtime_setGridContrast", 3.0}}, "tf_TBGridContrast", "3.0"},
    {"history track duration", "tb_htrack_time", 1000, {{"Runtime_setHTrackDuration", 1000}}, "tf_tb_htrack_time",
     "1000"},
    {"radial density", "TB_RadialDensity", 2, {{"Radial_setNbLines", 2}}, "tf_TB_RadialDensity", "2"},
    {"grid density", "TB_GridDensity", 50, {{"CGrid_setNbRings", 50}}, "tf_TB_GridDensity", "50"},
    {"accuracy", "TB_Accuracy", 5, {{"Runtime_setAccuracy", 5}}, "tf_Accuracy", "5"},
    {"dB mean at its low end", "TB_dB_mean", -100, {{"RangeGateDb_mean_dB", 0.0}}, "tf_dB_mean", "0.00"},
    {"dB mean at its high end", "TB_dB_mean", 100, {{"RangeGateDb_mean_dB", 1.0}}, "tf_dB_mean", "1.00"},
    {"dB range", "TB_dB_range", 50, {{"RangeGateDb_range_dB", 0.75}}, "tf_dB_range", "0.75"},
    {"a position past the end is clamped", "TB_Speed", 500, {{"Runtime_setRotationSpeed", 60}}, "tf_TBSpeed", "60"},
    {"the design position posts nothing", "TB_Decay", 20, {}, "tf_TBDecay", "---"},
};

// Adds nothing to PanelFixture. The type of its own gives the page a suite name, so its tests can
// be run alone with a filter.
class ControlsPage : public PanelFixture {};

TEST_F(ControlsPage, BarsPostAndShow) {
    for (const BarCase& c : kControlsBars) {
        SCOPED_TRACE(c.label);
        // A new form for each row puts the bars back to their design positions. The last row
        // depends on it: decay 20 is silent only on a fresh form, while after the earlier row that
        // left the bar at 3 it would be a move and post.
        MainForm_create(installDir);
        // The handlers run inside this call, so the ring can be drained at once without waiting.
        Forms_setPosition(control(c.bar), c.position);
        expectPosts(drain(), c.posts);
        EXPECT_EQ(control(c.shownIn)->text, c.shown);
    }
}

// The end of the backward scale that the table leaves out: position 0 gives a half angle of 180 -
// 0 = 180 degrees, posted as -pi to pi.
TEST_F(ControlsPage, ApertureAtZeroIsTheFullCircle) {
    // A bar raises its event only when its position changes, so it is first moved to 10. The 0
    // that follows is then a real move, wherever the bar stood before.
    Forms_setPosition(control("TB_Aperture"), 10);
    drain();
    Forms_setPosition(control("TB_Aperture"), 0);
    expectPosts(drain(), {{"Wiper_setAperture", -kPi, kPi}, {"Wiper_setAperture", -kPi, kPi}});
    EXPECT_EQ(control("tf_TBAperture")->text, "180.0");
}

struct RadioCase {
    const char* group;
    // Counted from 0. The value posted is a code of the command and often differs from the index.
    int item;
    std::vector<P> posts;
};

// The codes follow no common rule. In the rows listed, RGradar posts the index plus one and then
// rebuilds the terrain; Grid counts down, so item 1 gives 1 and item 2 gives 0; Incrust gives 0
// for item 1 and 2 for item 2. Turning noise on posts 200, ten times the position at which its bar
// stands on a new form.
const RadioCase kControlsRadios[] = {
    {"RGradar", 0, {{"Runtime_setRadarMode", 1}, {"DtedDb_rebuildAll", 0}}},
    {"RGradar", 2, {{"Runtime_setRadarMode", 3}, {"DtedDb_rebuildAll", 0}}},
    {"RGradar", 3, {{"Runtime_setRadarMode", 4}, {"DtedDb_rebuildAll", 0}}},
    {"Scan", 1, {{"Wiper_setMode", 2}}},
    {"Rotation", 1, {{"Wiper_setrSign", -1}}},
    {"Decay", 1, {{"Runtime_setDecay", 0}}},
    {"Grid", 1, {{"Grid_setMode", 1}}},
    {"Grid", 2, {{"Grid_setMode", 0}}},
    {"Radial", 1, {{"Radial_setMode", 1}}},
    {"Radial", 2, {{"Radial_setMode", 0}}},
    {"Labels", 1, {{"Radar_displayUnits", 0}}},
    {"Incrust", 1, {{"Runtime_showIncrust", 0}}},
    {"Incrust", 2, {{"Runtime_showIncrust", 2}}},
    {"RGwiper", 1, {{"Wiper_display", 0}}},
    {"CRing", 1, {{"CRing_set", 0}}},
    {"ARing", 1, {{"ARing_set", 0}}},
    {"htrack", 0, {{"Runtime_showHTrack", 1}}},
    {"noise", 0, {{"Runtime_setNoise", 200}}},
    {"Scan", 0, {}},   // the design item again: no click
};

TEST_F(ControlsPage, RadioGroupsPostTheirMode) {
    for (const RadioCase& c : kControlsRadios) {
        SCOPED_TRACE(std::string(c.group) + " item " + std::to_string(c.item));
        // Needed for the final Scan row: item 0 is silent only because the new form already has it
        // selected. On a form kept from the earlier Scan row it would be a change.
        MainForm_create(installDir);
        // For a radio group a selection made by code raises the event just as an operator's click
        // does; a combo box behaves differently.
        Forms_setItemIndex(control(c.group), c.item);
        expectPosts(drain(), c.posts);
    }
}

// The first item of these groups cannot be tested from a fresh form, where it is already selected
// and raises nothing. Each group is therefore moved away and back, and both steps are checked:
// Grid gives 0 and then 2, Incrust 0 and then 1.
TEST_F(ControlsPage, GroupsGoBackToTheirFirstItem) {
    Forms_setItemIndex(control("Grid"), 2);
    Forms_setItemIndex(control("Grid"), 0);
    Forms_setItemIndex(control("Incrust"), 1);
    Forms_setItemIndex(control("Incrust"), 0);
    expectPosts(drain(), {{"Grid_setMode", 0}, {"Grid_setMode", 2}, {"Runtime_showIncrust", 0},
                          {"Runtime_showIncrust", 1}});
}

// Item 0 switches noise on and item 1 off. The bar at 7 posts 7 x 10 = 70 straight away, switching
// on posts the same 70 again from the bar's present position, and switching off posts a clear
// command instead of a noise level of 0.
TEST_F(ControlsPage, NoiseBarPostsEvenWhileNoiseIsOff) {
    Forms_setPosition(control("TB_Noise"), 7);
    Forms_setItemIndex(control("noise"), 0);
    Forms_setItemIndex(control("noise"), 1);
    expectPosts(drain(), {{"Runtime_setNoise", 70}, {"Runtime_setNoise", 70}, {"Runtime_clearNoise", 0}});
}

// Typing posts at every change of the text, but only a complete number.
struct TypingCase {
    const char* label;
    const char* edit;
    // Set one after the other on the same form, each standing for the whole text after a
    // keystroke. A text equal to the one before it would raise no event.
    std::vector<const char*> texts;
    // Shorter than texts wherever a text is not a usable number, so a row also shows which
    // keystrokes are passed over.
    std::vector<P> posts;
};

// The text as a whole must be a finite number, blanks at the ends aside. "-1e" is refused and
// "-1e1" posts -10; "1e39" fits a double but not a float, and is refused like "1e999". Scale also
// refuses 0 and below, so of its four texts only "0.5" posts. Angles are typed in degrees and
// posted in radians: an aperture of 9 becomes 9 x pi / 180 = pi / 20 to either side.
const TypingCase kTyping[] = {
    {"each keystroke of a number posts", "tf_TBRotation", {"4", "45"},
     {{"Runtime_setRotationOffset", 4}, {"Runtime_setRotationOffset", 45}}},
    {"a sign alone or a dangling exponent posts nothing", "tf_TBRotation", {"-", "-1", "-1e", "-1e1"},
     {{"Runtime_setRotationOffset", -1}, {"Runtime_setRotationOffset", -10}}},
    {"a deleted text posts nothing", "tf_TBRotation", {"3", ""}, {{"Runtime_setRotationOffset", 3}}},
    {"letters, infinities and overflow post nothing", "tf_TBRotation", {"abc", "inf", "nan", "1e999", "1e39", "12x"}, {}},
    {"scale only above 0", "tf_TBScale", {"0", "0.", "0.5", "-2"}, {{"Radar_changeScale", 0.5}}},
    {"aperture in degrees", "tf_TBAperture", {"9", "90"},
     {{"Wiper_setAperture", -kPi / 20, kPi / 20}, {"Wiper_setAperture", -kPi / 2, kPi / 2}}},
    {"beam offset in degrees", "tf_TBBeamOffset", {"18", " 180 "},
     {{"Wiper_setBeamOffset", kPi / 10}, {"Wiper_setBeamOffset", kPi}}},
};

TEST_F(ControlsPage, TypingInTheEdits) {
    for (const TypingCase& c : kTyping) {
        SCOPED_TRACE(c.label);
        // Also restores the design text of the edit, so the first text of a row is compared with a
        // known state and not with the last text of the row before.
        MainForm_create(installDir);
        for (const char* t : c.texts) Forms_setText(control(c.edit), t);
        expectPosts(drain(), c.posts);
        // The link runs one way, from bar to edit. If the edit moved its bar as well, the bar
        // would raise its own event and post on top of the typed value.
        EXPECT_EQ(control("TB_Rotation")->position, 0) << "typing never moves a bar";
    }
}

// The window is the beam offset minus and plus the aperture's half angle. With 180.0 and 10 it
// runs from 10 - 180 = -170 to 10 + 180 = 190, so it is not wrapped back into -180 to 180.
TEST_F(ControlsPage, BeamOffsetWritesTheGateAngleWindow) {
    Forms_setText(control("tf_TBAperture"), "180.0");
    Forms_setPosition(control("TB_BeamOffset"), 10);
    EXPECT_EQ(control("tf_gr_min_agl")->text, "-170");
    EXPECT_EQ(control("tf_gr_max_agl")->text, "190");
    // The aperture is typed first, so that it is in place when the change of offset computes the
    // window again: 0 - 0.1 and 0 + 0.1.
    Forms_setText(control("tf_TBAperture"), "0.1");
    Forms_setText(control("tf_TBBeamOffset"), "0");
    EXPECT_EQ(control("tf_gr_min_agl")->text, "-0.1");
    EXPECT_EQ(control("tf_gr_max_agl")->text, "0.1");
    drain();
    // The aperture bar does not touch the window.
    Forms_setPosition(control("TB_Aperture"), 100);
    // At 100 the bar writes 80.0 into the aperture edit, whose handler runs too, yet the window
    // keeps 0.1. It follows the aperture only when the beam offset next changes.
    EXPECT_EQ(control("tf_gr_max_agl")->text, "0.1");
}

// Counts the posts of one click. With the bar already at 0 only the button itself posts. From 30
// there are three: one by the button, one by the bar going back to 0 and one by the edit, whose
// text changes from "30" to "0".
TEST_F(ControlsPage, ResetOfTheRotationOffset) {
    click("bt_rotOff");
    expectPosts(drain(), {{"Runtime_setRotationOffset", 0}});
    Forms_setPosition(control("TB_Rotation"), 30);
    // Drops the two posts of the move to 30, so that only those of the second click are counted.
    drain();
    click("bt_rotOff");
    expectPosts(drain(), {{"Runtime_setRotationOffset", 0}, {"Runtime_setRotationOffset", 0},
                          {"Runtime_setRotationOffset", 0}});
    EXPECT_EQ(control("TB_Rotation")->position, 0);
}

// The rebuild belongs to letting go of the mouse, not to the movement: the bar table shows that
// moving these two bars posts no DtedDb_rebuildAll. Three releases give two rebuilds, because the
// speed bar has none.
TEST_F(ControlsPage, ReleasingRotationOrScaleRebuildsTheTerrain) {
    Forms_mouseUp(control("TB_Rotation"));
    Forms_mouseUp(control("TB_Scale"));
    Forms_mouseUp(control("TB_Speed"));
    EXPECT_EQ(drainNames(), (std::vector<std::string>{"DtedDb_rebuildAll", "DtedDb_rebuildAll"}));
}

// Creating the form sets up its controls without running their handlers, so the readouts show
// design text and not the state of the bars. Decay reads "---" although its bar stands at 20, and
// scale reads "0", a value its edit would refuse if it were typed.
TEST_F(ControlsPage, NothingIsPostedAtStart) {
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(control("tf_TBDecay")->text, "---");
    EXPECT_EQ(control("tf_TBScale")->text, "0");
    EXPECT_EQ(MainForm_form()->activePage, 3) << "the Demos page is shown first";
}

// ---- Modes page

class ModesPage : public PanelFixture {};

// The factors can be read off the rows: echo magnification and the centre offsets are a tenth of
// the position, and A/R power is a fiftieth. Window position, window size, range and accuracy have
// no readout here, so their rows check that a label of the page keeps its design text, "1" or
// "100km".
const BarCase kModesBars[] = {
    {"echo magnification", "sb_echomag", 100, {{"Radar_setEchoMag", 10.0}}, "lb_echomag_val", "10.0"},
    {"A/R window position left", "arwinpos", -30, {{"ARMode_setWinPos", -1.0}}, "lb_echomag_val", "1"},
    {"A/R window position right", "arwinpos", 30, {{"ARMode_setWinPos", 1.0}}, "lb_echomag_val", "1"},
    {"A/R window size", "arwinsize", 64, {{"ARMode_setWinSize", 64}}, "lb_echomag_val", "1"},
    {"A/R power", "TB_power", 50, {{"ARMode_setPower", 1.0}}, "tf_power", "1.0"},
    {"centre dX", "TBOffsetX", -100, {{"PPIMode_setXOffset", -10.0}}, "tf_centerDx", "-10.00"},
    {"centre dY", "TBOffsetY", 15, {{"PPIMode_setYOffset", 1.5}}, "tf_centerDy", "1.50"},
    {"radar range in km", "st_radarRange", 300, {{"Radar_updateRange", 300}}, "lb_100km", "100km"},
    {"line-of-sight accuracy", "tb_LOSacc", 50, {{"DtedDb_setLosAccuracy", 50}}, "lb_100km", "100km"},
};

TEST_F(ModesPage, BarsPostAndShow) {
    for (const BarCase& c : kModesBars) {
        SCOPED_TRACE(c.label);
        MainForm_create(installDir);
        Forms_setPosition(control(c.bar), c.position);
        expectPosts(drain(), c.posts);
        EXPECT_EQ(control(c.shownIn)->text, c.shown);
    }
}

// Going to 26 first makes 25 a change even if the bar already stands there. The posted value is
// not rounded: 26 / 50 = 0.52 and 25 / 50 = 0.5. Both read 0.5 with one decimal, so only the posts
// tell the two positions apart.
TEST_F(ModesPage, PowerAtItsMiddle) {
    Forms_setPosition(control("TB_power"), 26);
    Forms_setPosition(control("TB_power"), 25);
    expectPosts(drain(), {{"ARMode_setPower", 0.52}, {"ARMode_setPower", 0.5}});
    EXPECT_EQ(control("tf_power")->text, "0.5");
}

// BaseColor sends three values but a row has room for two, so the third is not checked here. The
// groups that change how the terrain looks post a rebuild after their own command; EchoDraw posts
// its command alone.
const RadioCase kModesRadios[] = {
    {"BaseColor", 1, {{"Runtime_setBaseColor", 0.9921875, 0.7421875}, {"DtedDb_rebuildAll", 0}}},
    {"EchoDraw", 1, {{"Runtime_setEchoDrawMode", 3}}},
    {"EchoDraw", 2, {{"Runtime_setEchoDrawMode", 1}}},
    {"Terrain", 0, {{"DBank_showXEchos", 1}, {"DtedDb_rebuildAll", 0}}},
    {"Terrain", 2, {{"DBank_showXEchos", 0}, {"DtedDb_rebuildAll", 0}}},
    {"Colorize", 1, {{"Radar_colorize", 1}, {"DtedDb_rebuildAll", 0}}},
};

TEST_F(ModesPage, RadioGroupsPostTheirMode) {
    for (const RadioCase& c : kModesRadios) {
        SCOPED_TRACE(std::string(c.group) + " item " + std::to_string(c.item));
        MainForm_create(installDir);
        Forms_setItemIndex(control(c.group), c.item);
        expectPosts(drain(), c.posts);
    }
    // Item 0 is the selection of a new form, so it has to be left before it can be chosen. The
    // posts of leaving are drained away.
    Forms_setItemIndex(control("BaseColor"), 1);
    drain();
    Forms_setItemIndex(control("BaseColor"), 0);
    // Kept as raw posts, because P has no field for the third colour value in f2.
    const std::vector<Post> green = drain();
    // Two posts, the colour and then the rebuild, as in the table. Stopping here on another count
    // keeps green[0] from being read in an empty vector.
    ASSERT_EQ(green.size(), 2u);
    EXPECT_FLOAT_EQ(green[0].f0, 0.29f);
    EXPECT_FLOAT_EQ(green[0].f1, 0.59f);
    EXPECT_FLOAT_EQ(green[0].f2, 0.35f);
}

TEST_F(ModesPage, CombosPostOnlyOnTheOperatorsChoice) {
    Forms_setItemIndex(control("cb_coords"), 1);   // by code: silent
    EXPECT_TRUE(drain().empty());
    // The silent change above left the combo on item 1, and choosing 1 again would be no change. A
    // new form makes the next choice count.
    MainForm_create(installDir);
    Forms_chooseItem(control("cb_coords"), 1);
    Forms_chooseItem(control("cb_coords"), 0);
    Forms_chooseItem(control("cb_llxyConv"), 1);
    Forms_chooseItem(control("cb_radPosType"), 1);   // read by "Enter" only
    // Item 1 is posted as coordinate type 2, not as its index, while the converter is posted as
    // the index itself. The last choice adds nothing to the list.
    expectPosts(drain(), {{"Radar_setCoordType", 2}, {"Radar_setCoordType", 0}, {"Radar_setLatLonConverter", 1}});
}

// One click sends up to three posts in a fixed order: pacing, frequency, rotation speed. Each
// value is judged by itself, so an unusable field drops its own post and leaves the others in
// place.
TEST_F(ModesPage, UpdatePostsPacingFrequencyAndSpeed) {
    click("bt_rt_update");
    expectPosts(drain(), {{"Runtime_setRealTime", 0}, {"Runtime_setFrequency", 30}, {"Runtime_setRotationSpeed", 10}});
    // The choice itself posts nothing, as the list after the next click shows. It only greys out
    // the frequency field and its label.
    Forms_chooseItem(control("cb_rtmode"), 1);
    EXPECT_FALSE(control("tf_freq")->enabled);
    EXPECT_FALSE(control("lb_freq1")->enabled);
    Forms_setText(control("tf_freq"), "");
    // Too large for 32 bits, so it is posted as INT_MAX and not dropped. The frequency left empty
    // above does no harm, since asynchronous pacing does not send one.
    Forms_setText(control("tf_rev_speed"), "99999999999");
    click("bt_rt_update");
    expectPosts(drain(), {{"Runtime_setAsynchronous", 0}, {"Runtime_setRotationSpeed", INT_MAX}});
    Forms_chooseItem(control("cb_rtmode"), 0);
    EXPECT_TRUE(control("tf_freq")->enabled);
    Forms_setText(control("tf_freq"), "0");
    // Neither field is usable now: 0 is no frequency and 6.5 is no whole number of revolutions.
    // The pacing command still goes out, alone.
    Forms_setText(control("tf_rev_speed"), "6.5");
    click("bt_rt_update");
    expectPosts(drain(), {{"Runtime_setRealTime", 0}});
    click("bt_rt_reset");
    EXPECT_EQ(drainNames(), std::vector<std::string>{"Runtime_reset"});
}

// Unlike the reset of the rotation offset, this button sends zeros and leaves the controls alone.
// The bar stays at 40 with 40 / 10 = 4.00 beside it, while the last offset posted is 0.
TEST_F(ModesPage, WindowOffsetResetLeavesTheBars) {
    Forms_setPosition(control("TBOffsetX"), 40);
    drain();
    click("WinOffsetReset");
    expectPosts(drain(), {{"PPIMode_setXOffset", 0}, {"PPIMode_setYOffset", 0}});
    EXPECT_EQ(control("TBOffsetX")->position, 40);
    EXPECT_EQ(control("tf_centerDx")->text, "4.00");
}

// Here the position of a bar is a deflection that is sent again at each tick, not a value sent
// once. Leaving the centre starts the timer, and the timer stops when both bars are back at 0.
TEST_F(ModesPage, RadarOffsetIsAJoystick) {
    FormTimer* timer = MainForm_offsetTimer();
    Forms_setPosition(control("tb_posOffX"), 20);
    EXPECT_TRUE(timer->enabled);
    EXPECT_TRUE(drain().empty()) << "moving the bar posts nothing itself";
    // The tick is called by hand, which keeps the test free of an event loop and of waiting. A
    // tick posts both axes, also the one at rest, so two ticks give four posts.
    timer->onTimer();
    timer->onTimer();
    expectPosts(drain(), {{"Radar_setXOffset", 20}, {"Radar_setYOffset", 0}, {"Radar_setXOffset", 20},
                          {"Radar_setYOffset", 0}});
    // Y out and back: X is still off centre, so the radar keeps moving.
    Forms_setPosition(control("tb_posOffY"), 5);
    Forms_setPosition(control("tb_posOffY"), 0);
    EXPECT_TRUE(timer->enabled);
    // The reset centres the bar, which stops the timer, and asks for one terrain rebuild. As
    // nothing was drained since the ticks, the single name below also proves that moving the Y bar
    // posted nothing.
    click("bt_offsetReset");
    EXPECT_FALSE(timer->enabled);
    EXPECT_EQ(control("tb_posOffX")->position, 0);
    EXPECT_EQ(drainNames(), std::vector<std::string>{"DtedDb_rebuildAll"});
}

// The combo and the two fields are only read when the button is pressed, so one press gives one
// post. The type goes into i0 with the codes of the coordinate combo: item 1 is 2 and item 0 is 0.
TEST_F(ModesPage, EnterPostsTheRadarPosition) {
    Forms_chooseItem(control("cb_radPosType"), 1);
    Forms_setText(control("tf_radPosX"), "43.1");
    Forms_setText(control("tf_radPosY"), "5.9");
    click("bt_radPosEnter");
    std::vector<Post> posts = drain();
    // Stops the test before posts[0] is read if the press posted nothing.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "Radar_setCoordinates");
    EXPECT_EQ(posts[0].i0, 2);
    EXPECT_FLOAT_EQ(posts[0].f0, 43.1f);
    EXPECT_FLOAT_EQ(posts[0].f1, 5.9f);
    EXPECT_EQ(posts[0].f2, 0.0f);
    Forms_chooseItem(control("cb_radPosType"), 0);
    // The X field still holds 43.1, so this shows that one empty field is enough to hold back the
    // position. It is not sent with a 0 in its place.
    Forms_setText(control("tf_radPosY"), "");
    click("bt_radPosEnter");
    EXPECT_TRUE(drain().empty()) << "an empty field is no position";
    Forms_setText(control("tf_radPosY"), "-120");
    click("bt_radPosEnter");
    posts = drain();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].i0, 0);
    EXPECT_FLOAT_EQ(posts[0].f1, -120.0f);
}

// A check box posts its new state: the first click ticks it and posts 1, the second clears it and
// posts 0.
TEST_F(ModesPage, CheckBoxes) {
    click("cb_smooth");
    click("cb_smooth");
    click("cb_showInfos");
    expectPosts(drain(), {{"Runtime_smoothLines", 1}, {"Runtime_smoothLines", 0}, {"Runtime_showInfos", 1}});
}

// ---- Layers page

class LayersPage : public PanelFixture {};

struct LoadCase {
    const char* button;
    const char* path;
    const char* command;   // null: nothing posted
    // Goes into i0. For range gates it is chosen from the ending of the path: .dot is 1, .sdw is
    // 2, .rglib is 3 and other endings are 0. The other loaders have 0 here.
    int type;
    const char* field;
    const char* folder;    // the dialog's folder under the install directory
    // Null where the filter is not compared, because an earlier row already covers that button.
    const char* filter;
};

// The last three rows fix how the ending is read. Case matters, so OUT.DOT is type 0; a .dot in a
// folder name does not count; and neither does one in the middle of the file name, as in
// out.dot.txt.
const LoadCase kLoads[] = {
    {"bt_shoreOpen", "/d/taiwan.cst", "CoastDb_load", 0, "tf_shoreFile", "/Data/Coast", "Coast Files|*.cst"},
    {"bt_arcinfOpen", "/d/airport.geo", "ArcInfDb_load", 0, "tf_arcinfFile", "/Data/ArcInfo", "ArcInfo Files|*.geo"},
    {"bt_dtedLoad", "/d/v.elev", "DtedDb_load", 0, "tf_dtedFile", "/Data/Elev", "Elevation Files|*.elev"},
    {"bt_navLoad", "/d/n.nav", "NavChartDb_load", 0, "tf_navFile", "/Data/NavChart", "NavChart Files|*.nav"},
    {"bt_grLoad", "/d/map.txt", "RangeGateDb_load", 0, "tf_grFile", "", "RangeGates Files|*.txt;*.dot;*.sdw;*"},
    {"bt_grLoad", "/d/out.dot", "RangeGateDb_load", 1, "tf_grFile", "", nullptr},
    {"bt_grLoad", "/d/out.sdw", "RangeGateDb_load", 2, "tf_grFile", "", nullptr},
    {"bt_grLoad", "/d/lib.rglib", "RangeGateDb_load", 3, "tf_grFile", "", nullptr},
    {"bt_grLoad", "/d/OUT.DOT", "RangeGateDb_load", 0, "tf_grFile", "", nullptr},
    {"bt_grLoad", "/d/x.dot/map.txt", "RangeGateDb_load", 0, "tf_grFile", "", nullptr},
    {"bt_grLoad", "/d/out.dot.txt", "RangeGateDb_load", 0, "tf_grFile", "", nullptr},
};

TEST_F(LayersPage, LoadButtonsPostThePathChosen) {
    for (const LoadCase& c : kLoads) {
        SCOPED_TRACE(std::string(c.button) + " " + c.path);
        MainForm_create(installDir);
        // The answer is set before the click, because the handler asks the file dialog while it
        // runs.
        g_fake.chooserAnswers = {c.path};
        // The record is global and outlives the form. Without clearing it the count of 1 below
        // would fail from the second row on.
        g_fake.chooserFolders.clear();
        g_fake.chooserFilters.clear();
        click(c.button);
        const std::vector<Post> posts = drain();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].name, c.command);
        EXPECT_EQ(posts[0].s0, c.path);
        EXPECT_EQ(posts[0].i0, c.type);
        EXPECT_EQ(control(c.field)->text, c.path);
        // Shows that the dialog was opened once, and guards the index 0 of the next line.
        ASSERT_EQ(g_fake.chooserFolders.size(), 1u);
        EXPECT_EQ(g_fake.chooserFolders[0], installDir + c.folder);
        if (c.filter) {
            EXPECT_EQ(g_fake.chooserFilters[0], c.filter);
        }
    }
}

// An empty answer stands for a cancelled dialog and is passed over without a message. A path may
// have 99 characters: longPath has 1 + 99 + 5 = 105 and brings a warning in place of a post, while
// fits has 1 + 93 + 5 = 99 and is posted whole.
TEST_F(LayersPage, CancelAndOverlongPathsPostNothing) {
    g_fake.chooserAnswers = {""};
    click("bt_dtedLoad");
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(control("tf_dtedFile")->text, "");
    const std::string longPath = "/" + std::string(99, 'a') + ".elev";
    g_fake.chooserAnswers = {longPath};
    click("bt_dtedLoad");
    EXPECT_TRUE(drain().empty());
    // The count covers the whole test up to here, so it also shows that the cancel raised no
    // warning.
    EXPECT_EQ(warnings(), 1);
    EXPECT_NE(warningText().find("99 characters"), std::string::npos);
    const std::string fits = "/" + std::string(93, 'b') + ".elev";   // exactly 99
    g_fake.chooserAnswers = {fits};
    click("bt_dtedLoad");
    // at() throws on an empty vector, so a missing post fails the test instead of reading past the
    // end.
    EXPECT_EQ(drain().at(0).s0, fits);
}

// Two fields are filled so that a button clearing more than its own would be noticed. Filling them
// posts nothing: the first drain holds only the command of the click.
TEST_F(LayersPage, CleanButtonsEmptyOnlyTheirField) {
    Forms_setText(control("tf_navFile"), "/d/n.nav");
    Forms_setText(control("tf_dtedFile"), "/d/v.elev");
    click("bt_navClean");
    EXPECT_EQ(drainNames(), std::vector<std::string>{"NavChartDb_freeMem"});
    EXPECT_EQ(control("tf_navFile")->text, "");
    EXPECT_EQ(control("tf_dtedFile")->text, "/d/v.elev");
    for (const char* b : {"bt_shoreClean", "bt_arcinfClean", "bt_dtedClean", "bt_grClean"}) click(b);
    EXPECT_EQ(drainNames(), (std::vector<std::string>{"CoastDb_freeMem", "ArcInfDb_freeMem", "DtedDb_freeMem",
                                                      "RangeGateDb_freeMem"}));
}

// The boxes start out ticked, so a first click posts 0. The terrain box is clicked a second time
// to show that it goes back to 1.
TEST_F(LayersPage, DisplaySwitchesAndAccuracy) {
    for (const char* b : {"cb_shoreDisplay", "cb_arcinfDisplay", "cb_dtedDisplay", "cb_dtedProcess",
                          "cb_navDisplay", "cb_grDisplay"})
        click(b);
    click("cb_dtedDisplay");
    Forms_setPosition(control("tb_shoreAcc"), 25);
    expectPosts(drain(), {{"CoastDb_display", 0}, {"ArcInfDb_display", 0}, {"DtedDb_display", 0},
                          {"DtedDb_process", 0}, {"NavChartDb_display", 0}, {"RangeGateDb_display", 0},
                          {"DtedDb_display", 1}, {"CoastDb_setAccuracy", 25}});
}

TEST_F(LayersPage, UnsupportedGroupsStayDisabled) {
    // With an answer ready, a dialog opened by mistake would be recorded in chooserFolders and its
    // path could reach the field.
    g_fake.chooserAnswers = {"/d/x.svg"};
    click("bt_svgLoad");
    click("bt_opfClean");
    EXPECT_TRUE(g_fake.chooserFolders.empty());
    EXPECT_EQ(control("tf_svgFile")->text, "Not supported yet");
    EXPECT_EQ(control("tf_opfFile")->text, "Not supported yet");
}

struct GateCase {
    const char* label;
    // Text as typed into the distance fields. The expected integers below are what the post must
    // carry in i0 and i1.
    const char* minDist;
    const char* maxDist;
    int expectMin, expectMax;
};

// These fields read more freely than the edits of the Controls page: "15km" counts as 15 where
// "12x" is refused there, and text without a number counts as 0 instead of holding the post back.
// The limits are not put in order either, since the 32-bit row posts a minimum above its maximum.
const GateCase kGates[] = {
    {"design values", "0", "1000", 0, 1000},
    {"the integer part, toward zero", "12.9", "-3.7", 12, -3},
    {"no number reads 0", "abc", "", 0, 0},
    {"clamped to 32 bits", "1e12", "-1e12", INT_MAX, INT_MIN},
    {"a leading number counts", "15km", " 7", 15, 7},
};

// A window is posted as two angles in f0 and f1 and two distances in i0 and i1. The angles of a
// new form are -180 and 180, so the loop varies only the distances; the second part turns to the
// angles and to the shadow's own far limit.
TEST_F(LayersPage, ExtractAndShadowPostTheirWindows) {
    for (const GateCase& c : kGates) {
        SCOPED_TRACE(c.label);
        MainForm_create(installDir);
        Forms_setText(control("tf_gr_min_dist"), c.minDist);
        Forms_setText(control("tf_gr_max_dist"), c.maxDist);
        click("bt_rgExtract");
        const std::vector<Post> posts = drain();
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].name, "RangeGateDb_saveDot");
        EXPECT_FLOAT_EQ(posts[0].f0, -180.0f);
        EXPECT_FLOAT_EQ(posts[0].f1, 180.0f);
        EXPECT_EQ(posts[0].i0, c.expectMin);
        EXPECT_EQ(posts[0].i1, c.expectMax);
    }
    Forms_setText(control("tf_gr_min_agl"), "1e39");   // no float: read as 0
    Forms_setText(control("tf_gr_max_agl"), "90abc");
    // Shadow takes its far limit from this field. The maximum distance still holds " 7" from the
    // last row, so the 250 found in i1 below cannot have come from there.
    Forms_setText(control("tf_gr_sdw_max"), "250");
    click("bt_rgShadow");
    // Both clicks go into one drain, so the order of the two posts is checked as well.
    click("bt_rgMakeLib");
    const std::vector<Post> posts = drain();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].name, "RangeGateDb_saveSdw");
    EXPECT_EQ(posts[0].f0, 0.0f);
    EXPECT_EQ(posts[0].f1, 90.0f);
    EXPECT_EQ(posts[0].i1, 250);
    EXPECT_EQ(posts[1].name, "RangeGateDb_saveLib");
}

}  // namespace
