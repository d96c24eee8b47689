// draw_test.cpp -- drawing helpers rendered for real and read back, and the
// plane-geometry helpers.
#include "draw.h"
#include "gl_fixture.h"
#include "radar.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>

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
