// pe_view.cpp -- the panel engine's geometry: the radar view (range, scale,
// PPI centre, labels), the PPI range rings, the B-scope grid, the radial
// bearing lines and the sweep with its centre drag.
//
// Everything is fixed-size and set by the panel's plugs, by Radar_init and
// by the runtime's frame. Screen units are GL units of a view spanning -R..R
// on both axes, R being the runtime's window size. State: s_view, s_rings,
// s_grid, s_radials, s_wiper.
//
// Sections: view, rings, B-scope grid, radials, sweep.

#include "pe.h"
#include "num.h"

#include <GL/gl.h>
#include <GL/glut.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pe {

static const float kGreen[3] = {0.29f, 0.59f, 0.35f};   // rings, sweep, traces
static const float kMagenta[3] = {0.98f, 0.25f, 0.92f}; // drag square, selection

static int R() { return Runtime_getWindowSize(); }

// ---- View ----

struct ViewState {
    float range;        // km
    float scale;        // km shown at the radius R
    float rangeRatio;   // range / scale
    int   centreX, centreY;
    int   labels;
    int   colorize;
};
static ViewState s_view = {300, 100, 3, 0, 0, 1, 0};

static float centreDistance() {
    return (float)std::sqrt((double)s_view.centreX * s_view.centreX + (double)s_view.centreY * s_view.centreY);
}

float Radar_range() { return s_view.range; }
float Radar_scale() { return s_view.scale; }
float Radar_getRangeRatio() { return s_view.rangeRatio; }
int   Radar_centreX() { return s_view.centreX; }
int   Radar_centreY() { return s_view.centreY; }
float Radar_kmToPixels(float km) { return km / s_view.scale * (float)R(); }
float CGrid_outerLimit() { return s_view.scale + centreDistance() * s_view.range / (float)R(); }
float Radar_outerRange() { return s_view.range + centreDistance() * s_view.range / (float)R(); }
float Radar_outerPixels() { return centreDistance() + (float)R(); }
void  Radar_displayUnits(int on) { s_view.labels = on; }
int   Radar_unitsShown() { return s_view.labels; }
void  Radar_colorize(int on) { s_view.colorize = on; }
int   Radar_isColorized() { return s_view.colorize; }

// Every km-to-screen factor divides by the scale, so a scale of 0 or less
// (or a range that is not a number) is refused and the view stays as it was.
void Radar_setScale(float range, float scale) {
    if (!std::isfinite(range) || !std::isfinite(scale) || scale <= 0 || range <= 0) return;
    s_view.range = range;
    s_view.scale = scale;
    s_view.rangeRatio = range / scale;
    PPIMode_project();
    ARMode_setRange();
    BMode_rebuild();
    CGrid_build();
    Radial_updateLength();
    Wiper_updateLength();
}

void Radar_setRanges(float range, float scale) {
    Radar_setScale(range, scale);
    PPIMode_setOffset(0, 0);
    s_view.labels = 1;
    s_view.colorize = 0;
    PPIMode_setEchoHook(nullptr);
    PPIMode_clearCells();
}

// The degree sign of the labels is the single byte 0xB0, which the stroke
// font lacks: it is drawn as a small raised ring of the font's size.
static void strokeDegree() {
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 12; i++) {
        const double a = i * M_PI / 6;
        glVertex2d(20 + 12 * std::cos(a), 90 + 12 * std::sin(a));
    }
    glEnd();
    glTranslatef(50, 0, 0);
}

void Radar_drawStrokeText(int x, int y, float size, const char* text) {
    if (!s_view.labels || !text || !*text) return;
    glPushMatrix();
    glTranslatef((float)x, (float)y, 0);
    glScalef(size, size, size);
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p == 0xB0) strokeDegree();
        else if (*p >= 32 && *p < 127) glutStrokeCharacter(GLUT_STROKE_ROMAN, *p);
    }
    glPopMatrix();
}

