// wiper.cpp -- the sweep: beam position inside its sector, the per-frame
// step with its turn flag, the turn count and rpm measure, the beam line,
// and the mouse drag of the PPI centre inside the centred bearing ring.
//
// Runtime_update calls Wiper_step once per frame; frame pacing sets the
// step's rate every pass. All sweep state is in s_wiper; other modules read
// it through the Wiper_* calls only.
//
// Sections: Angles, Set-up, Step and turns, Drawing, Centre drag.

#include "wiper.h"

#include "bmode.h"
#include "dbank.h"
#include "draw.h"
#include "dteddb.h"
#include "grids.h"
#include "num.h"
#include "ppimode.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"

#include <GL/gl.h>
#include <cmath>

// The float value of pi: the sector limits of the full circle are +-kPiF.
static const double kPiF = 3.1415927f;
// Limits this close to pi count as the full circle.
static const double kFullCircleLimit = 3.141591653589793;
// A back-and-forth beam stops this far above the sector start, so the next
// step does not report the start again.
static const double kReverseNudge = 0.000001;

struct WiperState {
    int    mode;            // 1 cyclic, 2 back and forth
    int    rSign;           // sense of rotation, +1 or -1
    int    fullCircle;      // 1 when the sector is the whole circle
    double sectorStart;     // rad, relative to beamOffset
    double sectorEnd;       // rad, relative to beamOffset
    double position;        // rad, beam position inside the sector
    double beamOffset;      // rad, -pi..pi: reference direction of the sector
    double length;          // screen units of the beam line
    float  beamIntensity;   // factor on the base colour of the beam line
    int    beamWidth;       // line width of the beam line
    int    turnCount;       // turns counted since Wiper_init
    int    turnFlag;        // this frame: 0 none, 1 end reached, 2 start reached
    int    dragging;        // 1 while the mouse drags the PPI centre
    int    display;         // non-zero draws the beam line
    int    dragMoved;       // 1 when the current drag has moved the centre
    float  rpm;             // measured revolutions per minute, 0 until measured
    double rate;            // rad/s used by this frame's step (frame pacing)
    double baseRate;        // rad/s wanted (Wiper_setIncrement)
    double lastTurnTime;    // simTime of the last counted turn, s
};

static WiperState s_wiper = {
    1, 1, 1, -kPiF, kPiF, 0.0, 0.0, 0.0, 1.0f, 2, 0, 1, 0, 1, 0, 0.0f, 0.0, 1.0, 0.0,
};

// ---- Angles

// Values inside the float limits +-kPiF stay as they are, so the full-circle
// limits keep their sides; anything else is reduced fully into -pi..pi.
static float reduceAngle(double a) {
    if (a >= -kPiF && a <= kPiF) return (float)a;
    return (float)Num_wrapPi(a);
}

// Beyond +-pi an angle is held at the float limit +-kPiF.
static double clampToPi(double a) {
    if (a > M_PI) return kPiF;
    if (a < -M_PI) return -kPiF;
    return a;
}

float Wiper_getAngle() { return reduceAngle((float)(s_wiper.beamOffset + s_wiper.position)); }
float Wiper_sectorStartAngle() { return reduceAngle((float)(s_wiper.beamOffset + s_wiper.sectorStart)); }
float Wiper_sectorEndAngle() { return reduceAngle((float)(s_wiper.beamOffset + s_wiper.sectorEnd)); }

void Wiper_getSector(float* start, float* end) {
    if (start) *start = Wiper_sectorStartAngle();
    if (end) *end = Wiper_sectorEndAngle();
}

float Wiper_sectorWidth() { return (float)(s_wiper.sectorEnd - s_wiper.sectorStart); }

void Wiper_sectorLimits(double* start, double* end) {
    if (start) *start = s_wiper.sectorStart;
    if (end) *end = s_wiper.sectorEnd;
}

float Wiper_beamOffset() { return (float)s_wiper.beamOffset; }

