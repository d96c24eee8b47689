// rings.cpp -- the bearing overlays of the PPI with sweep: the centred
// bearing ring (CRing), the off-centre bearing ring (ARing) and the radial
// lines (Radial).
//
// At most one bearing ring is on; each hands over to the other when the
// PPI centre crosses 90 % of the view, and its circle is the display's edge
// (CRing_isOutside, ARing_isOutside). The radial lines run from the radar to
// the active ring. The rings' tables are fixed; the radial table is taken
// once by Radial_init.
//
// Sections: Shared helpers, Centred ring, Off-centre ring, Radial lines.

#include "rings.h"

#include "draw.h"
#include "grids.h"
#include "num.h"
#include "radar.h"
#include "runtime.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

static const float kRingGrey = 0.7058824f;   // default colour of both rings
static const double kDegToRad = M_PI / 180.0;

// ---- Shared helpers

// Where the ray from (x, y) at bearing a, of the given length, leaves the
// circle of radius r about the screen middle. False when the ray misses the
// circle (possible for a start outside it): no crossing lies ahead.
static bool rayLeavesCircleAt(double x, double y, double a, double length, double ccx, double ccy,
                              double r, double* px, double* py) {
    double ex, ey;
    Geom_polarOffset(x, y, a, length, &ex, &ey);
    float p1[2], p2[2];
    const int n = Geom_segmentCircle((float)x, (float)y, (float)ex, (float)ey, (float)ccx, (float)ccy, (float)r,
                                     p1, p2);
    if (n < 1) return false;
    if ((p1[0] - x) * (ex - x) + (p1[1] - y) * (ey - y) <= 0.0) return false;
    *px = p1[0];
    *py = p1[1];
    return true;
}

static bool rayLeavesCircle(double x, double y, double a, double length, double r, double* px,
                            double* py) {
    return rayLeavesCircleAt(x, y, a, length, 0.0, 0.0, r, px, py);
}

static void formatBearing(char* text, size_t size, int degrees) {
    snprintf(text, size, "%03d", ((degrees % 360) + 360) % 360);
}

static void drawMarks(const BearingMark* marks, int count, int labelsOn, int strokeText, float cx,
                      float cy) {
    glLineWidth(1.0f);
    if (labelsOn) {
        for (int i = 0; i < count; i++) {
            const BearingMark& m = marks[i];
            if (strokeText) Radar_drawStrokeText(m.labelX + cx, m.labelY + cy, m.rotation, 0.2f, m.text);
            else Radar_drawText(m.labelX + cx, m.labelY + cy, 0.2f, m.text);
        }
    }
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < count; i++) {
        glVertex2f(marks[i].tickX1 + cx, marks[i].tickY1 + cy);
        glVertex2f(marks[i].tickX2 + cx, marks[i].tickY2 + cy);
    }
    glEnd();
}

// ---- Centred ring

struct CRingState {
    int         on;                       // 1 shown and used as the display's edge
    int         labelsOn;                 // bearing labels drawn
    int         labelStep;                // degrees between marks, 0 none
    int         second;                   // configuration value kept, read by nothing
    int         strokeText;               // 1 stroke labels turned with the ring, 0 bitmap
    float       radius;                   // screen units
    float       radius2;                  // radius squared
    float       color[3];                 // ring colour before the grid contrast
    float       circle[kCRingPoints][2];  // whole screen units about the screen middle
    BearingMark marks[kCRingPoints];      // positions about the screen middle
    int         markCount;
};

static CRingState s_cring = {0, 1, 10, 10, 1, 0.0f, 0.0f, {kRingGrey, kRingGrey, kRingGrey}, {}, {}, 0};

struct ARingState {
    int         on;                       // 1 shown and used as the display's edge
    int         labelsOn;
    int         labelStep;                // degrees between marks, 0: nothing is built
    int         second;                   // configuration value kept, read by nothing
    int         strokeText;
    float       radius;                   // screen units, radar to the top band of the view
    float       radius2;
    float       color[3];
    float       arc[kARingPoints][2];     // relative to the PPI centre
    BearingMark marks[kARingPoints];      // relative to the PPI centre
    int         markCount;
};

static ARingState s_aring = {0, 1, 5, 10, 1, 0.0f, 0.0f, {kRingGrey, kRingGrey, kRingGrey}, {}, {}, 0};

// A ring switch moves the display's edge, so everything that hides or ends
// at the edge is rebuilt.
static void rebuildAfterRingSwitch() {
    CGrid_build();
    Runtime_recomputeAll();
}