// The pointer's bearing is taken with atan2, so every quadrant and the
// axes themselves come out right. Wide products are computed in 64 bits.
void Radar_windowToScreen(int x, int y, int* outX, int* outY) {
    const long long r = R();
    const long long gx = ((long long)x * 2 * r - r * r) / r - s_view.centreX;
    const long long gy = (-2 * r * (long long)y + r * r) / r - s_view.centreY;
    const double t = std::sqrt((double)gx * gx + (double)gy * gy);
    const double angle = std::atan2((double)gx, (double)gy);
    *outX = Num_toShort(std::sin(angle) * t) + s_view.centreX;
    *outY = Num_toShort(std::cos(angle) * t) + s_view.centreY;
}

static void setCentre(int* field, float f) {
    if (!std::isfinite(f)) return;
    f = Num_clamp(f, -1.0f, 1.0f);
    *field = Num_toInt((double)R() * f);
    Wiper_updateLength();
    Measure_setOrigin(PPIMode_ruler(), s_view.centreX, s_view.centreY);
    if (Wiper_dragging()) return;
    CGrid_build();
    Radial_updateLength();
    Wiper_updateLength();
    PPIMode_project();
    ARMode_setRange();
    BMode_rebuild();   // its range axis ends at the outer limit, which the centre moves
}

void PPIMode_setXOffset(float f) { setCentre(&s_view.centreX, f); }
void PPIMode_setYOffset(float f) { setCentre(&s_view.centreY, f); }
void PPIMode_setOffset(float fx, float fy) {
    PPIMode_setXOffset(fx);
    PPIMode_setYOffset(fy);
}

// ---- Rings ----

struct RingLabel { float radius; int x, y; char text[16]; };
struct RingState {
    int   mode;          // 0 off, 1 steady, 2 swept
    int   nbRings;       // intervals dividing the range
    int   ringCount;     // one more than the highest ring index written
    float decay;         // brightness lost per frame in swept mode
    RingEntry rows[kRingRows][kRingsPerRow];
    float outerPixels;   // where the last build stopped: radial and sweep length
    float beamMemory;    // last beam angle, for the fill-in rows of a fast sweep
    int   labelCount;
    float labelBearing[kLabelBearings];
    float labelBright[kLabelBearings];
    RingLabel labels[kLabelBearings][kRingsPerRow];
};
static RingState s_rings;

int CGrid_rowOf(float a) {
    if (!std::isfinite(a)) return 0;
    double deg = a * 180.0 / M_PI;
    if (deg < 0) deg += 360;
    return Num_clamp(Num_toInt(deg / 2), 0, kRingRows - 1);
}

int   CGrid_mode() { return s_rings.mode; }
float CGrid_decayValue() { return s_rings.decay; }
int   CGrid_ringCount() { return s_rings.ringCount; }
float CGrid_ringOuterPixels() { return s_rings.outerPixels; }
float CGrid_labelBrightness(int i) { return (i >= 0 && i < kLabelBearings) ? s_rings.labelBright[i] : 0; }
const RingEntry& CGrid_entry(int row, int ring) {
    return s_rings.rows[Num_clamp(row, 0, kRingRows - 1)][Num_clamp(ring, 0, kRingsPerRow - 1)];
}

// Switching the rings back on rebuilds them, since a build in mode 0 did nothing.
void CGrid_setMode(int mode) {
    const int was = s_rings.mode;
    s_rings.mode = mode;
    if (was == 0 && mode != 0) {
        CGrid_build();
        Radial_updateLength();
        Wiper_updateLength();
    }
}
void CGrid_setDecay(float d) { if (std::isfinite(d)) s_rings.decay = d; }
void CGrid_setLabelBearings(int n) { s_rings.labelCount = Num_clamp(n, 0, kLabelBearings); }

void CGrid_configure(int rings, int mode) {
    s_rings.nbRings = rings > 0 ? rings : 1;
    s_rings.ringCount = 0;
    s_rings.mode = mode;
    CGrid_build();
}

static double ringStep() { return (double)s_view.range / s_rings.nbRings; }

static void buildLabels(double step) {
    for (int i = 0; i < s_rings.labelCount; i++) {
        const float b = (float)Num_wrapPi(6.2831855f / s_rings.labelCount * i);
        s_rings.labelBearing[i] = b;
        s_rings.labelBright[i] = 0;
        for (int k = 0; k < kRingsPerRow; k++) {
            RingLabel& l = s_rings.labels[i][k];
            l.radius = (float)(k * step + 0.02);
            snprintf(l.text, sizeof l.text, "%d", Num_toInt(l.radius));
            const float p = Radar_kmToPixels(l.radius);
            l.x = Num_toInt(std::sin(b) * p) + s_view.centreX;
            l.y = Num_toInt(std::cos(b) * p) + s_view.centreY;
        }
    }
}

