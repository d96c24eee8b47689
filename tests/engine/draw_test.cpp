// draw_test.cpp -- drawing helpers rendered for real and read back, and the
// plane-geometry helpers.
#include "draw.h"
#include "gl_fixture.h"
#include "plat.h"
#include "radar.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// A 200 x 200 window showing -100..100 in both axes: one unit per pixel,
// pixel column i covering x = i - 100 .. i - 99.
class DrawTest : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        beginFrame(100, 100);
        glColor3f(1, 1, 1);
    }
    bool lit(float vx, float vy) {
        const Rgb c = pixelAtView(vx, vy);
        return c.r || c.g || c.b;
    }
    // Pixel row 99 holds y 0..1; a line at y 0.5 lights exactly that row.
    int rowLit(int x) { return pixel(x, 99).r != 0; }
    int changesAtStep(int step);
};

// ---- Polygons

// A U shape: the notch between x -20..20 above y 0 must stay empty.
TEST_F(DrawTest, ConcavePolygonLeavesItsNotchEmpty) {
    const DrawPoint u[] = {
        {-80, -80, 1}, {80, -80, 1}, {80, 80, 1}, {20, 80, 1},
        {20, 0, 1},    {500, 500, 0},   // invisible: left out of the outline
        {-20, 0, 1},   {-20, 80, 1},    {-80, 80, 1},
    };
    Draw_filledPolygon(9, u);
    EXPECT_FALSE(lit(0, 40)) << "notch filled";
    EXPECT_FALSE(lit(0, 79));
    EXPECT_TRUE(lit(50, 40));
    EXPECT_TRUE(lit(-50, 40));
    EXPECT_TRUE(lit(0, -40));
    EXPECT_FALSE(lit(90, 0)) << "outside filled";
}

// Crossing edges need new vertices from the combine callback; without it
// the tessellator gives up and nothing is drawn.
TEST_F(DrawTest, SelfCrossingOutlineStillFills) {
    const DrawPoint bowTie[] = {{-80, -80, 1}, {80, 80, 1}, {80, -80, 1}, {-80, 80, 1}};
    for (int pass = 0; pass < 3; pass++) {   // the combine pool is reused
        SCOPED_TRACE(pass);
        beginFrame(100, 100);
        Draw_filledPolygon(4, bowTie);
        EXPECT_TRUE(lit(-60, 0));
        EXPECT_TRUE(lit(60, 0));
        EXPECT_FALSE(lit(0, 60));
        EXPECT_FALSE(lit(0, -60));
    }
}

TEST_F(DrawTest, PolygonOfTooFewPointsDrawsNothing) {
    const DrawPoint tri[] = {{-80, -80, 1}, {80, -80, 1}, {0, 80, 0}};
    Draw_filledPolygon(3, tri);   // two visible points
    Draw_filledPolygon(2, tri);
    Draw_filledPolygon(3, nullptr);
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0);
    const DrawPoint bad[] = {{-80, -80, 1}, {NAN, 0, 1}, {80, -80, 1}, {0, 80, 1}};
    Draw_filledPolygon(4, bad);   // the non-finite point is left out
    EXPECT_TRUE(lit(0, 0));
}

// ---- Lines


// Pixels of row 99 from 20 to 179 (well inside the line) whose state differs
// from the pixel `step` further on.
int DrawTest::changesAtStep(int step) {
    int n = 0;
    for (int x = 20; x < 180; x++) n += rowLit(x) != rowLit(x + step);
    return n;
}

// The software rasterizer splits stippled lines into pieces and may light a
// stray pixel where two meet, so the pattern is checked as a large majority.
TEST_F(DrawTest, StippleAlternatesLitAndDarkPixels) {
    const DrawPoint line[] = {{-90, 0.5f, 1}, {90, 0.5f, 1}};
    Draw_stippledPolyline(2, line, 1);
    EXPECT_GE(changesAtStep(1), 150) << "neighbours should alternate";
    const int litCount = litPixels(20, 99, 179, 99);
    EXPECT_NEAR(litCount, 80, 6);
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));

    // Factor 2: runs of two, so the pixel two on differs and a neighbour mostly not.
    beginFrame(100, 100);
    Draw_stippledPolyline(2, line, 2);
    EXPECT_GE(changesAtStep(2), 150);
    EXPECT_NEAR(changesAtStep(1), 80, 10);

    // Afterwards a plain line is solid again.
    beginFrame(100, 100);
    Draw_polyline(2, line);
    EXPECT_EQ(litPixels(20, 99, 179, 99), 160);
}

