// glut_front_test.cpp -- popup_sample's front end in process: GLUT's
// buttons to the engine's, the keys that end the program (with exit code
// 1) and those it ignores. The program itself runs in
// sample_programs_test.cpp.
#include "glut_front.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

TEST(GlutFront, ButtonsBecomeEngineButtons) {
    const struct { int glut, engine; } cases[] = {
        {GLUT_LEFT_BUTTON, 1}, {GLUT_MIDDLE_BUTTON, 2}, {GLUT_RIGHT_BUTTON, 3}, {3, 0}, {4, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glut);
        EXPECT_EQ(Popup_engineButton(c.glut), c.engine);
    }
}

TEST(GlutFrontDeathTest, QuitKeysEndWithCodeOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (unsigned char key : {(unsigned char)'q', (unsigned char)'Q', (unsigned char)27}) {
        SCOPED_TRACE(key);
        EXPECT_EXIT(Popup_keyboard(key, 0, 0), ::testing::ExitedWithCode(1), "");
    }
}

TEST(GlutFront, OtherKeysAreIgnored) {
    for (unsigned char key : {(unsigned char)'a', (unsigned char)'x', (unsigned char)' ', (unsigned char)13})
        Popup_keyboard(key, 0, 0);
    SUCCEED() << "still running";
}