// Rings lie every range / nbRings km from 0.02 km out to the outer limit.
// Entries beyond the rings of this build are cleared, so rings of an
// earlier, larger view do not linger.
void CGrid_build() {
    if (s_rings.mode == 0) return;
    const double step = ringStep();
    const double limit = CGrid_outerLimit();
    double r = 0.02;
    for (int c = 0; c < kRingRows - 1; c++) {
        const double bearing = 2.0 * c * kDegToRad;
        int j = 0;
        for (r = 0.02; r - 1 <= s_view.range && r <= limit; r += step, j++) {
            if (j >= kRingsPerRow) continue;
            RingEntry& e = s_rings.rows[c][j];
            const float p = Radar_kmToPixels((float)r);
            e.radius = (float)r;
            e.visible = 1;
            e.brightness = 0.5f;
            e.x = Num_toShort(std::sin(bearing) * p + s_view.centreX);
            e.y = Num_toShort(std::cos(bearing) * p + s_view.centreY);
            if (j + 1 > s_rings.ringCount) s_rings.ringCount = j + 1;
        }
        for (; j < kRingsPerRow; j++) s_rings.rows[c][j].visible = 0;
    }
    buildLabels(step);
    s_rings.outerPixels = Radar_kmToPixels((float)r);
    s_rings.beamMemory = Wiper_position();
}

void CGrid_rebuild() { CGrid_build(); }

static void lightRow(float a) {
    if (s_rings.mode == 0) return;
    const float value = Runtime_getGridContrast() / 4;
    const double step = ringStep();
    RingEntry* row = s_rings.rows[CGrid_rowOf(a)];
    for (int j = 0; j < kRingsPerRow && 0.025 + j * step - 1 < s_view.range; j++) {
        row[j].brightness = value;
        if (j + 1 > s_rings.ringCount) s_rings.ringCount = j + 1;
    }
    for (int i = 0; i < s_rings.labelCount; i++) {
        if (std::fabs(Num_wrapPi(a - s_rings.labelBearing[i])) < 0.0349066) {
            s_rings.labelBright[i] = value;
            break;
        }
    }
}

// A fast beam jumps over rows between frames; those are lit from the
// remembered angle so the rings do not flicker.
void CGrid_sweep(float a) {
    lightRow(a);
    if (Wiper_isFast()) {
        const float d = std::fabs(a - s_rings.beamMemory);
        const float sign = (float)Wiper_rSign();
        if (d > 0.0698132f && d < 0.1745329f) {
            lightRow(a - d / 3 * sign);
            lightRow(a - 2 * d / 3 * sign);
        } else if (d > 0.0349066f && d < 0.1745329f) {
            lightRow(a - d / 2 * sign);
        }
    }
    s_rings.beamMemory = a;
}

void CGrid_turn() {
    if (s_rings.mode != 0) s_rings.beamMemory = Wiper_position();
}

void CGrid_decay() {
    if (s_rings.mode != 2) return;
    for (int c = 0; c < kRingRows - 1; c++)
        for (RingEntry& e : s_rings.rows[c])
            if (e.visible && e.brightness > 0.01f) e.brightness -= s_rings.decay;
    for (int i = 0; i < s_rings.labelCount; i++)
        if (s_rings.labelBright[i] > 0.01f) s_rings.labelBright[i] -= s_rings.decay;
}

static void ringColour(float b) { glColor3f(b * kGreen[0], b * kGreen[1], b * kGreen[2]); }