// Switching the centred ring on brings a far-off PPI centre back to the
// middle and ends any rotation of the bearing references, which only the
// off-centre ring has.
void CRing_set(int on) {
    const int want = on != 0;
    if (want && !Radar_isCentreInside(0.8f)) {
        g_radarView.centreX = 0.0f;
        g_radarView.centreY = 0.0f;
    }
    s_cring.on = want;
    if (want) {
        s_aring.on = 0;
        g_runtime.rotationOffset = 0.0f;
    }
    Radial_build();
    CRing_rebuild();
    rebuildAfterRingSwitch();
}

void CRing_rebuild() {
    CRing_showLabels(1);
    s_cring.radius = 0.95f * g_radarView.radius * g_radarView.zoom;
    s_cring.radius2 = s_cring.radius * s_cring.radius;
    CRing_build();
    CRing_setColor(kRingGrey, kRingGrey, kRingGrey);
}

void CRing_configure(int labelStep, int second, int strokeText) {
    s_cring.labelStep = labelStep > 0 ? labelStep : 0;
    s_cring.second = second;
    s_cring.strokeText = strokeText;
    CRing_rebuild();
}

void CRing_showLabels(int on) { s_cring.labelsOn = on; }

void CRing_setColor(float r, float g, float b) {
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return;
    s_cring.color[0] = r;
    s_cring.color[1] = g;
    s_cring.color[2] = b;
}

// One mark where the true bearing i from the radar crosses the ring at the
// screen angle b. Labels of the lower half are turned to read upright.
static void makeCRingMark(int bearing, double b) {
    const double r = s_cring.radius;
    const int su = Num_toInt(b / kDegToRad);      // screen angle, -179..180
    const int u = su < 0 ? su + 360 : su;         // 0..359
    const bool lower = (u >= 91 && u <= 269);
    BearingMark& m = s_cring.marks[s_cring.markCount++];
    m.rotation = lower ? (float)(180 - u) : (float)-su;
    m.tickX1 = Num_toShort(std::sin(b) * r);
    m.tickY1 = Num_toShort(std::cos(b) * r);
    m.tickX2 = Num_toShort(std::sin(b) * 1.01 * r);
    m.tickY2 = Num_toShort(std::cos(b) * 1.01 * r);
    double labelAngle = b;
    if (s_cring.strokeText) labelAngle += lower ? 0.0349 : -0.0349;
    labelAngle += su <= 90 ? 0.01 : -0.01;
    int offset = 0;
    if (s_cring.strokeText) offset = lower ? 21 : 0;
    else if (su > 90 && su <= 180) offset = (18 * su - 1620) / 90;
    m.labelX = Num_toShort(std::sin(labelAngle) * (1.02 * r + offset));
    m.labelY = Num_toShort(std::cos(labelAngle) * (1.02 * r + offset));
    formatBearing(m.text, sizeof m.text, bearing);
}

// The circle is fixed about the screen middle; the marks name true bearings
// from the radar, so they crowd to one side when the PPI centre moves off.
void CRing_build() {
    if (!(s_cring.radius > 0.0f) || !std::isfinite(s_cring.radius)) return;
    if (s_cring.on && !Radar_isCentreInside(0.9f)) {
        s_cring.on = 0;
        ARing_set(1);
        return;
    }
    const double r = s_cring.radius;
    const double cx = g_radarView.centreX, cy = g_radarView.centreY;
    s_cring.markCount = 0;
    int nextLabel = 0;
    for (int i = 0; i < kCRingPoints; i++) {
        const double a = i * 2.0 * M_PI / 360.0;
        s_cring.circle[i][0] = Num_toShort(std::sin(a) * r);
        s_cring.circle[i][1] = Num_toShort(std::cos(a) * r);
        if (s_cring.labelStep == 0 || i < nextLabel) continue;
        nextLabel += s_cring.labelStep;
        double px, py;
        if (!rayLeavesCircle(cx, cy, a, 2.0 * r, r, &px, &py)) continue;
        makeCRingMark(i, Geom_bearing(0.0, 0.0, px, py));
    }
}

int CRing_isOutside(int x, int y, int margin) {
    const double d2 = (double)x * x + (double)y * y;
    return d2 > (double)s_cring.radius2 - (double)margin * margin;
}

