// video.cpp -- raw video: 360 one-degree lines of samples from the bank's
// video area, projected for the PPI or the B-scope and drawn as GL points
// that fade by the decay step.
//
// Runtime_update imports at most one committed line per frame and runs the
// decay; Runtime_display draws the lines first in modes 1, 2 and 4. The
// lines and the settings are in s_video; the vertices of one draw go
// through s_videoBatch, taken once at init, so a frame allocates nothing.
//
// Sections: Set-up, Import, Projection, Drawing, Lines.

#include "video.h"

#include "bmode.h"
#include "dbank.h"
#include "draw.h"
#include "num.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

static const double kDegPerRad = 57.29577951308232;
static const double kSinOneDegree = 0.01745240643728351;   // sin(1 degree)
// A draw compares its single points with the budget this often (frames).
static const int kAdaptEvery = 100;

struct RawVideoState {
    RawVideoLine lines[kVideoLines];
    float decay;         // life lost per decay step
    float pointSize;     // GL point size, whole pixels used, at least 1
    float step;          // sample step of the import, at least 1
    int   pointBudget;   // single points per draw before the import thins
    int   frameCounter;  // draws since the last budget check
    int   lastDrawn;     // single points counted by the last draw
};

static RawVideoState s_video = [] {
    RawVideoState s{};
    s.decay = 0.008f;
    s.pointSize = 1.0f;
    s.step = 1.0f;
    s.pointBudget = 30000;
    return s;
}();

// Vertices of one draw, sent to GL whenever the arrays fill up.
constexpr int kVideoBatchVertices = 16384;
struct VideoBatch {
    float*   xy;          // 2 per vertex
    uint8_t* rgb;         // 3 per vertex
    int      count;       // vertices waiting
    unsigned primitive;   // GL_POINTS or GL_LINES, of the vertices waiting
};
static VideoBatch s_videoBatch;

// ---- Set-up

// A line that cannot get its points keeps none, and the import skips it.
static void allocLine(RawVideoLine* line, int capacity) {
    free(line->points);
    line->points = (VideoPoint*)calloc((size_t)capacity, sizeof(VideoPoint));
    line->capacity = line->points ? capacity : 0;
    line->count = 0;
    line->runCount = 0;
}

int RawVideo_init() {
    for (int d = 0; d < kVideoLines; d++) {
        RawVideoLine* line = &s_video.lines[d];
        allocLine(line, kVideoInitialCapacity);
        line->hidden = 0;
        line->azimuthDeg = (float)d;
        line->life = 1.0f;
    }
    if (!s_videoBatch.xy) {
        s_videoBatch.xy = (float*)malloc(sizeof(float) * 2 * kVideoBatchVertices);
        s_videoBatch.rgb = (uint8_t*)malloc(3 * kVideoBatchVertices);
    }
    s_video.step = 1.0f;
    s_video.frameCounter = 0;
    RawVideo_setPointBudget(30000);
    RawVideo_setDecay(0.008f);
    RawVideo_setPointSize(1.0f);
    return 1;
}

void RawVideo_setDecay(float f) {
    if (std::isfinite(f)) s_video.decay = f;
}

// Point sizes below one pixel would draw nothing.
void RawVideo_setPointSize(float f) {
    if (!std::isfinite(f)) return;
    s_video.pointSize = f < 1.0f ? 1.0f : f;
    RawVideo_rebuild();
}

void RawVideo_setPointBudget(int n) { s_video.pointBudget = n < 1 ? 1 : n; }

void RawVideo_free() {
    for (RawVideoLine& line : s_video.lines) {
        free(line.points);
        free(line.runs);
        line.points = nullptr;
        line.runs = nullptr;
        line.capacity = 0;
        line.count = 0;
        line.runCapacity = 0;
        line.runCount = 0;
    }
}

// ---- Import

int RawVideo_lineIndex(float azimuth) {
    if (!std::isfinite(azimuth)) return -1;
    const int d = Num_roundToInt((double)azimuth * kDegPerRad);
    return ((d % kVideoLines) + kVideoLines) % kVideoLines;
}

// Room for `wanted` samples. A failed reallocation keeps the old points:
// the line then holds as many samples as they have room for.
static int ensureCapacity(RawVideoLine* line, int wanted) {
    if (wanted <= line->capacity) return line->capacity;
    VideoPoint* grown = (VideoPoint*)realloc(line->points, (size_t)wanted * sizeof(VideoPoint));
    if (!grown) return line->capacity;
    line->points = grown;
    line->capacity = wanted;
    return wanted;
}

// Every step-th sample of the pending line; samples with a range or an
// amplitude that is not a number are skipped.
static void fillLine(RawVideoLine* line, const VideoSample* samples, int count) {
    const int room = ensureCapacity(line, count);
    const float step = s_video.step >= 1.0f ? s_video.step : 1.0f;
    for (float l = 0.0f; l < (float)count && line->count < room; l += step) {
        const VideoSample& s = samples[(int)l];
        if (!std::isfinite(s.range) || !std::isfinite(s.amplitude)) continue;
        VideoPoint* p = &line->points[line->count++];
        memset(p, 0, sizeof *p);
        p->range = s.range / 1000.0f;
        p->intensity = (0.75f * s.amplitude + 63.5f) / 127.0f;
    }
}