static void drawRingLabels(int lastRing) {
    const int n = lastRing > 20 ? 3 : lastRing > 15 ? 2 : lastRing > 10 ? 1 : 0;
    const double step = ringStep();
    const double bound = CGrid_outerLimit();
    for (int i = 0; i < s_rings.labelCount; i++) {
        ringColour(s_rings.labelBright[i]);
        int skipped = 0;
        for (int k = 0; k < kRingsPerRow && k * step + 0.02 <= bound; k++) {
            if (k != 0 && skipped >= n) {
                const RingLabel& l = s_rings.labels[i][k];
                Radar_drawStrokeText(l.x, l.y, 0.2f, l.text);
                skipped = 0;
            } else {
                skipped++;
            }
        }
    }
}

// Each 2-degree segment takes the colour of its end row, so the lit row
// under the beam shows as a bright arc.
void CGrid_draw() {
    if (s_rings.mode == 0 || Wiper_dragging()) return;
    glLineWidth(1);
    int last = 0;
    const float limit = CGrid_outerLimit();
    glBegin(GL_LINES);
    for (int j = 0; j < s_rings.ringCount && j < kRingsPerRow; j++) {
        const RingEntry& first = s_rings.rows[0][j];
        if (first.radius > limit || !first.visible) continue;
        last = j;
        for (int c = 1; c <= kRingRows - 1; c++) {
            const RingEntry& a = s_rings.rows[c - 1][j];
            const RingEntry& b = s_rings.rows[c == kRingRows - 1 ? 0 : c][j];
            ringColour(b.brightness);
            glVertex2i(a.x, a.y);
            glVertex2i(b.x, b.y);
        }
    }
    glEnd();
    drawRingLabels(last);
}

// ---- B-scope grid ----

struct GridState {
    int mode;                         // 0 off
    int rangeLine, rangeLabel;        // km
    int azimuthLine, azimuthLabel;    // degrees
};
static GridState s_grid = {1, 10, 50, 5, 20};

void Grid_init() {
    Grid_setRangeSteps(10, 50);
    Grid_setAzimuthSteps(5, 20);
    s_grid.mode = 1;
}
void Grid_setMode(int mode) { s_grid.mode = mode; }
int  Grid_mode() { return s_grid.mode; }
void Grid_setRangeSteps(int line, int label) {
    if (line > 0 && label > 0) { s_grid.rangeLine = line; s_grid.rangeLabel = label; }
}
void Grid_setAzimuthSteps(int line, int label) {
    if (line > 0 && label > 0) { s_grid.azimuthLine = line; s_grid.azimuthLabel = label; }
}

// The lines are placed with the B-scope's own projections, so a blob at
// 30 degrees and 50 km sits on the 30-degree and 50 km lines.
void Grid_draw() {
    if (s_grid.mode == 0) return;
    glLineWidth(1);
    const int L = Num_toInt(0.95 * R());
    const float g = Runtime_getGridContrast() / 10;
    char text[24];
    const int a0 = Num_toInt((Wiper_sectorStart() + Wiper_beamOffset()) * kRadToDeg);
    const int a1 = Num_toInt((Wiper_sectorEnd() + Wiper_beamOffset()) * kRadToDeg);
    int nextLabel = a0;
    for (int deg = a0; deg <= a1; deg += s_grid.azimuthLine) {
        const int x = BMode_azimuthToX((float)(deg * kDegToRad));
        const bool labelled = deg >= nextLabel;
        const float grey = labelled ? g : g / 2;
        glColor3f(grey, grey, grey);
        if (labelled) {
            snprintf(text, sizeof text, "%d", deg);
            Radar_drawStrokeText(x - 8 * (int)strlen(text), -L - 25, 0.2f, text);
            nextLabel += s_grid.azimuthLabel;
        }
        glBegin(GL_LINES);
        glVertex2i(x, -L);
        glVertex2i(x, L);
        glEnd();
    }
    const int limit = Num_toInt(CGrid_outerLimit());
    int nextRange = 0;
    for (int km = 0; km <= limit; km += s_grid.rangeLine) {
        const int y = BMode_rangeToY((float)km);
        const bool labelled = km >= nextRange;
        const float grey = labelled ? g : g / 2;
        glColor3f(grey, grey, grey);
        if (labelled) {
            snprintf(text, sizeof text, "%d km", nextRange);
            Radar_drawStrokeText(-L + 5, y + 5, 0.22f, text);
            nextRange += s_grid.rangeLabel;
        }
        glBegin(GL_LINES);
        glVertex2i(-L, y);
        glVertex2i(L, y);
        glEnd();
    }
}