TEST_F(DrawTest, InvisiblePointJoinsItsNeighbours) {
    const DrawPoint strip[] = {{-80, 0.5f, 1}, {0, 60.5f, 0}, {80, 0.5f, 1}};
    Draw_polyline(3, strip);
    EXPECT_TRUE(lit(0, 0.5f));
    EXPECT_FALSE(lit(0, 30.5f));
    EXPECT_FALSE(lit(-40, 30.5f));

    beginFrame(100, 100);
    // Corners on pixel centres, so each edge lights one row or column.
    const DrawPoint square[] = {{-50.5f, -50.5f, 1}, {50.5f, -50.5f, 1}, {50.5f, 50.5f, 1}, {-50.5f, 50.5f, 1}};
    Draw_outline(4, square, 1);
    EXPECT_TRUE(lit(-50.5f, 0)) << "closing edge of the loop";
    beginFrame(100, 100);
    Draw_outline(4, square, 0);
    EXPECT_FALSE(lit(-50.5f, 0)) << "open strip has no closing edge";
}

TEST_F(DrawTest, TooShortArraysDrawNothing) {
    const DrawPoint two[] = {{-80, 0.5f, 1}, {80, 0.5f, 1}};
    Draw_outline(2, two, 1);
    Draw_polyline(1, two);
    Draw_polyline(2, nullptr);
    Draw_stippledPolyline(2, nullptr, 1);
    EXPECT_EQ(litPixels(0, 0, 199, 199), 0);
    Draw_polyline(2, two);   // two points are one segment
    EXPECT_TRUE(lit(0, 0.5f));
}

TEST_F(DrawTest, CrossAndPoint) {
    Draw_cross(0.5f, 0.5f, 40);
    EXPECT_TRUE(lit(0.5f, 15.5f));
    EXPECT_TRUE(lit(15.5f, 0.5f));
    EXPECT_FALSE(lit(0.5f, 25.5f));
    EXPECT_FALSE(lit(10.5f, 10.5f));
    beginFrame(100, 100);
    Draw_point(30.5f, -30.5f);
    EXPECT_EQ(litPixels(0, 0, 199, 199), 1);
    EXPECT_TRUE(lit(30.5f, -30.5f));
}

// ---- Rectangles and colour

TEST_F(DrawTest, RotatedRectTurnsWideIntoTall) {
    struct RectCase { const char* name; float angle; bool wide; };
    const RectCase cases[] = {
        {"angle 0 is the plain rectangle", 0.0f, true},
        {"quarter turn is tall", (float)M_PI / 2, false},
        {"half turn is wide again", (float)M_PI, true},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        beginFrame(100, 100);
        Draw_rotatedRect(10, 10, 120, 20, c.angle, 0);
        EXPECT_TRUE(lit(10, 10));
        EXPECT_EQ(lit(60, 10), c.wide);
        EXPECT_EQ(lit(10, 60), !c.wide);
    }
}

TEST_F(DrawTest, SetColorAlphaAndIntensity) {
    GLfloat cur[4];
    Draw_setColor(1, 0.5f, 0, 1, 0.25f);
    glGetFloatv(GL_CURRENT_COLOR, cur);
    EXPECT_FLOAT_EQ(cur[3], 0.75f);
    Draw_rect(-50, -50, 50, 50, 1);   // blended over black: 0.75 of the colour
    EXPECT_TRUE(Rgb_near(pixelAtView(0, 0), Rgb{191, 96, 0}, 2)) << pixelAtView(0, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    Draw_setColor(1, 1, 1, 0.5f, 0);   // transparency 0: opaque
    glGetFloatv(GL_CURRENT_COLOR, cur);
    EXPECT_FLOAT_EQ(cur[3], 1.0f);
    Draw_rect(-50, -50, 0, 0, 0);
    EXPECT_TRUE(Rgb_near(pixelAtView(-25, -25), Rgb{128, 128, 128}, 1)) << pixelAtView(-25, -25);

    Draw_setColorRgb(0x0000FF);   // 0x00BBGGRR: red
    Draw_quad(60, 60, 90, 60, 90, 90, 60, 90, 0);
    EXPECT_TRUE(Rgb_near(pixelAtView(75, 75), Rgb{255, 0, 0}, 0)) << pixelAtView(75, 75);
}

// ---- View test

TEST(Draw, IsOutOfView) {
    const RadarView saved = g_radarView;
    g_radarView.viewWidth = 1000;
    g_radarView.viewHeight = 500;
    struct ViewCase { const char* name; int x, y, r, expected; };
    const ViewCase cases[] = {
        {"centre", 0, 0, 10, 0},
        {"past the right edge", 995, 0, 10, 1},
        {"touching the right edge is inside", 990, 0, 10, 0},
        {"past the left edge", -995, 0, 10, 1},
        {"past the top (half height)", 0, 495, 10, 1},
        {"past the bottom", 0, -495, 10, 1},
        {"far outside does not overflow", 2147483000, 0, 2000, 1},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw_isOutOfView(c.x, c.y, c.r), c.expected);
    }
    g_radarView = saved;
}