// The feeder raises videoCount before it writes each sample and touches
// the area only while videoLineReady is 0, so the count is read once, after
// the ready word, and clamped to the area.
void RawVideo_import(float) {
    DBankHeader* bank = DBank_header();
    if (!bank) return;
    bank->bankTime = (float)g_runtime.simTime;
    if (DBank_loadWord(&bank->videoLineReady) == 0) return;
    const float azimuth = bank->videoAzimuth;
    const int d = RawVideo_lineIndex(azimuth);
    if (d >= 0) {
        RawVideo_resetLine(d);
        RawVideoLine* line = &s_video.lines[d];
        line->azimuthDeg = (float)d;
        line->hidden = Wiper_inSector(azimuth) ? 0 : 1;
        const int count = Num_clamp(bank->videoCount, 0, kDBankMaxVideo);
        fillLine(line, DBank_videoArea(bank), count);
        RawVideo_projectLine(line);
    }
    bank->videoCount = 0;
    DBank_storeWord(&bank->videoLineReady, 0);
}

// ---- Projection

// The PPI: each sample is a short arc of one degree at its range, spread
// over n points starting one step from the radial.
static void projectPpi(RawVideoLine* line, int mode) {
    const double theta = line->azimuthDeg * M_PI / 180.0;
    const double s = std::sin(theta), c = std::cos(theta);
    const double km = Radar_kmToScreen();
    const double size = s_video.pointSize;
    for (int i = 0; i < line->count; i++) {
        VideoPoint* p = &line->points[i];
        const double v = p->range * km;
        p->x = Num_toInt((double)Num_toShort(s * v) + g_radarView.centreX);
        p->y = Num_toInt((double)Num_toShort(c * v) + g_radarView.centreY);
        const double a = v * kSinOneDegree;
        p->n = Num_clamp(Num_toInt(a / (2.0 * size) + 1.0), 1, kVideoMaxPointsPerRun);
        p->dx = (float)(c * a / p->n);
        p->dy = (float)(-s * a / p->n);
        p->offView = 0;
        if (mode == 1) p->offView = Draw_isOutOfView(p->x, p->y, 0);
        else if (CRing_isOn()) p->offView = CRing_isOutside(p->x, p->y, 0);
        else if (ARing_isOn()) p->offView = ARing_isOutside(p->x, p->y, 0);
    }
}

// The B-scope: each sample is a horizontal run as wide as one degree of the
// sector (at half scale).
static void projectBScope(RawVideoLine* line) {
    const double theta = line->azimuthDeg * M_PI / 180.0;
    const double width = Wiper_sectorWidth() * kDegPerRad;
    const double k = width != 0.0 ? g_radarView.viewWidth / width : 0.0;
    const int n = Num_clamp(Num_toInt(std::fabs(k) + 1.0), 1, kVideoMaxPointsPerRun);
    const int x = Num_toInt(BMode_azimuthToX((float)theta));
    const int w = g_radarView.viewWidth, h = g_radarView.viewHeight;
    for (int i = 0; i < line->count; i++) {
        VideoPoint* p = &line->points[i];
        p->x = x;
        p->y = Num_toInt(BMode_rangeToY(p->range));
        p->offView = (p->x < -w || p->y < -h || p->x > w || p->y > h) ? 1 : 0;
        p->dx = 2.0f;
        p->dy = 0.0f;
        p->n = n;
    }
}

// The window pixel of a screen position: two screen units a pixel.
static int pixelOf(int v) { return v >> 1; }

// Samples are drawn in order, the later over the earlier: of the samples
// whose runs start in one pixel with as many points, only the last one
// shows, and the others are left out of the runs.
static bool hiddenByNext(const VideoPoint& p, const VideoPoint& q) {
    return !q.offView && p.n == q.n && pixelOf(p.x) == pixelOf(q.x) && pixelOf(p.y) == pixelOf(q.y);
}

// A line whose runs cannot get room keeps none: it is not drawn.
static void makeRuns(RawVideoLine* line) {
    line->runCount = 0;
    if (line->count > line->runCapacity) {
        VideoRun* grown = (VideoRun*)realloc(line->runs, (size_t)line->count * sizeof(VideoRun));
        if (!grown) return;
        line->runs = grown;
        line->runCapacity = line->count;
    }
    for (int i = 0; i < line->count; i++) {
        const VideoPoint& p = line->points[i];
        if (p.offView) break;
        if (i + 1 < line->count && hiddenByNext(p, line->points[i + 1])) continue;
        VideoRun& r = line->runs[line->runCount++];
        r.intensity = p.intensity;
        r.single = p.n == 1;
        r.x0 = r.single ? (float)p.x : p.x + p.dx;
        r.y0 = r.single ? (float)p.y : p.y + p.dy;
        r.x1 = p.x + p.n * p.dx;
        r.y1 = p.y + p.n * p.dy;
    }
}

