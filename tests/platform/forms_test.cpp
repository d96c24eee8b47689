// forms_test.cpp -- the event rules of the panel's forms, headless: which
// changes raise a control's event and which do not.
#include "plat_forms.h"

#include <gtest/gtest.h>

namespace {

// At file scope, because countEvent takes no arguments and has no other place to leave its count.
int s_events = 0;
void countEvent() { s_events++; }

class Forms : public ::testing::Test {
protected:
    void SetUp() override {
        s_events = 0;
        // Removes the refresh hook that one of the tests installs, so it cannot count changes made
        // by the tests after it.
        g_formsServices = {};
        form = Form{};
        form.name = "test";
    }
    // Gives each kind of control the same range, -5 to 5, and the same two items, so the table can
    // use one recipe; a kind takes no notice of the settings it has no use for. The control is
    // returned by value and belongs to the caller.
    FormControl make(FormKind kind) {
        FormControl c = Forms_control(kind, "c", "", -1, 0, 0, 10, 10);
        c.onChange = countEvent;
        c.minimum = -5;
        c.maximum = 5;
        c.items[0] = "a";
        c.items[1] = "b";
        c.itemCount = 2;
        return c;
    }
    Form form;
};

struct RuleCase {
    const char* label;
    FormKind kind;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    void (*act)(FormControl*);
    int events;
};

// Out-of-range values are treated in two ways. A bar clamps: 99 becomes 5 and counts once, then 6
// also becomes 5 and is no change. A radio group ignores an index past its two items. Buttons
// count presses, while the other kinds count changes of state.
const RuleCase kRules[] = {
    {"a bar moved", FormTrackBar, [](FormControl* c) { Forms_setPosition(c, 3); }, 1},
    {"a bar set where it is", FormTrackBar, [](FormControl* c) { Forms_setPosition(c, 0); }, 0},
    {"a bar past its end is clamped, once", FormTrackBar,
     [](FormControl* c) { Forms_setPosition(c, 99); Forms_setPosition(c, 6); }, 1},
    {"an edit's new text", FormEdit, [](FormControl* c) { Forms_setText(c, "1"); Forms_setText(c, "12"); }, 2},
    {"an edit given its own text", FormEdit, [](FormControl* c) { Forms_setText(c, ""); }, 0},
    {"a label's text raises nothing", FormLabel, [](FormControl* c) { Forms_setText(c, "x"); }, 0},
    {"a radio selection changed", FormRadioGroup, [](FormControl* c) { Forms_setItemIndex(c, 1); }, 1},
    {"a radio selection kept", FormRadioGroup,
     [](FormControl* c) { Forms_setItemIndex(c, 1); Forms_setItemIndex(c, 1); }, 1},
    {"a radio item out of range", FormRadioGroup, [](FormControl* c) { Forms_setItemIndex(c, 2); }, 0},
    {"a combo set by code", FormComboBox, [](FormControl* c) { Forms_setItemIndex(c, 1); }, 0},
    {"a combo chosen by the operator", FormComboBox, [](FormControl* c) { Forms_chooseItem(c, 1); }, 1},
    {"a combo chosen again", FormComboBox, [](FormControl* c) { Forms_chooseItem(c, 1); Forms_chooseItem(c, 1); }, 1},
    {"a check box ticked by code", FormCheckBox, [](FormControl* c) { Forms_setChecked(c, true); }, 1},
    {"a check box left as it is", FormCheckBox, [](FormControl* c) { Forms_setChecked(c, false); }, 0},
    {"a check box clicked twice", FormCheckBox, [](FormControl* c) { Forms_click(c); Forms_click(c); }, 2},
    {"a button pressed twice", FormButton, [](FormControl* c) { Forms_click(c); Forms_click(c); }, 2},
    {"a disabled button", FormButton, [](FormControl* c) { Forms_setEnabled(c, false); Forms_click(c); }, 0},
};

TEST_F(Forms, WhichChangesRaiseTheEvent) {
    for (const RuleCase& r : kRules) {
        SCOPED_TRACE(r.label);
        // SetUp runs once per test and not once per row, so the counter is cleared here.
        s_events = 0;
        FormControl c = make(r.kind);
        r.act(&c);
        EXPECT_EQ(s_events, r.events);
    }
}

// The choice also copies the item's text into the control, so index and text stay in step.
TEST_F(Forms, ComboChoiceShowsTheItem) {
    FormControl c = make(FormComboBox);
    Forms_chooseItem(&c, 1);
    EXPECT_EQ(c.itemIndex, 1);
    EXPECT_EQ(c.text, "b");
}

int s_refreshed = 0;
int s_activations = 0;

TEST_F(Forms, CodeChangesReachTheToolkitAndModalsReactivateTheMainForm) {
    s_refreshed = 0;
    s_activations = 0;
    // Stands in for the toolkit and is called when code changes a control. The second move to 2
    // changes nothing, which is why one call is expected.
    g_formsServices.refresh = [](FormControl*) { s_refreshed++; };
    FormControl c = make(FormTrackBar);
    Forms_setPosition(&c, 2);
    Forms_setPosition(&c, 2);
    EXPECT_EQ(s_refreshed, 1);

    Form main{};
    main.onActivate = [] { s_activations++; };
    Form dialog{};
    Forms_setMainForm(&main);
    Forms_show(&main);
    Forms_show(&main);
    EXPECT_EQ(s_activations, 1) << "a second show is no new activation";
    // Returns at once when headless, with the dialog hidden again. Closing it activates the main
    // form a second time, although that form was never hidden.
    Forms_showModal(&dialog);
    EXPECT_EQ(s_activations, 2);
    EXPECT_FALSE(dialog.shown);
    // The main form is a local variable, so the library must let go of its address before the test
    // returns.
    Forms_setMainForm(nullptr);
}

TEST_F(Forms, AFullFormRefusesMoreControls) {
    // One more than a form can hold. Being static, the array stays off the stack and outlives the
    // form that is given the addresses.
    static FormControl controls[kFormMaxControls + 1];
    for (int i = 0; i < kFormMaxControls; i++) {
        controls[i] = make(FormLabel);
        ASSERT_TRUE(Forms_addControl(&form, &controls[i]));
    }
    // A refusal is reported by the return value and leaves the count as it was, so a caller has to
    // look at the result.
    EXPECT_FALSE(Forms_addControl(&form, &controls[kFormMaxControls]));
    EXPECT_EQ(form.controlCount, kFormMaxControls);
}

}  // namespace