// ---- Geometry

TEST(Geom, BearingQuadrants) {
    struct BearingCase { const char* name; double x2, y2, expected; };
    const BearingCase cases[] = {
        {"north", 0, 1, 0},
        {"east", 1, 0, M_PI / 2},
        {"south", 0, -1, M_PI},
        {"west", -1, 0, -M_PI / 2},
        {"north-east", 1, 1, M_PI / 4},
        {"south-east", 1, -1, 3 * M_PI / 4},
        {"south-west", -1, -1, -3 * M_PI / 4},
        {"north-west", -1, 1, -M_PI / 4},
        {"itself counts as east", 0, 0, M_PI / 2},
    };
    for (const BearingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Geom_bearing(0, 0, c.x2, c.y2), c.expected, 1e-9);
        // Same answer away from the origin and at another distance.
        EXPECT_NEAR(Geom_bearing(5, -7, 5 + 300 * c.x2, -7 + 300 * c.y2), c.expected, 1e-9);
    }
}

TEST(Geom, SegmentCircle) {
    struct CircleCase {
        const char* name;
        float x1, y1, x2, y2, cx, cy, r;
        int count;
        float p1x, p1y, p2x, p2y;
    };
    const CircleCase cases[] = {
        {"two crossings, the far one first", -10, 0, 10, 0, 0, 0, 1, 2, 1, 0, -1, 0},
        {"reversed line, reversed order", 10, 0, -10, 0, 0, 0, 1, 2, -1, 0, 1, 0},
        {"the whole line counts", 5, 0, 10, 0, 0, 0, 1, 2, 1, 0, -1, 0},
        {"off-centre circle", 0, -10, 0, 10, 3, 4, 5, 2, 0, 8, 0, 0},
        {"tangent", -10, 1, 10, 1, 0, 0, 1, 1, 0, 1, 0, 0},
        {"miss", -10, 2, 10, 2, 0, 0, 1, 0, 0, 0, 0, 0},
        {"identical points make no line", 0.5f, 0, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {"not finite", NAN, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    };
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(c.name);
        float o1[2] = {-99, -99}, o2[2] = {-99, -99};
        ASSERT_EQ(Geom_segmentCircle(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r, o1, o2), c.count);
        if (c.count >= 1) {
            EXPECT_NEAR(o1[0], c.p1x, 1e-5);
            EXPECT_NEAR(o1[1], c.p1y, 1e-5);
        }
        if (c.count == 2) {
            EXPECT_NEAR(o2[0], c.p2x, 1e-5);
            EXPECT_NEAR(o2[1], c.p2y, 1e-5);
        }
    }
}

TEST(Geom, RotateOffsetDistance) {
    float x, y;
    Geom_rotatePoint(10, 10, (float)M_PI / 2, 10, 20, &x, &y);   // north of centre, quarter turn
    EXPECT_NEAR(x, 20, 1e-5);                                   // clockwise: now east
    EXPECT_NEAR(y, 10, 1e-5);
    double ox, oy;
    Geom_polarOffset(1, 2, M_PI / 2, 10, &ox, &oy);
    EXPECT_NEAR(ox, 11, 1e-12);
    EXPECT_NEAR(oy, 2, 1e-12);
    EXPECT_DOUBLE_EQ(Geom_distance(0, 0, 3, 4), 5);
    EXPECT_DOUBLE_EQ(Geom_distanceSquared(1, 1, 4, 5), 25);
}

// ---- Batches: the same pixels as drawing each item at once
//
// A window of 240 x 240 showing -333.3..333.3 (not a whole number of units
// per pixel), so raster positions and quad edges fall on every fraction.

static float uniform(float lo, float hi) { return lo + (hi - lo) * (float)rand() / (float)RAND_MAX; }

class DrawBatchTest : public GlFixture {
protected:
    DrawBatchTest() { width = 240, height = 240; }
    static constexpr float kView = 333.3f;
    float view = kView;   // the view spans -view..view
    void SetUp() override {
        GlFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        g_radarView.viewWidth = g_radarView.viewHeight = 333;
        clear();
    }
    void clear() {
        beginFrame(1, 1);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(-view, view, -view, view);
        glMatrixMode(GL_MODELVIEW);
    }
    std::vector<unsigned char> frame() {
        glFinish();
        std::vector<unsigned char> p((size_t)width * height * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        for (size_t i = 3; i < p.size(); i += 4) p[i] = 0;   // the picture is colour; alpha is not shown
        return p;
    }
    static int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
        return n;
    }
};

// Labels and their boxes, in two colours, as Incrust_draw draws them.
struct Label {
    float x, y;
    int   colour;    // 0 grey, 1 magenta
    char  text[20];
};

static const float kLabelColours[2][3] = {{0.8f, 0.8f, 0.8f}, {0.98f, 0.25f, 0.92f}};

static std::vector<Label> someLabels() {
    // Positions of every kind: whole and half units, any fraction, and
    // some outside the view (no text at all, even where it would reach in).
    std::vector<Label> labels;
    const char* names[] = {"TRK0001", "Harbour pilot", "j", "!\"#$%&'()*+,-./09", "\x7f\x80\xa9\xe9\xff", "W W"};
    srand(11);
    for (int i = 0; i < 120; i++) {
        Label l;
        l.x = uniform(-380.0f, 330.0f);
        l.y = uniform(-380.0f, 330.0f);
        if (i % 4 == 1) l.x = std::round(l.x), l.y = std::round(l.y);
        if (i % 4 == 2) l.x = std::round(l.x) + 0.5f;
        l.colour = (i / 7) % 2;
        snprintf(l.text, sizeof l.text, "%s", names[i % 6]);
        labels.push_back(l);
    }
    return labels;
}

static void labelBox(const Label& l) {
    glBegin(GL_LINE_STRIP);
    glVertex2f(l.x - 9, l.y - 9);
    glVertex2f(l.x + 9, l.y - 9);
    glVertex2f(l.x + 9, l.y + 9);
    glVertex2f(l.x - 9, l.y + 9);
    glVertex2f(l.x - 9, l.y - 9);
    glEnd();
}

static void drawLabelsAtOnce(const std::vector<Label>& labels) {
    for (const Label& l : labels) {
        const float* c = kLabelColours[l.colour];
        glColor3f(c[0], c[1], c[2]);
        labelBox(l);
        glRasterPos2f(l.x, l.y);
        for (const char* p = l.text; *p; p++) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, (unsigned char)*p);
    }
}