void CRing_draw() {
    if (!s_cring.on) return;
    const bool smooth = Draw_beginSmooth(g_runtime.smoothLines);
    const float g = g_runtime.gridContrast;
    glLineWidth(3.0f);
    glColor3f(g * s_cring.color[0], g * s_cring.color[1], g * s_cring.color[2]);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < kCRingPoints; i++) glVertex2f(s_cring.circle[i][0], s_cring.circle[i][1]);
    glVertex2f(s_cring.circle[0][0], s_cring.circle[0][1]);
    glEnd();
    glLineWidth(1.0f);
    if (s_cring.labelStep != 0)
        drawMarks(s_cring.marks, s_cring.markCount, s_cring.labelsOn, s_cring.strokeText, 0.0f, 0.0f);
    Draw_endSmooth(smooth);
}

int   CRing_isOn() { return s_cring.on; }
float CRing_radius() { return s_cring.radius; }
int   CRing_markCount() { return s_cring.markCount; }

const BearingMark* CRing_mark(int i) {
    if (i < 0 || i >= s_cring.markCount) return nullptr;
    return &s_cring.marks[i];
}

// ---- Off-centre ring

// Switching the off-centre ring on with the radar in view moves the radar
// below the screen, so that the arc spans the view.
void ARing_set(int on) {
    const int want = on != 0;
    if (want && Radar_isCentreInside(1.0f)) {
        g_radarView.centreX = 0.0f;
        g_radarView.centreY = -1.2f * g_radarView.viewHeight;
    }
    s_aring.on = want;
    if (want) s_cring.on = 0;
    Radial_build();
    ARing_rebuild();
    rebuildAfterRingSwitch();
}

void ARing_rebuild() {
    ARing_showLabels(1);
    ARing_build();
    ARing_setColor(kRingGrey, kRingGrey, kRingGrey);
}

void ARing_configure(int labelStep, int second, int strokeText) {
    s_aring.labelStep = labelStep > 0 ? labelStep : 0;
    s_aring.second = second;
    s_aring.strokeText = strokeText;
    ARing_rebuild();
}

void ARing_showLabels(int on) { s_aring.labelsOn = on; }

void ARing_setColor(float r, float g, float b) {
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return;
    s_aring.color[0] = r;
    s_aring.color[1] = g;
    s_aring.color[2] = b;
}

// Marks every labelStep degrees of true bearing whose screen angle (the
// bearing turned by the rotation offset) lies within +-40 degrees.
static void buildARingMarks() {
    const double rot = g_runtime.rotationOffset;
    const double r = s_aring.radius;
    const int step = s_aring.labelStep;
    int e = step * Num_toInt(std::ceil((-rot - 40.0) / step));
    s_aring.markCount = 0;
    while (s_aring.markCount < kARingPoints && e <= 40.0 - rot) {
        const double theta = (e + rot) * kDegToRad;
        const double s = std::sin(theta), c = std::cos(theta);
        BearingMark& m = s_aring.marks[s_aring.markCount++];
        m.tickX1 = Num_toShort(s * 0.995 * r);
        m.tickY1 = Num_toShort(c * 0.995 * r);
        m.tickX2 = Num_toShort(s * 1.005 * r);
        m.tickY2 = Num_toShort(c * 1.005 * r);
        m.labelX = Num_toShort(std::sin(theta - 0.01) * 1.01 * r);
        m.labelY = Num_toShort(std::cos(theta - 0.01) * 1.01 * r);
        m.rotation = (float)(-theta / kDegToRad);
        formatBearing(m.text, sizeof m.text, e);
        e += step;
    }
}

void ARing_build() {
    if (s_aring.labelStep == 0) return;
    if (s_aring.on && Radar_isCentreInside(0.9f)) {
        s_aring.on = 0;
        CRing_set(1);
        return;
    }
    s_aring.radius = 0.95f * g_radarView.viewHeight - g_radarView.centreY;
    s_aring.radius2 = s_aring.radius * s_aring.radius;
    const double r = s_aring.radius;
    for (int j = 0; j < kARingPoints; j++) {
        const double a = (80.0 * j - 2400.0) / 60.0 * kDegToRad;
        s_aring.arc[j][0] = Num_toShort(std::sin(a) * r);
        s_aring.arc[j][1] = Num_toShort(std::cos(a) * r);
    }
    buildARingMarks();
}

int ARing_isOutside(int x, int y, int margin) {
    const double dx = x - (double)g_radarView.centreX, dy = y - (double)g_radarView.centreY;
    return dx * dx + dy * dy > (double)s_aring.radius2 - (double)margin * margin;
}