// ---- Radials ----

// Steps below 5 degrees would need more entries than the table holds.
constexpr int kMinRadialStep = 5;

struct RadialState {
    int   mode;      // 0 off, 1 steady, 2 swept
    int   step;      // degrees
    float length;    // GL units
    float decay;
    RadialEntry entries[kRadials];
};
static RadialState s_radials;

int   Radial_mode() { return s_radials.mode; }
int   Radial_step() { return s_radials.step; }
float Radial_decayValue() { return s_radials.decay; }
const RadialEntry& Radial_entry(int i) { return s_radials.entries[Num_clamp(i, 0, kRadials - 1)]; }
void  Radial_setDecay(float d) { if (std::isfinite(d)) s_radials.decay = d; }

void Radial_setMode(int mode) {
    const int was = s_radials.mode;
    s_radials.mode = mode;
    if (was == 0 && mode != 0) Radial_updateLength();
}

void Radial_configure(int stepDegrees, int mode) {
    s_radials.step = stepDegrees >= kMinRadialStep ? stepDegrees : kMinRadialStep;
    Radial_setMode(mode);
    Radial_updateLength();
}

void Radial_updateLength() {
    s_radials.length = s_rings.outerPixels;
    Radial_build();
}

void Radial_build() {
    if (s_radials.mode == 0) return;
    for (int a = 0, i = 0; a < 360 && i < kRadials; a += s_radials.step, i++) {
        RadialEntry& e = s_radials.entries[i];
        const double rad = a * kDegToRad;
        e.x = Num_toShort(std::sin(rad) * s_radials.length);
        e.y = Num_toShort(std::cos(rad) * s_radials.length);
        e.labelX = Num_toShort(std::sin(rad) * s_radials.length / 1.5);
        e.labelY = Num_toShort(std::cos(rad) * s_radials.length / 1.5);
        e.bearing = (float)rad;
        e.degrees = (float)a;
        if (a == 0) e.label[0] = 0;
        else snprintf(e.label, sizeof e.label, "%d\xB0", a > 180 ? a - 360 : a);
        if (s_radials.mode == 1) {
            e.visible = 1;
            e.brightness = 0.5f;
        } else {
            e.brightness = 0;
        }
    }
}

static int radialCount() { return Num_clamp((359 / s_radials.step) + 1, 0, kRadials); }

void Radial_sweep(float a) {
    if (s_radials.mode == 0 || !std::isfinite(a)) return;
    if (a < 0) a += 2 * (float)M_PI;
    const int i = Num_toInt(a * kRadToDeg / s_radials.step);
    if (i < 0 || i >= radialCount()) return;
    RadialEntry& e = s_radials.entries[i];
    if (std::fabs(Num_wrapPi(a - e.bearing)) < 0.0523599) {
        e.visible = 1;
        e.brightness = Runtime_getGridContrast() / 4;
    }
}

void Radial_decay() {
    if (s_radials.mode != 2) return;
    for (int i = 0; i < radialCount(); i++) {
        RadialEntry& e = s_radials.entries[i];
        if (!e.visible) continue;
        e.brightness -= s_radials.decay;
        if (e.brightness < 0) e.visible = 0;
    }
}

// Every 40 degrees the line is brighter, as on the operator's overlay.
void Radial_draw() {
    if (s_radials.mode == 0) return;
    glLineWidth(1);
    const int cx = s_view.centreX, cy = s_view.centreY;
    for (int i = 0; i < radialCount(); i++) {
        const RadialEntry& e = s_radials.entries[i];
        if (!e.visible) continue;
        const float k = e.brightness * ((int)e.degrees % 40 == 0 ? 1.2f : 0.7f);
        glColor3f(k * 0.3f, k * 0.6f, k * 0.36f);
        glBegin(GL_LINES);
        glVertex2i(cx, cy);
        glVertex2i(cx + e.x, cy + e.y);
        glEnd();
        Radar_drawStrokeText(cx + e.labelX, cy + e.labelY, 0.2f, e.label);
    }
}

// ---- Sweep ----