// queuedBoxes: the boxes go with the batch (Draw_batchSquareOutline), as
// the inlays draw them.
static void drawLabelsBatched(const std::vector<Label>& labels, bool queuedBoxes = false) {
    Draw_beginTextBatch();
    for (const Label& l : labels) {
        const float* c = kLabelColours[l.colour];
        Draw_batchColor(c[0], c[1], c[2]);
        if (queuedBoxes) Draw_batchSquareOutline(l.x, l.y, 9);
        else labelBox(l);
        Draw_bitmapText(l.x, l.y, c[0], c[1], c[2], l.text);
    }
    Draw_endTextBatch();
}

// The engine's own view: two units a pixel, labels on whole units, where a
// raster position lands a rounding error below a whole pixel.
static std::vector<Label> engineLabels() {
    std::vector<Label> labels;
    for (int i = 0; i < 200; i++) {
        Label l;
        l.x = (float)(2 * (i % 20) * 11 - 230 + i / 20);
        l.y = (float)(2 * (i / 20) * 23 - 230 + i % 3);
        l.colour = i % 5 == 0;
        snprintf(l.text, sizeof l.text, "T%d", 1000 + 37 * i);
        labels.push_back(l);
    }
    return labels;
}

TEST_F(DrawBatchTest, BatchedTextIsGlutText) {
    struct TextCase { const char* name; float view; std::vector<Label> labels; bool queuedBoxes; };
    std::vector<Label> many;   // more boxes than the batch holds at once; no text
    const std::vector<Label> some = engineLabels();
    for (int i = 0; i < 9000; i++) many.push_back(some[(size_t)i % some.size()]), many.back().text[0] = 0;
    const TextCase cases[] = {
        {"any position, any character", kView, someLabels(), false},
        {"the engine's view", 240.0f, engineLabels(), false},
        {"boxes with the batch", kView, someLabels(), true},
        {"boxes with the batch, the engine's view", 240.0f, engineLabels(), true},
        {"more boxes than the queue holds", 240.0f, many, true},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        view = c.view;
        clear();
        drawLabelsAtOnce(c.labels);
        const std::vector<unsigned char> expected = frame();
        for (int pass = 0; pass < 2; pass++) {   // the second pass draws the strings kept by the first
            SCOPED_TRACE(pass);
            clear();
            drawLabelsBatched(c.labels, c.queuedBoxes);
            EXPECT_EQ(differing(frame(), expected), 0);
        }
        float colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[1], kLabelColours[c.labels.back().colour][1]) << "the colour is the last box's";
    }
}

