// grids.cpp -- the range rings of the PPI with sweep (CGrid) and the
// rectangular grid of the B-scope (Grid).
//
// CGrid keeps, for each of 181 rows (bearings 2r degrees plus the rotation
// offset), one point per ring. The sweep lights the row under the beam and
// the rows it skipped since the last frame; the decay fades them. Points
// are rebuilt from the view whenever it changes (CGrid_build callers: the
// sweep's sector, the bearing rings, the runtime's recompute). The tables
// are taken once by CGrid_init.
//
// Sections: Range rings: set-up, build, sweep and decay, drawing;
// B-scope grid.

#include "grids.h"

#include "draw.h"
#include "num.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Largest ring capacity accepted from a module's configuration.
static const int kMaxRingCapacity = 4096;
// Distance of ring 0 from the radar when built and when lit, km.
static const double kBuildRingStart = 0.02;
static const double kLightRingStart = 0.025;
// Brightness of a freshly built point, and the least brightness of a label
// direction that is drawn.
static const float kBuiltBrightness = 0.25f;
static const float kLabelMinBrightness = 0.25f;

struct CGridState {
    int   nbRings;                                   // rings wanted within the outer limit
    int   mode;                                      // 0 off, 1 steady, 2 swept with decay
    int   labelsOn;                                  // ring labels drawn
    int   labelBearings;                             // label directions in use, 1..5
    float decay;                                     // brightness lost per frame in mode 2
    int   usedPoints;                                // rings built by the last build
    int   lastRow;                                   // row lit by the previous sweep, -1 none
    float labelAngle[kCGridMaxLabelBearings];        // rad, bearing of each label direction
    float labelBrightness[kCGridMaxLabelBearings];   // brightness of each label direction
    float outerRadius;                               // screen length of 1.1 x the outer limit
};

static const CGridState kCGridDefaults = {20, 2, 1, 4, 0.008f, 0, -1, {0}, {0}, 0.0f};

struct CGridTables {
    int                     capacity;   // rings per row (maxCGridRings); 0 before CGrid_init
    std::vector<CGridPoint> points;     // kCGridRows x capacity, row-major
    std::vector<CGridLabel> labels;     // kCGridMaxLabelBearings x capacity
};

static CGridState  s_cgrid = kCGridDefaults;
static CGridTables s_cgridTables = {0, {}, {}};

static CGridPoint& pointAt(int row, int ring) {
    return s_cgridTables.points[(size_t)row * s_cgridTables.capacity + ring];
}

static CGridLabel& labelAt(int bearing, int ring) {
    return s_cgridTables.labels[(size_t)bearing * s_cgridTables.capacity + ring];
}

// ---- Range rings: set-up

void CGrid_init(int maxRings) {
    const int capacity = Num_clamp(maxRings, 0, kMaxRingCapacity);
    s_cgridTables.capacity = capacity;
    s_cgridTables.points.assign((size_t)kCGridRows * capacity, CGridPoint{});
    s_cgridTables.labels.assign((size_t)kCGridMaxLabelBearings * capacity, CGridLabel{});
    s_cgrid = kCGridDefaults;
}

void CGrid_setDecay(float d) {
    if (std::isfinite(d)) s_cgrid.decay = d;
}

void CGrid_setMode(int m) {
    if (m >= 0) s_cgrid.mode = m;
}

void CGrid_setLabelBearings(int n) { s_cgrid.labelBearings = Num_clamp(n, 1, kCGridMaxLabelBearings); }
void CGrid_showLabels(int on) { s_cgrid.labelsOn = on; }

void CGrid_setNbRings(int n) {
    s_cgrid.usedPoints = 0;
    s_cgrid.nbRings = n;
    CGrid_build();
}

void CGrid_configure(int n, int m) {
    s_cgrid.usedPoints = 0;
    s_cgrid.nbRings = n;
    CGrid_setMode(m);
    CGrid_build();
}

// The farthest range the screen can show: the scale, plus the distance the
// PPI centre has moved off the middle, in km.
float CGrid_outerLimit() {
    const float scale = g_radarView.scale;
    const float cx = g_radarView.centreX, cy = g_radarView.centreY;
    if (cx == 0.0f && cy == 0.0f) return scale;
    const double k = Radar_kmToScreen();
    if (!(k > 0.0) || !std::isfinite(k)) return scale;
    return (float)(scale + std::sqrt((double)cx * cx + (double)cy * cy) / k);
}