struct WiperState {
    int   mode;           // 1 cyclic, 2 back and forth
    int   rSign;          // +1 or -1
    float start, end;     // sector, rad
    float position;       // rad, without the beam offset
    float offset;         // beam offset, rad
    float speed;          // 0 or 2..50; the step is speed x 0.001 rad a frame
    float length;         // GL units
    int   turnCount, turnFlag;
    int   drag, shown;
    // What a stop switched to swept mode, given back when the sweep turns again.
    int   stoppedRingMode, stoppedRadialMode;
    float stoppedNoise;
    int   stopped;
};
static WiperState s_wiper;

float Wiper_beamOffset() { return s_wiper.offset; }
float Wiper_speed() { return s_wiper.speed; }
int   Wiper_mode() { return s_wiper.mode; }
int   Wiper_rSign() { return s_wiper.rSign; }
int   Wiper_shown() { return s_wiper.shown; }
float Wiper_length() { return s_wiper.length; }
float Wiper_position() { return s_wiper.position; }
float Wiper_sectorStart() { return s_wiper.start; }
float Wiper_sectorEnd() { return s_wiper.end; }
int   Wiper_getTurnFlag() { return s_wiper.turnFlag; }
int   Wiper_turnCount() { return s_wiper.turnCount; }
int   Wiper_isFast() { return s_wiper.speed > 30 ? 1 : 0; }
int   Wiper_dragging() { return s_wiper.drag; }
void  Wiper_updateLength() { s_wiper.length = s_rings.outerPixels; }
void  Wiper_setrSign(int s) { s_wiper.rSign = (int16_t)s; }
void  Wiper_display(int on) { s_wiper.shown = on; }

void Wiper_configure(float start, float end, float speed, int mode) {
    s_wiper.offset = 0;
    s_wiper.drag = 0;
    s_wiper.stopped = 0;
    s_wiper.length = s_rings.outerPixels;
    s_wiper.rSign = 1;
    Wiper_setMode(mode);
    Wiper_setAperture(start, end);
    Wiper_setSpeed(speed);
    s_wiper.shown = 1;
}

void Wiper_setAperture(float start, float end) {
    if (!std::isfinite(start) || !std::isfinite(end) || start > end) return;
    s_wiper.start = start;
    s_wiper.end = end;
    if (s_wiper.position > end) s_wiper.position = end;
    if (s_wiper.position < start) s_wiper.position = start;
}

void Wiper_setBeamOffset(float rad) {
    if (!std::isfinite(rad)) return;
    s_wiper.offset = Num_clamp(rad, -kPi, kPi);
    BMode_rebuild();
}

void Wiper_setMode(int mode) {
    if (mode != s_wiper.mode) {
        s_wiper.mode = (int16_t)mode;
        Wiper_restart();
    }
}

void Wiper_restart() {
    s_wiper.turnFlag = 1;
    s_wiper.position = (s_wiper.start + s_wiper.end) / 2;
}

// A stop puts rings and radials in swept mode so they fade and silences the
// noise; the settings they had are given back when the sweep runs again.
void Wiper_setSpeed(float v) {
    if (v == 0 || (v >= 2 && v <= 50)) s_wiper.speed = v;
    const int on = s_wiper.speed != 0 ? 1 : 0;
    if (!on && !s_wiper.stopped) {
        s_wiper.stopped = 1;
        s_wiper.stoppedRingMode = CGrid_mode();
        s_wiper.stoppedRadialMode = Radial_mode();
        s_wiper.stoppedNoise = Runtime_getNoise();
        CGrid_setMode(2);
        Radial_setMode(2);
        Runtime_setNoise(0);
    } else if (on && s_wiper.stopped) {
        s_wiper.stopped = 0;
        CGrid_setMode(s_wiper.stoppedRingMode);
        Radial_setMode(s_wiper.stoppedRadialMode);
        Runtime_setNoise(s_wiper.stoppedNoise);
    }
    ARMode_setActive(on);
    BMode_setActive(on);
    Radar_setPpiActive(on);
}

float Wiper_getAngle() {
    float a = s_wiper.position + s_wiper.offset;
    if (a > (float)M_PI) a -= 2 * (float)M_PI;
    else if (a < -(float)M_PI) a += 2 * (float)M_PI;
    return a;
}