TEST_F(DrawBatchTest, TextOutsideABatchAndInANewWindow) {
    const Label l = someLabels()[1];
    drawLabelsAtOnce({l});
    const std::vector<unsigned char> expected = frame();
    clear();
    const float* c = kLabelColours[l.colour];
    glColor3f(c[0], c[1], c[2]);
    labelBox(l);
    Draw_bitmapText(l.x, l.y, c[0], c[1], c[2], l.text);
    EXPECT_EQ(differing(frame(), expected), 0) << "drawn at once";
    // The glyphs and strings kept for the old context are gone with it.
    Plat_closeWindow();
    ASSERT_TRUE(GlFixture_openWindow(width, height));
    glDisable(GL_DITHER);
    clear();
    drawLabelsBatched({l});
    EXPECT_EQ(differing(frame(), expected), 0) << "in a new window";
}

// Radar_drawText in the colour in force: the pixels of glutBitmapCharacter
// in every state the engine draws its labels in, and in the same order as
// GLUT's when it meets a batch holding strings.
struct RadarTextCase {
    const char* name;
    float       alpha;     // of the colour in force
    bool        smooth;    // smoothed lines and blending on, as the rings draw their labels
    bool        queued;    // an open batch already holds a string at the same place
    bool        run;       // strings alone in a run (no boxes), two colours in turn
};

static const RadarTextCase kRadarText[] = {
    {"opaque, nothing on", 1.0f, false, false, false},
    {"opaque, blending on", 1.0f, true, false, false},
    {"translucent, blending on", 0.5f, true, false, false},
    {"behind a string an open batch holds", 1.0f, false, true, false},
    {"a run of strings, blending on", 1.0f, true, false, true},
};

static void glutText(float x, float y, const char* text) {
    glRasterPos2f(x, y);
    for (const char* p = text; *p; p++) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, (unsigned char)*p);
}