// Directions may come in -pi..pi or 0..2pi (whole-degree rasters). The
// direction is measured from the sector start clockwise, so a sector that
// crosses south (start above end on the scope) holds directions on both
// sides of +-pi.
int Wiper_inSector(float a) {
    if (s_wiper.fullCircle == 1) return 1;
    if (!std::isfinite(a)) return 0;
    const double s = Wiper_sectorStartAngle();
    double e = Wiper_sectorEndAngle();
    if (s > e) e += 2.0 * M_PI;
    const double fromStart = Num_wrapTwoPi((double)a - s);
    return fromStart > 0.0 && fromStart < e - s;
}

// ---- Set-up

void Wiper_setrSign(int s) { s_wiper.rSign = s < 0 ? -1 : 1; }
void Wiper_display(int on) { s_wiper.display = on; }

void Wiper_setIncrement(float rate) {
    if (std::isfinite(rate)) s_wiper.baseRate = rate;
}

void Wiper_setBeamIntensity(float f) {
    if (std::isfinite(f)) s_wiper.beamIntensity = f;
}

void Wiper_setBeamWidth(int n) { s_wiper.beamWidth = n; }
float Wiper_beamIntensity() { return s_wiper.beamIntensity; }
int Wiper_beamWidth() { return s_wiper.beamWidth; }

void Wiper_restart() {
    s_wiper.position = (float)((s_wiper.sectorStart + s_wiper.sectorEnd) / 2.0);
    s_wiper.turnFlag = 1;
}

// Any mode is stored; a new one restarts the beam in the middle of the
// sector with the turn flag raised. Modes other than 1 and 2 only turn the
// beam on, without turns (Wiper_step).
void Wiper_setMode(int mode) {
    if (mode != s_wiper.mode) Wiper_restart();
    s_wiper.mode = mode;
}

// The limits are stored as given: a sector wider than a half turn each way
// (0 .. 270 degrees) keeps its width, which the sector test, the B-scope and
// the A/R window read alike. The range rings and radial lines follow the
// sector, so both rebuild.
void Wiper_setAperture(float start, float end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    CGrid_resetSweepMark();
    s_wiper.sectorStart = start;
    s_wiper.sectorEnd = end;
    s_wiper.fullCircle = (s_wiper.sectorStart <= -kFullCircleLimit && s_wiper.sectorEnd >= kFullCircleLimit);
    if (s_wiper.position > s_wiper.sectorEnd) s_wiper.position = s_wiper.sectorEnd;
    if (s_wiper.position < s_wiper.sectorStart) s_wiper.position = s_wiper.sectorStart;
    Radial_updateLength();
    CGrid_build();
}

void Wiper_setBeamOffset(float offset) {
    if (!std::isfinite(offset)) return;
    CGrid_resetSweepMark();
    s_wiper.beamOffset = clampToPi(offset);
    BMode_rebuild();
    Radial_updateLength();
    CGrid_build();
}

// The beam reaches the edge of the display: the active bearing ring, or
// the outer range ring when neither bearing ring is on.
void Wiper_updateLength() {
    if (CRing_isOn()) s_wiper.length = CRing_radius();
    else if (ARing_isOn()) s_wiper.length = ARing_radius();
    else s_wiper.length = CGrid_outerRadius();
}

void Wiper_configure(float start, float end, int mode) {
    s_wiper.dragging = 0;
    s_wiper.beamOffset = 0.0;
    Wiper_updateLength();
    s_wiper.rSign = 1;
    Wiper_setMode(mode);
    Wiper_setAperture(start, end);
    s_wiper.display = 1;
}

// The turn count and its reference time start again, so the first turn
// after init gives no measure.
void Wiper_init() {
    Wiper_restart();
    Wiper_setIncrement(1.0f);
    s_wiper.rate = 0.0;
    s_wiper.beamWidth = 2;
    s_wiper.dragMoved = 0;
    s_wiper.beamIntensity = 1.0f;
    s_wiper.rpm = 0.0f;
    s_wiper.turnCount = 0;
    s_wiper.lastTurnTime = 0.0;
}

// ---- Step and turns

void Wiper_setRate(double rate) {
    if (std::isfinite(rate)) s_wiper.rate = rate;
}

double Wiper_rate() { return s_wiper.rate; }
double Wiper_baseRate() { return s_wiper.baseRate; }