void RawVideo_projectLine(RawVideoLine* line) {
    if (!line) return;
    const int mode = g_runtime.radarMode;
    if (mode == 1 || mode == 2) projectPpi(line, mode);
    else if (mode == 4) projectBScope(line);
    else return;
    makeRuns(line);
}

void RawVideo_rebuild() {
    for (RawVideoLine& line : s_video.lines) RawVideo_projectLine(&line);
}

// ---- Drawing
//
// A run of n points along the arc is the straight row of points from
// (x + dx, y + dy) to (x + n dx, y + n dy), one point size apart: it is sent
// as one line segment of that width, which lights the same pixels at a
// fraction of the cost. The projection leaves out the samples that later
// ones hide (makeRuns).

static void flushBatch() {
    if (s_videoBatch.count == 0) return;
    glDrawArrays(s_videoBatch.primitive, 0, s_videoBatch.count);
    s_videoBatch.count = 0;
}

static uint8_t colourByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return (uint8_t)(v * 255.0f + 0.5f);
}

// Room for `vertices` more of `primitive`; a change of primitive sends
// what waits first, so the drawing order stays that of the samples.
static void batchBegin(GLenum primitive, int vertices) {
    if (s_videoBatch.primitive != primitive || s_videoBatch.count + vertices > kVideoBatchVertices) {
        flushBatch();
        s_videoBatch.primitive = primitive;
    }
}

static void batchVertex(float x, float y, const uint8_t rgb[3]) {
    const int i = s_videoBatch.count++;
    s_videoBatch.xy[2 * i] = x;
    s_videoBatch.xy[2 * i + 1] = y;
    memcpy(&s_videoBatch.rgb[3 * i], rgb, 3);
}

// Returns the samples drawn as one single point.
static int drawLine(const RawVideoLine& line, float b) {
    const float* base = g_runtime.baseColor;
    int singles = 0;
    for (int i = 0; i < line.runCount; i++) {
        const VideoRun& r = line.runs[i];
        const float f = b * r.intensity;
        const uint8_t rgb[3] = {colourByte(base[0] * f), colourByte(base[1] * f), colourByte(base[2] * f)};
        if (r.single) {
            batchBegin(GL_POINTS, 1);
            batchVertex(r.x0, r.y0, rgb);
            singles++;
            continue;
        }
        batchBegin(GL_LINES, 2);
        batchVertex(r.x0, r.y0, rgb);
        batchVertex(r.x1, r.y1, rgb);
    }
    return singles;
}

void RawVideo_draw() {
    if (!s_videoBatch.xy || !s_videoBatch.rgb) return;
    const float size = (float)Num_toInt(s_video.pointSize);
    glPushAttrib(GL_LINE_BIT | GL_POINT_BIT);
    glPointSize(size);
    glLineWidth(size);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, s_videoBatch.xy);
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, s_videoBatch.rgb);
    int drawn = 0;
    for (const RawVideoLine& line : s_video.lines) {
        const float b = g_runtime.contrast * line.life;
        if (line.hidden || b == 0.0f) continue;
        drawn += drawLine(line, b);
    }
    flushBatch();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
    s_video.lastDrawn = drawn;
    if (++s_video.frameCounter > kAdaptEvery) {
        RawVideo_adaptStep(drawn);
        s_video.frameCounter = 0;
    }
}

// Lines imported after a draw over budget keep fewer samples; a line
// already imported is not thinned again.
void RawVideo_adaptStep(int drawn) {
    if (drawn > s_video.pointBudget) s_video.step = 2.0f * (float)drawn / (float)s_video.pointBudget;
    else s_video.step = 1.0f;
}

void RawVideo_decay() {
    for (RawVideoLine& line : s_video.lines) {
        if (line.life > 0.01f) line.life -= s_video.decay;
        else line.life = 0.0f;
    }
}

// ---- Lines

void RawVideo_clear() {
    for (int d = 0; d < kVideoLines; d++) RawVideo_resetLine(d);
}

void RawVideo_resetLine(int d) {
    if (d < 0 || d >= kVideoLines) return;
    s_video.lines[d].count = 0;
    s_video.lines[d].runCount = 0;
    s_video.lines[d].life = 1.0f;
}

void RawVideo_restoreLife() {
    for (RawVideoLine& line : s_video.lines) line.life = 1.0f;
}

void RawVideo_updateHidden() {
    for (int d = 0; d < kVideoLines; d++)
        s_video.lines[d].hidden = Wiper_inSector((float)(d * M_PI / 180.0)) ? 0 : 1;
}

const RawVideoLine* RawVideo_line(int d) {
    return d >= 0 && d < kVideoLines ? &s_video.lines[d] : nullptr;
}
float RawVideo_step() { return s_video.step; }
float RawVideo_decayStep() { return s_video.decay; }
float RawVideo_pointSize() { return s_video.pointSize; }
int   RawVideo_lastDrawn() { return s_video.lastDrawn; }