static void radarTextScene(const RadarTextCase& c, const std::vector<Label>& labels, bool byGlut) {
    const float* other = kLabelColours[1];
    if (c.smooth) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (c.queued && !byGlut) {
        Draw_beginTextBatch();
        Draw_bitmapText(labels[0].x, labels[0].y, other[0], other[1], other[2], "WWWW");
    }
    if (c.run && !byGlut) Draw_beginTextRun();
    for (const Label& l : labels) {
        const float* k = kLabelColours[c.run ? l.colour : 0];
        glColor4f(k[0], k[1], k[2], c.alpha);
        if (!c.run) labelBox(l);
        if (byGlut) glutText(l.x, l.y, l.text);
        else Radar_drawText(l.x, l.y, 0.2f, l.text);
    }
    if (c.run && !byGlut) Draw_endTextBatch();
    if (c.queued && byGlut) {
        glColor3f(other[0], other[1], other[2]);
        glutText(labels[0].x, labels[0].y, "WWWW");
    }
    if (c.queued && !byGlut) Draw_endTextBatch();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

TEST_F(DrawBatchTest, RadarTextIsGlutText) {
    g_radarView.showUnits = 1;
    std::vector<Label> labels = engineLabels();
    labels.resize(60);
    for (const RadarTextCase& c : kRadarText) {
        SCOPED_TRACE(c.name);
        view = 240.0f;
        clear();
        radarTextScene(c, labels, true);
        const std::vector<unsigned char> expected = frame();
        clear();
        radarTextScene(c, labels, false);
        EXPECT_EQ(differing(frame(), expected), 0);
    }
}

// Overlapping sprites, as the PPI draws its echoes: a textured quad (with
// a texture whose alpha varies, as the echo sprites have) under a disc. In
// a window of 500 x 500 showing -500..500: Mesa samples a quad inside a run
// of quads a texel step apart from the same quad alone there.
class DrawSpriteBatchTest : public DrawBatchTest {
protected:
    DrawSpriteBatchTest() { width = height = 500; }
};

struct SpriteCase {
    const char* name;
    bool        discs;
    bool        depthInUse;   // the batch must then draw one by one
    int         radius;       // of the discs
    int         segments;     // of their outline
    bool        culled;       // back faces culled: the discs keep the fan's winding
};

static void spriteTexture(GLuint name) {
    std::vector<unsigned char> t(64 * 64 * 4);
    for (int j = 0; j < 64; j++)
        for (int i = 0; i < 64; i++) {
            unsigned char* p = &t[4 * (j * 64 + i)];
            p[0] = (unsigned char)(i * 4), p[1] = (unsigned char)(j * 4), p[2] = (unsigned char)((i ^ j) * 4);
            p[3] = (unsigned char)((i + j) * 2);
        }
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
}

static std::vector<DrawSprite> someSprites(bool discs, int radius = 50, int segments = 30) {
    std::vector<DrawSprite> sprites;
    srand(7);
    for (int i = 0; i < 600; i++) {
        DrawSprite s{};
        s.x = std::floor(uniform(-500.0f, 500.0f)) + (i % 2 ? 0.5f : 0.0f);
        s.y = std::floor(uniform(-150.0f, 150.0f));
        s.half = uniform(5.0f, 60.0f);
        s.grey = uniform(0.0f, 1.0f);
        s.texture = 77;
        if (discs) {
            s.discX = (int)s.x, s.discY = (int)s.y, s.discRadius = radius, s.discSegments = segments;
            s.discColor[0] = 1, s.discColor[1] = 1, s.discColor[2] = 0, s.discColor[3] = 0.6f;
        }
        sprites.push_back(s);
    }
    return sprites;
}

TEST_F(DrawSpriteBatchTest, SpriteBatchIsSpritesOneByOne) {
    static const SpriteCase kCases[] = {
        {"quads under discs", true, false, 50, 30, false},
        {"quads alone", false, false, 50, 30, false},
        {"depth in use", true, true, 50, 30, false},
        {"discs of 4 segments", true, false, 40, 4, false},
        {"discs of 7 segments", true, false, 13, 7, false},
        {"discs of 300 segments", true, false, 90, 300, false},
        {"discs of 2 segments (no area)", true, false, 50, 2, false},
        {"back faces culled", true, false, 50, 30, true},
    };
    spriteTexture(77);
    view = 500.0f;
    g_radarView.viewWidth = g_radarView.viewHeight = 500;
    for (const SpriteCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<DrawSprite> sprites = someSprites(c.discs, c.radius, c.segments);
        clear();
        if (c.culled) glEnable(GL_CULL_FACE), glCullFace(GL_BACK);
        for (const DrawSprite& s : sprites) Draw_sprite(s);
        const std::vector<unsigned char> expected = frame();
        clear();
        if (c.depthInUse) glEnable(GL_DEPTH_TEST), glDepthFunc(GL_ALWAYS);
        Draw_beginSpriteBatch();
        for (const DrawSprite& s : sprites) Draw_sprite(s);
        Draw_endSpriteBatch();
        EXPECT_EQ(differing(frame(), expected), 0);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.depthInUse ? GL_TRUE : GL_FALSE);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
}
