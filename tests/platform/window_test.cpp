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
