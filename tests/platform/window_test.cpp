// window_test.cpp -- the platform window: size, clear colour, pixels back.
#include "gl_fixture.h"

#include <GL/gl.h>

class WindowTest : public GlFixture {
protected:
    WindowTest() { width = 120; height = 80; }
};

TEST_F(WindowTest, ClientAreaIsTheRequestedSizeAndReadsBack) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 120);
    EXPECT_EQ(vp[3], 80);
    beginFrame(120, 80);
    EXPECT_TRUE(Rgb_near(pixel(10, 10), Rgb{0, 0, 0}, 0));
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(0, 0); glVertex2f(120, 0); glVertex2f(120, 80); glVertex2f(0, 80);
    glEnd();
    // The upper right quarter of the view is the upper right of the window.
    EXPECT_TRUE(Rgb_near(pixel(100, 10), Rgb{255, 0, 0}, 0)) << pixel(100, 10);
    EXPECT_TRUE(Rgb_near(pixel(10, 70), Rgb{0, 0, 0}, 0));
}

#include "plat.h"
#include "x_helpers.h"

#include <ctime>
#include <unistd.h>

// The next event the window reports, waiting up to five seconds for the
// server to deliver it; PlatEventNone when none came.
static PlatEvent nextEvent() {
    PlatEvent ev{PlatEventNone, 0, 0, 0};
    for (int i = 0; i < 1000; i++) {
        if (Plat_nextEvent(&ev)) return ev;
        timespec ts{0, 5000000L};
        nanosleep(&ts, nullptr);
    }
    return PlatEvent{PlatEventNone, 0, 0, 0};
}

// Keys, close requests, buttons and moves reach the engine in the order sent,
// with client coordinates clamped to the 120 x 80 area. A release outside the
// window is still reported, so no button stays held; the wheel is no button.
TEST_F(WindowTest, EventsArriveInOrderWithClampedCoordinates) {
    const unsigned long w = XHelp_findWindow((int)getpid()).id;
    ASSERT_NE(w, 0u);
    PlatEvent pending;
    while (Plat_nextEvent(&pending)) {}   // whatever mapping the window left

    struct Case { const char* name; bool (*send)(unsigned long); PlatEvent expected; };
    const Case cases[] = {
        {"Escape", [](unsigned long id) { return XHelp_sendEscape(id); }, {PlatEventKeyEscape, 0, 0, 0}},
        {"another key", [](unsigned long id) { return XHelp_sendKey(id, 'a'); }, {PlatEventKeyOther, 0, 0, 0}},
        {"close request", [](unsigned long id) { return XHelp_sendClose(id); }, {PlatEventClose, 0, 0, 0}},
        {"left press inside", [](unsigned long id) { return XHelp_sendButton(id, 10, 20, 1, true); },
         {PlatEventButtonDown, 10, 20, 1}},
        {"wheel ignored, then a move", [](unsigned long id) {
             return XHelp_sendButton(id, 5, 5, 4, true) && XHelp_sendMotion(id, 30, 40);
         }, {PlatEventMotion, 30, 40, 0}},
        {"move beyond the right edge", [](unsigned long id) { return XHelp_sendMotion(id, 500, -7); },
         {PlatEventMotion, 119, 0, 0}},
        {"left release outside", [](unsigned long id) { return XHelp_sendButton(id, -30, 500, 1, false); },
         {PlatEventButtonUp, 0, 79, 1}},
        {"right press", [](unsigned long id) { return XHelp_sendButton(id, 119, 79, 3, true); },
         {PlatEventButtonDown, 119, 79, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.send(w));
        const PlatEvent ev = nextEvent();
        EXPECT_EQ(ev.type, c.expected.type);
        EXPECT_EQ(ev.x, c.expected.x);
        EXPECT_EQ(ev.y, c.expected.y);
        EXPECT_EQ(ev.button, c.expected.button);
    }
}