float CGrid_outerRadius() { return s_cgrid.outerRadius; }

// ---- Range rings: build

// The active bearing ring is the display's edge: what lies outside is hidden.
static int hiddenByBearingRing(double sx, double sy) {
    if (CRing_isOn()) return CRing_isOutside(Num_toInt(sx), Num_toInt(sy), 0);
    if (ARing_isOn()) return ARing_isOutside(Num_toInt(sx), Num_toInt(sy), 0);
    return 0;
}

// Labels below 10 km show a tenth; farther ones the whole distance.
static void formatRingLabel(char* text, size_t size, double km) {
    if (km < 10.0) snprintf(text, size, "%.1f", km);
    else snprintf(text, size, "%d", Num_roundToInt(km));
}

static void buildRows(int rings, double step, double k) {
    const double cx = g_radarView.centreX, cy = g_radarView.centreY;
    for (int r = 0; r < kCGridRows; r++) {
        const double a = (2.0 * r + g_runtime.rotationOffset) * M_PI / 180.0;
        const double sa = std::sin(a), ca = std::cos(a);
        for (int i = 0; i < rings; i++) {
            const double d = kBuildRingStart + i * step;
            const double s = d * k;
            CGridPoint& p = pointAt(r, i);
            p.distance = (float)d;
            p.brightness = kBuiltBrightness;
            p.x = Num_toShort(sa * s);
            p.y = Num_toShort(ca * s);
            p.visible = hiddenByBearingRing(p.x + cx, p.y + cy) ? 0 : 1;
        }
    }
}

// Every label table holds all the rings of the capacity, beyond the outer
// limit too; the drawing picks the ones whose rings are drawn.
static void buildLabels(double step, double k) {
    const double cx = g_radarView.centreX, cy = g_radarView.centreY;
    const int n = s_cgrid.labelBearings;
    for (int j = 0; j < n; j++) {
        double angle = 2.0 * M_PI / n * j;
        if (angle > M_PI + 0.1) angle -= 2.0 * M_PI;
        s_cgrid.labelAngle[j] = (float)angle;
        const double sa = std::sin(angle), ca = std::cos(angle);
        for (int i = 0; i < s_cgridTables.capacity; i++) {
            const double d = kBuildRingStart + i * step;
            CGridLabel& l = labelAt(j, i);
            l.distance = (float)d;
            l.x = Num_toShort(sa * d * k);
            l.y = Num_toShort(ca * d * k);
            l.visible = hiddenByBearingRing(l.x + cx, l.y + cy) ? 0 : 1;
            formatRingLabel(l.text, sizeof l.text, d);
        }
    }
}

// Each build starts from no rings, so a view with fewer rings leaves none
// of the old ones behind. The points are built whatever the mode, so that
// switching the rings on shows the current view at once.
void CGrid_build() {
    if (s_cgridTables.capacity == 0) return;
    s_cgrid.usedPoints = 0;
    s_cgrid.lastRow = -1;
    for (float& b : s_cgrid.labelBrightness) b = 0.0f;
    const double k = Radar_kmToScreen();
    const double e = 1.1 * CGrid_outerLimit();
    const double radius = e * k;
    s_cgrid.outerRadius = std::isfinite(radius) ? (float)radius : 0.0f;
    if (s_cgrid.nbRings <= 0 || !(e > 0.0) || !(k > 0.0) || !std::isfinite(radius)) return;
    int step = Num_toInt(e / s_cgrid.nbRings);
    if (step < 1) step = 1;
    int rings = 0;
    while (rings < s_cgridTables.capacity && kBuildRingStart + rings * (double)step - 1.0 <= e) rings++;
    buildRows(rings, step, k);
    buildLabels(step, k);
    s_cgrid.usedPoints = rings;
}

void CGrid_resetSweepMark() { s_cgrid.lastRow = -1; }

// ---- Range rings: sweep and decay

// Row of the sweep angle: 181 rows over the full turn, negative angles
// counted from 2 pi.
static int rowOfAngle(double angle) {
    const double twoPi = 2.0 * M_PI;
    const double row = angle >= 0.0 ? std::floor(angle * kCGridRows / twoPi)
                                    : std::floor((angle * kCGridRows + kCGridRows * twoPi) / twoPi);
    return Num_clamp(Num_toInt(row), 0, kCGridRows - 1);
}