void Wiper_setPosition(float a) {
    if (std::isfinite(a)) s_wiper.position = reduceAngle(a);
}

// Cyclic: past the end the beam starts again at the start (flag 1), below
// the start it starts again at the end (flag 2), and the range rings forget
// the row they lit last. The comparisons are strict.
static void stepCyclic() {
    if (s_wiper.position > s_wiper.sectorEnd) {
        s_wiper.position = s_wiper.sectorStart;
        s_wiper.turnFlag = 1;
        CGrid_resetSweepMark();
    } else if (s_wiper.position < s_wiper.sectorStart) {
        s_wiper.position = s_wiper.sectorEnd;
        s_wiper.turnFlag = 2;
        CGrid_resetSweepMark();
    }
}

static void stepBackAndForth() {
    if (s_wiper.position > s_wiper.sectorEnd) {
        s_wiper.position = s_wiper.sectorEnd;
        s_wiper.rSign = -s_wiper.rSign;
        s_wiper.turnFlag = 1;
    } else if (s_wiper.position < s_wiper.sectorStart) {
        s_wiper.position = s_wiper.sectorStart + kReverseNudge;
        s_wiper.rSign = -s_wiper.rSign;
        s_wiper.turnFlag = 2;
    }
}

// A beam that only advances (modes other than 1 and 2) would grow without
// bound and lose its precision over a long run; a whole turn less is the
// same direction, and no turn is counted for it.
static double keepWithinATurn(double p) {
    if (p > 2.0 * M_PI || p < -2.0 * M_PI) return std::fmod(p, 2.0 * M_PI);
    return p;
}

// With an external sweep the client reports the turns (frame pacing counts
// them), so the step does not count them again.
static bool externalSweepOn() {
    const DBankHeader* bank = DBank_header();
    return bank && __atomic_load_n(&bank->externalSweep, __ATOMIC_ACQUIRE) != 0;
}

// The arc of the coming step, as Wiper_step will take it: from the position
// by the frame's step in the sense of rotation, stopped at the sector limit
// where a turn or a reversal will stop the beam.
void Wiper_stepArc(double* from, double* to) {
    const double start = s_wiper.position;
    double end = start + (float)(g_runtime.wantedPeriod * s_wiper.rate * s_wiper.rSign);
    if (!std::isfinite(end)) end = start;
    if (s_wiper.mode == 1 || s_wiper.mode == 2)
        end = Num_clamp(end, s_wiper.sectorStart, s_wiper.sectorEnd);
    if (from) *from = start;
    if (to) *to = end;
}

int Wiper_step() {
    s_wiper.turnFlag = 0;
    s_wiper.position += (float)(g_runtime.wantedPeriod * s_wiper.rate * s_wiper.rSign);
    if (s_wiper.mode == 1) stepCyclic();
    else if (s_wiper.mode == 2) stepBackAndForth();
    else s_wiper.position = keepWithinATurn(s_wiper.position);
    if (s_wiper.turnFlag != 0 && !externalSweepOn()) Wiper_countTurn();
    return s_wiper.turnFlag;
}

// The first turn only sets the reference time: a rate needs two turns. A
// turn that took no time (or ran backwards) gives no measure and keeps the
// old rpm.
void Wiper_countTurn() {
    const double now = g_runtime.simTime;
    if (s_wiper.turnCount != 0) {
        const double dt = now - s_wiper.lastTurnTime;
        if (dt > 0.0) s_wiper.rpm = (float)(60.0 / dt);
    }
    s_wiper.turnCount += 1;
    s_wiper.lastTurnTime = now;
}

float Wiper_rpm() { return s_wiper.rpm; }
int   Wiper_turnFlag() { return s_wiper.turnFlag; }
int   Wiper_turnCount() { return s_wiper.turnCount; }
int   Wiper_mode() { return s_wiper.mode; }
int   Wiper_rSign() { return s_wiper.rSign; }
int   Wiper_isFullCircle() { return s_wiper.fullCircle; }
int   Wiper_isDragging() { return s_wiper.dragging; }
int   Wiper_isDisplayed() { return s_wiper.display; }
float Wiper_position() { return (float)s_wiper.position; }
float Wiper_length() { return (float)s_wiper.length; }