void ARing_draw() {
    if (!s_aring.on) return;
    const bool smooth = Draw_beginSmooth(g_runtime.smoothLines);
    const float g = g_runtime.gridContrast;
    const float cx = g_radarView.centreX, cy = g_radarView.centreY;
    glLineWidth(3.0f);
    glColor3f(g * s_aring.color[0], g * s_aring.color[1], g * s_aring.color[2]);
    glBegin(GL_LINE_STRIP);
    for (int j = 0; j < kARingPoints; j++) glVertex2f(s_aring.arc[j][0] + cx, s_aring.arc[j][1] + cy);
    glEnd();
    glLineWidth(1.0f);
    if (s_aring.labelStep != 0)
        drawMarks(s_aring.marks, s_aring.markCount, s_aring.labelsOn, s_aring.strokeText, cx, cy);
    Draw_endSmooth(smooth);
}

int   ARing_isOn() { return s_aring.on; }
float ARing_radius() { return s_aring.radius; }
int   ARing_markCount() { return s_aring.markCount; }

const BearingMark* ARing_mark(int i) {
    if (i < 0 || i >= s_aring.markCount) return nullptr;
    return &s_aring.marks[i];
}

// ---- Radial lines

// Largest radial table accepted from a module's configuration.
static const int kMaxRadialCapacity = 360;
static const float kRadialBuiltBrightness = 0.25f;

struct RadialState {
    int   mode;       // 0 off, 1 steady, 2 swept with decay
    int   step;       // degrees between lines
    int   labelsOn;   // bearing labels drawn
    float length;     // screen units of a line that ends at no ring
    float decay;      // brightness lost per frame in mode 2
    int   count;      // lines of the current step; entries beyond are unlit
};

static const RadialState kRadialDefaults = {2, 30, 1, 0.0f, 0.008f, 0};

struct RadialTable {
    int                     capacity;   // maxRadials; 0 before Radial_init
    std::vector<RadialLine> lines;
};

static RadialState s_radial = kRadialDefaults;
static RadialTable s_radialTable = {0, {}};

void Radial_init(int maxRadials) {
    const int capacity = Num_clamp(maxRadials, 0, kMaxRadialCapacity);
    s_radialTable.capacity = capacity;
    s_radialTable.lines.assign((size_t)capacity, RadialLine{});
    s_radial = kRadialDefaults;
}

// The smallest step whose lines fit the table.
static int minStepForTable() {
    const int cap = s_radialTable.capacity;
    return cap > 0 ? (360 + cap - 1) / cap : 1;
}

void Radial_setMode(int m) {
    if (m < 0) return;
    s_radial.mode = m;
    if (s_radial.mode == 1)
        for (RadialLine& l : s_radialTable.lines) l.brightness = 1.0f;
}

void Radial_setDecay(float d) {
    if (std::isfinite(d)) s_radial.decay = d;
}

void Radial_showLabels(int on) { s_radial.labelsOn = on; }

void Radial_configure(int stepDegrees, int m) {
    const int least = std::max(3, minStepForTable());
    s_radial.step = std::max(stepDegrees, least);
    Radial_setMode(m);
    Radial_updateLength();
}

// n lines round the circle; none asked for gives two (a step of 180).
void Radial_setNbLines(int n) {
    s_radial.step = n > 0 ? std::max(360 / n, minStepForTable()) : 180;
    Radial_updateLength();
}

void Radial_updateLength() {
    if (CRing_isOn()) s_radial.length = 2.0f * CRing_radius();
    else if (ARing_isOn()) s_radial.length = 2.0f * ARing_radius();
    else s_radial.length = CGrid_outerRadius();
    Radial_build();
}

// Far end of the line at screen bearing b, relative to the PPI centre: on
// the centred ring's circle when that ring is on, else on the off-centre
// ring's circle as last built (also while it is off: with both rings off the
// lines end where that ring would stand); at the line's length for a ray
// that misses the circle.
static void radialEnd(double b, double* ex, double* ey) {
    const double cx = g_radarView.centreX, cy = g_radarView.centreY;
    double px, py;
    const bool hit = CRing_isOn()
                         ? rayLeavesCircle(cx, cy, b, 2.0 * CRing_radius(), CRing_radius(), &px, &py)
                         : rayLeavesCircleAt(cx, cy, b, 2.0 * ARing_radius(), 0.0, cy, ARing_radius(), &px, &py);
    if (hit) {
        *ex = px - cx;
        *ey = py - cy;
        return;
    }
    *ex = std::sin(b) * s_radial.length;
    *ey = std::cos(b) * s_radial.length;
}