// Only the rings of the last build are lit; lighting never adds rings.
void CGrid_lightRow(int row) {
    if (s_cgridTables.capacity == 0 || row < 0 || row >= kCGridRows || s_cgrid.nbRings <= 0) return;
    const double limit = CGrid_outerLimit();
    const double step = limit / s_cgrid.nbRings;
    for (int i = 0; i < s_cgrid.usedPoints; i++) {
        if (kLightRingStart + i * step > limit) break;
        pointAt(row, i).brightness = g_runtime.gridContrast;
    }
}

// A label direction lights when the sweep is within one frame's step of it,
// measured across +-pi so that the south label lights in either sense.
static void lightLabels(double angle) {
    const double tolerance = std::fabs(g_runtime.wantedPeriod * Wiper_rate());
    for (int j = 0; j < s_cgrid.labelBearings; j++) {
        if (std::fabs(Num_wrapPi(s_cgrid.labelAngle[j] - angle)) < tolerance) {
            s_cgrid.labelBrightness[j] = g_runtime.gridContrast;
            return;
        }
    }
}

// Lights the rows the beam passed over since the previous step, from the
// previous row towards the new one (which the caller lights itself).
static void lightSkippedRows(int row) {
    const int last = s_cgrid.lastRow;
    const int gap = std::abs(row - last);
    if (gap > 90) {
        if (last < 90.5) {
            for (int r = last; r >= 0; r--) CGrid_lightRow(r);
            for (int r = kCGridRows - 1; r > row; r--) CGrid_lightRow(r);
        } else {
            for (int r = last; r < kCGridRows; r++) CGrid_lightRow(r);
            for (int r = 0; r < row; r++) CGrid_lightRow(r);
        }
    } else if (gap > 1) {
        const int dir = row > last ? 1 : -1;
        for (int r = last; r != row; r += dir) CGrid_lightRow(r);
    }
}

void CGrid_sweep(float angle) {
    if (s_cgridTables.capacity == 0 || s_cgrid.mode == 0 || !std::isfinite(angle)) return;
    double a = angle;
    if (a < -M_PI || a > M_PI) a = Num_wrapPi(a);
    const int row = rowOfAngle(a);
    lightLabels(a);
    CGrid_lightRow(row);
    if (s_cgrid.lastRow != -1) lightSkippedRows(row);
    s_cgrid.lastRow = row;
}

void CGrid_decay() {
    if (s_cgridTables.capacity == 0 || s_cgrid.mode != 2) return;
    for (int r = 0; r < kCGridRows; r++) {
        for (int i = 0; i < s_cgrid.usedPoints; i++) {
            CGridPoint& p = pointAt(r, i);
            if (p.visible && p.brightness > 0.01f) p.brightness -= s_cgrid.decay;
        }
    }
    for (int j = 0; j < s_cgrid.labelBearings; j++)
        if (s_cgrid.labelBrightness[j] > 0.01f) s_cgrid.labelBrightness[j] -= s_cgrid.decay;
}

// ---- Range rings: drawing

static void setColorTimesBase(float f) {
    glColor3f(f * g_runtime.baseColor[0], f * g_runtime.baseColor[1], f * g_runtime.baseColor[2]);
}

// One ring: every pair of neighbouring visible points is a segment in the
// colour of its first point; a hidden point breaks the ring.
static void drawRing(int i, float cx, float cy) {
    glBegin(GL_LINES);
    for (int r = 0; r + 1 < kCGridRows; r++) {
        const CGridPoint& p = pointAt(r, i);
        const CGridPoint& q = pointAt(r + 1, i);
        if (!p.visible || !q.visible) continue;
        setColorTimesBase(p.brightness);
        glVertex2f(p.x + cx, p.y + cy);
        glVertex2f(q.x + cx, q.y + cy);
    }
    glEnd();
}

// Draws the rings inside the outer limit; returns the index of the last one
// drawn, -1 when none.
static int drawRings(double limit, float cx, float cy) {
    const int limitKm = Num_toInt(limit);
    int last = -1;
    for (int i = 0; i < s_cgrid.usedPoints; i++) {
        if (Num_toInt(pointAt(0, i).distance) > limitKm) continue;
        drawRing(i, cx, cy);
        last = i;
    }
    return last;
}

// The more rings there are, the more are skipped between two labels: with
// skip n, the rings n, 2n + 1, 3n + 2, ... are labelled (ring 0 never).
static int labelSkip(int lastRing) {
    if (lastRing > 20) return 3;
    if (lastRing > 15) return 2;
    if (lastRing > 10) return 1;
    return 0;
}

