/*
 * Gives each pixel test a fresh window, cleared to black, and reads back what was drawn from the
 * back buffer. SetUp opens the window and calls beginFrame, which also stores the view size that
 * pixelAtView needs to turn view coordinates into window ones. Callers count rows from the top
 * while OpenGL counts them from the bottom, so the readers flip y.
 */
#include "gl_fixture.h"

#include "plat.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

bool GlFixture_openWindow(int width, int height) {
    for (int attempt = 0; attempt < 6; attempt++) {
        // The first try goes out at once and each later one waits 200 ms, so a display that keeps
        // refusing costs five waits, about a second.
        if (attempt > 0) {
            timespec ts{0, 200000000L};
            nanosleep(&ts, nullptr);
        }
        if (Plat_openWindow(width, height, "terux test", "TeruxTest")) return true;
    }
    return false;
}

void GlFixture::SetUp() {
    // Without a DISPLAY the test is skipped; with one that gives no window it fails.
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(GlFixture_openWindow(width, height))
        << "no window on display " << getenv("DISPLAY") << " after 6 attempts";
    Plat_initGlut();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_DITHER);
    beginFrame(width, height);
}

// GoogleTest calls this even after SetUp skipped or failed, so it can run with no window open.
void GlFixture::TearDown() { Plat_closeWindow(); }

void GlFixture::beginFrame(int viewW, int viewH) {
    viewW_ = viewW;
    viewH_ = viewH;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-viewW, viewW, -viewH, viewH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

Rgb GlFixture::pixel(int x, int y) {
    glFinish();
    unsigned char p[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgb{p[0], p[1], p[2]};
}

Rgb GlFixture::pixelAtView(float vx, float vy) {
    // With width 200 and viewW_ 100, vx = 0 gives column 100, and vx = 100 gives 200, one past the
    // last column, which the clamp below brings back to 199.
    int x = (int)((vx + viewW_) / (2.0f * viewW_) * width);
    int y = (int)((viewH_ - vy) / (2.0f * viewH_) * height);
    if (x >= width) x = width - 1;
    if (y >= height) y = height - 1;
    return pixel(x, y);
}

int GlFixture::litPixels(int x0, int y0, int x1, int y1) {
    glFinish();
    // Both corners belong to the rectangle, so x0 == x1 is one column wide; reversed corners count
    // as 0.
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w <= 0 || h <= 0) return 0;
    std::vector<unsigned char> buf((size_t)w * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, height - 1 - y1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    int n = 0;
    for (size_t i = 0; i < buf.size(); i += 4)
        if (buf[i] || buf[i + 1] || buf[i + 2]) n++;
    return n;
}

void GlFixture::dump(const char* path) {
    glFinish();
    std::vector<unsigned char> buf((size_t)width * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, buf.data());
    FILE* f = fopen(path, "wb");
    if (!f) return;
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    // A PPM starts with the top row and glReadPixels with the bottom one, so the rows are written
    // last to first.
    for (int y = height - 1; y >= 0; y--) fwrite(&buf[(size_t)y * width * 3], 1, (size_t)width * 3, f);
    fclose(f);
}

bool Rgb_near(const Rgb& a, const Rgb& b, int tol) {
    return abs(a.r - b.r) <= tol && abs(a.g - b.g) <= tol && abs(a.b - b.b) <= tol;
}

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}