// ---- Drawing

static void drawDragMarker(float cx, float cy) {
    glLineWidth(2.0f);
    glColor3f(0.98f, 0.25f, 0.92f);
    glBegin(GL_LINE_STRIP);
    glVertex2f(cx - 10, cy - 10);
    glVertex2f(cx + 10, cy - 10);
    glVertex2f(cx + 10, cy + 10);
    glVertex2f(cx - 10, cy + 10);
    glVertex2f(cx - 10, cy - 10);
    glEnd();
}

// With the PPI centre off the middle the beam ends on the centred ring's
// circle ahead of the centre. A centre outside that circle may find no such
// point: the beam then ends at its length.
static void beamEnd(float cx, float cy, double a, float* ex, float* ey) {
    const float dx = (float)sin(a), dy = (float)cos(a);
    *ex = cx + (float)s_wiper.length * dx;
    *ey = cy + (float)s_wiper.length * dy;
    if (!CRing_isOn() || (cx == 0.0f && cy == 0.0f)) return;
    float p1[2], p2[2];
    const int n = Geom_segmentCircle(cx, cy, cx + 10000.0f * dx, cy + 10000.0f * dy, 0.0f, 0.0f,
                                     CRing_radius(), p1, p2);
    if (n < 1 || (p1[0] - cx) * dx + (p1[1] - cy) * dy <= 0.0f) return;
    *ex = p1[0];
    *ey = p1[1];
}

void Wiper_draw() {
    const bool smooth = Draw_beginSmooth(g_runtime.smoothLines);
    const float cx = g_radarView.centreX, cy = g_radarView.centreY;
    if (s_wiper.dragging) drawDragMarker(cx, cy);
    if (s_wiper.display) {
        const double a = Wiper_getAngle() + g_runtime.rotationOffset * M_PI / 180.0;
        float ex, ey;
        beamEnd(cx, cy, a, &ex, &ey);
        const float f = s_wiper.beamIntensity;
        glLineWidth((float)s_wiper.beamWidth);
        glColor3f(g_runtime.baseColor[0] * f, g_runtime.baseColor[1] * f, g_runtime.baseColor[2] * f);
        glBegin(GL_LINES);
        glVertex2f(cx, cy);
        glVertex2f(ex, ey);
        glEnd();
    }
    Draw_endSmooth(smooth);
}

// ---- Centre drag

// The drag starts within sqrt(1000) screen units of the PPI centre and then
// follows the pointer while it stays inside 95 % of the centred ring.
int Wiper_dragCentre(int x, int y) {
    if (!CRing_isOn() || g_runtime.mouseButton != 1) return 0;
    if (g_radarView.originLocked) {
        s_wiper.dragging = 0;
        s_wiper.dragMoved = 0;
        return 0;
    }
    const int gx = 2 * x - g_radarView.viewWidth;
    const int gy = g_radarView.viewHeight - 2 * y;
    const double ddx = gx - g_radarView.centreX, ddy = gy - g_radarView.centreY;
    if (ddx * ddx + ddy * ddy < 1000.0 || s_wiper.dragging == 1) {
        s_wiper.dragging = 1;
        if (std::sqrt((double)gx * gx + (double)gy * gy) <= 0.95 * CRing_radius()) {
            PPIMode_setOffset((float)gx / (float)g_radarView.viewWidth,
                              (float)gy / (float)g_radarView.viewHeight);
            s_wiper.dragMoved = 1;
        }
        return 1;
    }
    s_wiper.dragging = 0;
    s_wiper.dragMoved = 0;
    return 0;
}

// During the drag the geometry is not rebuilt; the release rebuilds it once.
int Wiper_endDrag(int x, int y) {
    (void)x;
    (void)y;
    if (s_wiper.dragging) {
        s_wiper.dragging = 0;
        Runtime_recomputeAll();
    }
    if (s_wiper.dragMoved) {
        DtedDb_rebuildAll();
        s_wiper.dragMoved = 0;
    }
    return 0;
}