// The labels are a run of strings: nothing else is drawn among them.
static void drawLabels(int lastRing, double limit, float cx, float cy) {
    if (lastRing < 0 || s_cgrid.nbRings <= 0) return;
    const int skip = labelSkip(lastRing);
    const double step = limit / s_cgrid.nbRings;
    Draw_beginTextRun();
    for (int j = 0; j < s_cgrid.labelBearings; j++) {
        if (s_cgrid.labelBrightness[j] < kLabelMinBrightness) continue;
        setColorTimesBase(s_cgrid.labelBrightness[j]);
        int c = 0;
        for (int i = 0; i <= lastRing && i < s_cgridTables.capacity && i * step <= limit; i++) {
            if (i > 0 && c >= skip) {
                const CGridLabel& l = labelAt(j, i);
                if (s_cgrid.labelsOn && l.visible) Radar_drawText(l.x + cx, l.y + cy, 0.2f, l.text);
                c = 0;
            } else {
                c += 1;
            }
        }
    }
    Draw_endTextBatch();
}

void CGrid_draw() {
    if (s_cgridTables.capacity == 0 || s_cgrid.mode == 0 || Wiper_isDragging()) return;
    const bool smooth = Draw_beginSmooth(g_runtime.smoothLines);
    glLineWidth(1.0f);
    const double limit = CGrid_outerLimit();
    const float cx = g_radarView.centreX, cy = g_radarView.centreY;
    const int lastRing = drawRings(limit, cx, cy);
    drawLabels(lastRing, limit, cx, cy);
    Draw_endSmooth(smooth);
}

// ---- Range rings: read-outs

int CGrid_mode() { return s_cgrid.mode; }
int CGrid_capacity() { return s_cgridTables.capacity; }
int CGrid_usedPoints() { return s_cgrid.usedPoints; }
int CGrid_lastRow() { return s_cgrid.lastRow; }
int CGrid_labelBearings() { return s_cgrid.labelBearings; }

const CGridPoint* CGrid_point(int row, int ring) {
    if (row < 0 || row >= kCGridRows || ring < 0 || ring >= s_cgridTables.capacity) return nullptr;
    return &pointAt(row, ring);
}

const CGridLabel* CGrid_label(int bearing, int ring) {
    if (bearing < 0 || bearing >= kCGridMaxLabelBearings || ring < 0 || ring >= s_cgridTables.capacity)
        return nullptr;
    return &labelAt(bearing, ring);
}

float CGrid_labelAngle(int bearing) {
    if (bearing < 0 || bearing >= kCGridMaxLabelBearings) return 0.0f;
    return s_cgrid.labelAngle[bearing];
}

float CGrid_labelBrightness(int bearing) {
    if (bearing < 0 || bearing >= kCGridMaxLabelBearings) return 0.0f;
    return s_cgrid.labelBrightness[bearing];
}

// ---- B-scope grid

// Tolerance of the step counts: steps like scale / 10 are not exact in floats.
static const double kGridEps = 1e-4;
// Most azimuth lines drawn in one frame.
static const int kMaxAzimuthLines = 1000;

struct GridState {
    int   mode;               // 0 off, 1 drawn
    float rangeStep;          // km between range lines
    float rangeLabelStep;     // km between labelled range lines
    float azimuthStep;        // degrees between azimuth lines
    float azimuthLabelStep;   // degrees between labelled azimuth lines
};

static GridState s_grid = {0, 10.0f, 50.0f, 5.0f, 20.0f};

void Grid_init() {
    Grid_setRangeSteps(10.0f, 50.0f);
    Grid_setAzimuthSteps(5.0f, 20.0f);
    Grid_setMode(1);
}

void Grid_setMode(int m) { s_grid.mode = m; }

void Grid_setRangeSteps(float step, float labelStep) {
    if (!std::isfinite(step) || !std::isfinite(labelStep)) return;
    s_grid.rangeStep = step;
    s_grid.rangeLabelStep = labelStep;
}

void Grid_setAzimuthSteps(float step, float labelStep) {
    if (!std::isfinite(step) || !std::isfinite(labelStep)) return;
    s_grid.azimuthStep = step;
    s_grid.azimuthLabelStep = labelStep;
}

int Grid_mode() { return s_grid.mode; }
float Grid_rangeStep() { return s_grid.rangeStep; }
float Grid_rangeLabelStep() { return s_grid.rangeLabelStep; }