void Radial_build() {
    if (s_radialTable.capacity == 0 || s_radial.mode == 0) return;
    const int step = std::max(1, s_radial.step);
    const bool steady = (s_radial.mode == 1 || !g_runtime.decayOn);
    int count = 0;
    for (int d = 0; d < 360 && count < s_radialTable.capacity; d += step) {
        RadialLine& l = s_radialTable.lines[count++];
        double ex, ey;
        radialEnd((d + g_runtime.rotationOffset) * kDegToRad, &ex, &ey);
        l.endX = (float)ex;
        l.endY = (float)ey;
        // With a ring on the label sits halfway to it, else halfway along
        // the line's length.
        const double b = (d + g_runtime.rotationOffset) * kDegToRad;
        const bool ringOn = CRing_isOn() || ARing_isOn();
        l.labelX = Num_toShort(ringOn ? ex / 2.0 : std::sin(b) * s_radial.length / 2.0);
        l.labelY = Num_toShort(ringOn ? ey / 2.0 : std::cos(b) * s_radial.length / 2.0);
        l.degrees = (int16_t)d;
        l.bearing = (float)(d * kDegToRad);
        if (d % 90 == 0) l.label[0] = '\0';
        else snprintf(l.label, sizeof l.label, "%d\xB0", d);
        if (steady) {
            l.lit = 1;
            l.brightness = kRadialBuiltBrightness;
        } else {
            l.brightness = 0.0f;
        }
    }
    s_radial.count = count;
    for (int k = count; k < s_radialTable.capacity; k++) s_radialTable.lines[k].lit = 0;
}

// The line just behind the beam lights when the beam is within two frames'
// steps of it.
void Radial_sweep(float angle) {
    if (s_radial.count == 0 || s_radial.mode == 0 || !std::isfinite(angle)) return;
    const double a = Num_wrapTwoPi(angle);
    int k = Num_toInt(a / kDegToRad / std::max(1, s_radial.step));
    k = Num_clamp(k, 0, s_radial.count - 1);
    RadialLine& l = s_radialTable.lines[k];
    const double delta = Num_wrapPi(a - l.bearing);
    if (std::fabs(delta) < std::fabs(2.0 * g_runtime.wantedPeriod * Wiper_rate())) {
        l.lit = 1;
        l.brightness = g_runtime.gridContrast;
    }
}

void Radial_decay() {
    if (s_radial.mode != 2) return;
    for (int k = 0; k < s_radial.count; k++) {
        RadialLine& l = s_radialTable.lines[k];
        if (!l.lit) continue;
        l.brightness -= s_radial.decay;
        if (l.brightness < 0.0f) l.lit = 0;
    }
}

// The four cardinal lines are drawn brighter, north twice as wide.
void Radial_draw() {
    if (s_radial.count == 0 || s_radial.mode == 0) return;
    const bool smooth = Draw_beginSmooth(g_runtime.smoothLines);
    const float cx = g_radarView.centreX, cy = g_radarView.centreY;
    glLineWidth(1.0f);
    for (int k = 0; k < s_radial.count; k++) {
        const RadialLine& l = s_radialTable.lines[k];
        if (!l.lit) continue;
        const float f = l.degrees % 90 == 0 ? l.brightness * 1.2f : l.brightness;
        glColor3f(f * g_runtime.baseColor[0], f * g_runtime.baseColor[1], f * g_runtime.baseColor[2]);
        glLineWidth(l.degrees == 0 ? 2.0f : 1.0f);
        glBegin(GL_LINES);
        glVertex2f(cx, cy);
        glVertex2f(cx + l.endX, cy + l.endY);
        glEnd();
        if (f > 0.25f && s_radial.labelsOn) Radar_drawText(cx + l.labelX, cy + l.labelY, 0.2f, l.label);
    }
    Draw_endSmooth(smooth);
}

int   Radial_mode() { return s_radial.mode; }
int   Radial_step() { return s_radial.step; }
int   Radial_count() { return s_radial.count; }
float Radial_length() { return s_radial.length; }

const RadialLine* Radial_line(int k) {
    if (k < 0 || k >= s_radial.count) return nullptr;
    return &s_radialTable.lines[k];
}