int Wiper_step() {
    s_wiper.turnFlag = 0;
    s_wiper.position += s_wiper.speed * 0.001f * s_wiper.rSign;
    if (s_wiper.mode == 1) {
        if (s_wiper.position > s_wiper.end) { s_wiper.position = s_wiper.start; s_wiper.turnFlag = 1; }
        if (s_wiper.position < s_wiper.start) { s_wiper.position = s_wiper.end; s_wiper.turnFlag = 2; }
    } else if (s_wiper.mode == 2) {
        if (s_wiper.position > s_wiper.end) {
            s_wiper.position = s_wiper.end;
            s_wiper.rSign = -s_wiper.rSign;
            s_wiper.turnFlag = 1;
        } else if (s_wiper.position < s_wiper.start) {
            s_wiper.position = s_wiper.start + 0.0001f;
            s_wiper.rSign = -s_wiper.rSign;
            s_wiper.turnFlag = 2;
        }
    }
    if (s_wiper.turnFlag) s_wiper.turnCount++;
    return s_wiper.turnFlag;
}

void Wiper_draw() {
    if (s_wiper.speed == 0) return;
    const int cx = s_view.centreX, cy = s_view.centreY;
    if (s_wiper.drag) {
        glLineWidth(2);
        glColor3fv(kMagenta);
        glBegin(GL_LINE_LOOP);
        glVertex2i(cx - 10, cy - 10);
        glVertex2i(cx + 10, cy - 10);
        glVertex2i(cx + 10, cy + 10);
        glVertex2i(cx - 10, cy + 10);
        glEnd();
    }
    if (!s_wiper.shown) return;
    const float k = Runtime_getContrast() / 4;
    const float a = Wiper_getAngle();
    glLineWidth(5);
    glColor3f(k * kGreen[0], k * kGreen[1], k * kGreen[2]);
    glBegin(GL_LINES);
    glVertex2i(cx, cy);
    glVertex2f(cx + s_wiper.length * std::sin(a), cy + s_wiper.length * std::cos(a));
    glEnd();
}

// A left press within sqrt(1000) units of the centre grabs it; while the
// drag runs the centre follows the pointer without rebuilding.
int Wiper_dragCentre(int x, int y) {
    if (Runtime_getMouseButton() != 1) return 0;
    const long long r = R();
    const long long gx = 2LL * x - r, gy = r - 2LL * y;
    const long long dx = gx - s_view.centreX, dy = gy - s_view.centreY;
    if (dx * dx + dy * dy >= 1000 && !s_wiper.drag) return 0;
    s_wiper.drag = 1;
    PPIMode_setOffset((float)gx / (float)r, (float)gy / (float)r);
    return 1;
}

void Wiper_endDrag() {
    if (!s_wiper.drag) return;
    s_wiper.drag = 0;
    CGrid_build();
    Radial_updateLength();
    Wiper_updateLength();
    PPIMode_project();
    ARMode_setRange();
    BMode_rebuild();
}

// ---- Start ----

void Radar_init() {
    s_rings = RingState{};
    s_radials = RadialState{};
    s_wiper = WiperState{};
    s_view = ViewState{300, 100, 3, 0, 0, 1, 0};
    s_rings.nbRings = 20;
    Radar_setRanges(300, 100);
    CGrid_configure(20, 2);
    CGrid_setLabelBearings(4);
    CGrid_setDecay(0.008f);
    Radial_configure(30, 2);
    Radial_setDecay(0.008f);
    Wiper_configure(0, 0, 20, 1);
    Wiper_setAperture(-kPi, kPi);
    Wiper_setrSign(1);
    Wiper_display(1);
    CGrid_build();
    Radial_build();
    Wiper_restart();
    PanelRuler* m = PPIMode_ruler();
    Measure_reset(m);
    Measure_setScreenFunction(m, Radar_windowToScreen);
    Measure_setPolarToScreen(m, PPIMode_polarToScreen);
    Measure_setPickFunction(m, PPIMode_pick);
    Measure_setScreenToPolar(m, PPIMode_screenToPolar);
    Measure_setOrigin(m, s_view.centreX, s_view.centreY);
}

}  // namespace pe