static void drawLine(float x0, float y0, float x1, float y1) {
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

// Range lines from the bottom (0 km) to the top (the scale). A step that
// gives fewer than 10 or more than 20 lines is replaced by scale / 10.
static void drawRangeLines(float x0, float x1, float y0, float b) {
    const double scale = g_radarView.scale;
    if (!(scale > 0.0) || !std::isfinite(scale)) return;
    double m = scale / s_grid.rangeStep;
    if (!std::isfinite(m) || m < 10.0 - kGridEps || m > 20.0 + kGridEps) {
        Grid_setRangeSteps((float)(scale / 10.0), (float)(scale / 5.0));
        m = scale / s_grid.rangeStep;
    }
    const double spacing = 1.9 * g_radarView.viewHeight / m;
    double sinceLabel = 0.0;
    for (int k = 0; k <= m + kGridEps; k++) {
        const float y = (float)(y0 + k * spacing);
        if (k > 0) sinceLabel += s_grid.rangeStep;
        const bool label = (k == 0 || sinceLabel >= s_grid.rangeLabelStep - kGridEps);
        if (label) sinceLabel = 0.0;
        setColorTimesBase(label ? b : 0.5f * b);
        drawLine(x0, y, x1, y);
        if (!label || b <= 0.25f) continue;
        const double km = k * (double)s_grid.rangeStep;
        char text[32];
        if (std::fabs(km - std::nearbyint(km)) < kGridEps) snprintf(text, sizeof text, "%d km", Num_roundToInt(km));
        else snprintf(text, sizeof text, "%.1f km", km);
        Radar_drawText(x0 + 8, y + 5, 0.2f, text);
    }
}

// Whole degrees of an azimuth line, in -180..180. The angle comes from
// float radians and carries their rounding (the full circle ends at
// +-180.0000084): within kGridEps of a whole degree it counts as that
// degree, so the edges read -180 and 180, not 179 and 179.
static int azimuthLabel(double alpha) {
    if (alpha > 180.0 + kGridEps) alpha -= 360.0;
    if (alpha < -180.0 - kGridEps) alpha += 360.0;
    return Num_toInt(alpha + (alpha < 0.0 ? -kGridEps : kGridEps));
}

// Azimuth lines across the sweep's sector, left to right, with a label
// every azimuthLabelStep degrees from the sector start.
static void drawAzimuthLines(float x0, float y0, float y1, float b) {
    const double step = s_grid.azimuthStep;
    if (!(step > 0.0) || !std::isfinite(step)) return;
    double start, end;
    Wiper_sectorLimits(&start, &end);
    const double offset = Wiper_beamOffset();
    const double a0 = (offset + start) * 180.0 / M_PI;
    const double a1 = (offset + end) * 180.0 / M_PI;
    double m = (a1 - a0) / step;
    if (m == 0.0) m = 1.0;
    if (m < 0.0 || !std::isfinite(m)) return;
    const double maxK = 360.0 / step + kGridEps;
    const double spacing = 1.9 * g_radarView.viewWidth / m;
    double nextLabel = a0;
    for (int k = 0; k <= m + kGridEps && k <= maxK && k < kMaxAzimuthLines; k++) {
        const float x = (float)(x0 + k * spacing);
        const double alpha = a0 + k * step;
        const bool label = alpha >= nextLabel - kGridEps;
        if (label) nextLabel += s_grid.azimuthLabelStep;
        setColorTimesBase(label ? b : 0.5f * b);
        drawLine(x, y0, x, y1);
        if (!label || b <= 0.25f) continue;
        char text[16];
        snprintf(text, sizeof text, "%d", azimuthLabel(alpha));
        Radar_drawText(x - 8.0f * (float)strlen(text), y0 - 25, 0.2f, text);
    }
}

void Grid_draw() {
    if (s_grid.mode == 0) return;
    const float x0 = -0.95f * g_radarView.viewWidth, x1 = 0.95f * g_radarView.viewWidth;
    const float y0 = -0.95f * g_radarView.viewHeight, y1 = 0.95f * g_radarView.viewHeight;
    const float b = g_runtime.gridContrast;
    const bool smooth = Draw_beginSmooth(g_runtime.smoothLines);
    glLineWidth(1.0f);
    drawRangeLines(x0, x1, y0, b);
    drawAzimuthLines(x0, y0, y1, b);
    Draw_endSmooth(smooth);
}
