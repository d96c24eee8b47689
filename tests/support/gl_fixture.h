// gl_fixture.h -- a real X window with a GL context for pixel tests.
//
// Each test gets a window of the given size under the test run's Xvfb
// (Mesa llvmpipe), an orthographic view of -w..w by -h..h like the
// engine's, smoothing off, and reads its pixels back with glReadPixels.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>

struct Rgb {
    int r, g, b;
};

class GlFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Size of the client area; override before SetUp runs (constructor).
    int width = 200;
    int height = 200;
    // Clears to black and sets the engine's projection for a view of
    // -viewW..viewW by -viewH..viewH.
    void beginFrame(int viewW, int viewH);
    // Pixel at window coordinates (x right, y down from the top left).
    Rgb pixel(int x, int y);
    // Pixel at engine screen coordinates of the current view.
    Rgb pixelAtView(float vx, float vy);
    // Number of pixels in the rectangle whose colour is not black.
    int litPixels(int x0, int y0, int x1, int y1);
    // Writes the back buffer as a PPM, for looking at a failure.
    void dump(const char* path);
    int viewW_ = 1, viewH_ = 1;
};

// Opens the test window on $DISPLAY. An X server can refuse a client for a
// moment (one busy with many clients coming and going at once), so a refused
// open is tried again a few times over about a second before it counts.
bool GlFixture_openWindow(int width, int height);

// True when a is within tol of b in every channel.
bool Rgb_near(const Rgb& a, const Rgb& b, int tol);
::std::ostream& operator<<(::std::ostream& os, const Rgb& c);
