// video.cpp -- raw video: 360 one-degree lines of samples from the bank's
// video area, projected for the PPI or the B-scope, plotted into one
// window-sized picture drawn as one textured quad, and fading by the decay
// step.
//
// Runtime_update imports at most one committed line per frame and runs the
// decay; Runtime_display draws the lines first in modes 1, 2 and 4. The
// lines, the settings and the picture are in s_video. A window larger than
// the GL's largest texture gets the runs as GL points and segments from
// per-line buffer objects, made in s_videoVertices.
//
// Sections: Set-up, Import, Projection, Drawing (the picture, GL points),
// Lines.

#include "video.h"

#include "bmode.h"
#include "dbank.h"
#include "draw.h"
#include "num.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "wiper.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>

static const double kDegPerRad = 57.29577951308232;
static const double kSinOneDegree = 0.01745240643728351;   // sin(1 degree)
// A draw compares its single points with the budget this often (frames).
static const int kAdaptEvery = 100;

// How screen units land on the window, as the GL maps them: the combined
// matrices (for a flat, orthographic view), the viewport and the point size.
struct VideoMapping {
    float clip[6];   // clip x = [0] x + [1] y + [2], clip y = [3] x + [4] y + [5]
    int   vp[4];     // viewport x, y, width, height
    int   size;      // point size, whole pixels
};

// The window's video as RGBA pixels, row 0 at the bottom of the viewport.
struct VideoPicture {
    uint32_t*    rgba;     // w x h pixels; alpha 0 where no video is
    uint32_t*    owner;    // w x h: the plot that claimed each pixel last
    uint32_t     stamp;    // the current plot's mark in owner
    int          w, h;
    VideoMapping map;
    int          key;      // counts mappings; a line's pixels carry the one they were made for
    int          box[4];   // x0, y0, x1, y1 (ends excluded) written by the last draw
    int          texW, texH;   // the texture as made in the current context; 0: none
};

struct RawVideoState {
    RawVideoLine lines[kVideoLines];
    VideoPicture picture;
    int   pictureLimit;  // largest picture side when set, else 0 (the GL's)
    int   drewPicture;   // 1: the last draw plotted the picture
    int   mappingCount;  // mappings the picture has had, for the lines' plotKey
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

// One vertex as the draw sends it: position and 8-bit colour, interleaved
// so that a line's vertices are one block of its buffer object.
struct VideoVertex {
    float   x, y;
    uint8_t rgba[4];
};
// Room for the vertices of the longest line: two a run.
constexpr int kVideoLineVertices = 2 * kDBankMaxVideo;
// The vertices of the line being made, taken once at init.
static VideoVertex* s_videoVertices;

// The picture's texture has a fixed name, far from the engine's others.
static const GLuint kVideoTexture = 0x56494445u;

// ---- Set-up

// A line that cannot get its points keeps none, and the import skips it.
static void allocLine(RawVideoLine* line, int capacity) {
    free(line->points);
    line->points = (VideoPoint*)calloc((size_t)capacity, sizeof(VideoPoint));
    line->capacity = line->points ? capacity : 0;
    line->count = 0;
    line->runCount = 0;
    line->singles = 0;
    line->glStale = 1;
    line->plotKey = 0;
}

// The buffer names belong to the GL context of the window: they go with
// the lines, and the next draw makes new ones in the context then current.
// Without a current context the delete does nothing.
static void releaseBuffer(RawVideoLine* line) {
    if (line->glBuffer) glDeleteBuffers(1, &line->glBuffer);
    line->glBuffer = 0;
    line->glStale = 1;
}

static void forgetPlot(RawVideoLine* line) {
    free(line->plotPixels);
    free(line->groupEnds);
    free(line->groupIntensity);
    line->plotPixels = nullptr;
    line->groupEnds = nullptr;
    line->groupIntensity = nullptr;
    line->plotCount = line->plotCapacity = line->groupCount = 0;
    line->plotKey = 0;
}

// The texture goes with the picture; without a current context the
// delete does nothing, and a new context makes the texture again.
static void freePicture() {
    VideoPicture& pic = s_video.picture;
    free(pic.rgba);
    free(pic.owner);
    if (pic.texW) glDeleteTextures(1, &kVideoTexture);
    pic = VideoPicture{};
}

int RawVideo_init() {
    for (int d = 0; d < kVideoLines; d++) {
        RawVideoLine* line = &s_video.lines[d];
        releaseBuffer(line);
        allocLine(line, kVideoInitialCapacity);
        line->hidden = 0;
        line->azimuthDeg = (float)d;
        line->life = 1.0f;
    }
    if (!s_videoVertices)
        s_videoVertices = (VideoVertex*)malloc(sizeof(VideoVertex) * kVideoLineVertices);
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
        releaseBuffer(&line);
        forgetPlot(&line);
    }
    freePicture();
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

// Room for `wanted` runs and their pixel groups; false when it cannot be had.
static bool ensureRuns(RawVideoLine* line, int wanted) {
    if (wanted <= line->runCapacity) return true;
    VideoRun* runs = (VideoRun*)realloc(line->runs, (size_t)wanted * sizeof(VideoRun));
    if (runs) line->runs = runs;
    int32_t* ends = (int32_t*)realloc(line->groupEnds, (size_t)wanted * sizeof(int32_t));
    if (ends) line->groupEnds = ends;
    float* intensity = (float*)realloc(line->groupIntensity, (size_t)wanted * sizeof(float));
    if (intensity) line->groupIntensity = intensity;
    if (!runs || !ends || !intensity) return false;
    line->runCapacity = wanted;
    return true;
}

// A line whose runs cannot get room keeps none: it is not drawn. The
// pixels of the runs are made again by the next draw.
static void makeRuns(RawVideoLine* line) {
    line->runCount = 0;
    line->singles = 0;
    line->glStale = 1;
    line->plotKey = 0;
    if (!ensureRuns(line, line->count)) return;
    for (int i = 0; i < line->count; i++) {
        const VideoPoint& p = line->points[i];
        if (p.offView) break;
        if (i + 1 < line->count && hiddenByNext(p, line->points[i + 1])) continue;
        VideoRun& r = line->runs[line->runCount++];
        r.intensity = p.intensity;
        r.single = p.n == 1;
        r.sample = i;
        r.x0 = r.single ? (float)p.x : p.x + p.dx;
        r.y0 = r.single ? (float)p.y : p.y + p.dy;
        r.x1 = p.x + p.n * p.dx;
        r.y1 = p.y + p.n * p.dy;
        line->singles += r.single;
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
// The picture, and the GL points and segments for a window beyond the
// largest texture, draw the same samples: a run of n points from (x + dx, y + dy)
// by (dx, dy), or one point at (x, y) when n is 1, of the point size, in a
// colour of base colour x contrast x life x intensity; lines in the order
// 0..359, later samples over earlier ones. The projection has left out the
// samples that later ones hide (makeRuns).

static uint8_t colourByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return (uint8_t)(v * 255.0f + 0.5f);
}

// The j-th point of a run (j = 0 for a single point).
static void runPoint(const VideoPoint& p, int j, float* x, float* y) {
    *x = (float)p.x + (float)j * p.dx;
    *y = (float)p.y + (float)j * p.dy;
}

// ---- Drawing: the picture
//
// Mesa sets up every GL point and segment on its own, which costs more
// than the frame has for the full video; so the points are plotted on the
// CPU into one picture of the viewport's size, uploaded into one texture
// and drawn as one quad, texel (i, j) on pixel (i, j). Pixels without
// video have alpha 0 and the alpha test keeps what the frame already holds
// there.
//
// Which pixels a point lights, as Mesa's rasterizer lights them in a
// window: the point's position through the matrices and the viewport, as
// the GL computes it in floats, gives its column position xw counted from
// the viewport's left and its row position yt counted from the top (Mesa
// counts the rows of a window from the top), each rounded to the nearest
// 1/256 of a pixel, halves up. A point of size s then lights the s columns
// whose centres lie in (xw - s/2, xw + s/2], from floor(xw - s/2 + 1/2), and
// the s rows whose centres lie in [yt - s/2, yt + s/2), from the top row
// ceil(yt - s/2 - 1/2). A point whose position lies outside the view volume
// is not drawn at all, and the pixels of a wide point stop at the
// viewport's edges. (Measured against Mesa's GL points: all but about one
// point in 100,000, those within a rounding of a pixel edge, land alike.)
//
// The pixels of a line are made once per projection and mapping: each
// pixel once, with the last of the line's runs that covers it. A frame
// then only writes the colours of the lines' pixels, and clears what the
// frame before wrote.

static void emptyBox(int box[4]) {
    box[0] = box[1] = INT32_MAX;
    box[2] = box[3] = INT32_MIN;
}

static bool boxIsEmpty(const int box[4]) { return box[0] >= box[2] || box[1] >= box[3]; }

static void growBox(int box[4], const int with[4]) {
    if (boxIsEmpty(with)) return;
    box[0] = std::min(box[0], with[0]);
    box[1] = std::min(box[1], with[1]);
    box[2] = std::max(box[2], with[2]);
    box[3] = std::max(box[3], with[3]);
}

static bool sameMapping(const VideoMapping& a, const VideoMapping& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

// The mapping in force, read from the GL; false for one the picture
// cannot follow (a perspective or a view volume that is not flat).
static bool readMapping(VideoMapping* m) {
    GLfloat p[16], mv[16];
    GLint vp[4];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetIntegerv(GL_VIEWPORT, vp);
    float c[16];
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += p[k * 4 + row] * mv[col * 4 + k];
            c[col * 4 + row] = sum;
        }
    // w must stay 1 and z of the plane z = 0 inside the view volume.
    if (c[3] != 0.0f || c[7] != 0.0f || c[15] != 1.0f) return false;
    if (c[2] != 0.0f || c[6] != 0.0f || !(std::fabs(c[14]) <= 1.0f)) return false;
    *m = VideoMapping{};
    const float clip[6] = {c[0], c[4], c[12], c[1], c[5], c[13]};
    memcpy(m->clip, clip, sizeof clip);
    memcpy(m->vp, vp, sizeof m->vp);
    // The GL draws points no larger than its largest, whatever was asked.
    GLfloat sizes[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, sizes);
    m->size = Num_clamp(Num_toInt(s_video.pointSize), 1, std::max(1, Num_toInt(sizes[1])));
    return true;
}

static int largestPicture() {
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    return s_video.pictureLimit > 0 ? std::min((int)most, s_video.pictureLimit) : (int)most;
}

// The picture for the mapping in force; false when it cannot be had (the
// GL points draw then). A new mapping makes every line's pixels again.
static bool pictureReady() {
    VideoPicture& pic = s_video.picture;
    VideoMapping m;
    if (!readMapping(&m)) return false;
    const int w = m.vp[2], h = m.vp[3];
    const int most = largestPicture();
    if (w < 1 || h < 1 || w > most || h > most) return false;
    if (!pic.rgba || w != pic.w || h != pic.h) {
        freePicture();
        pic.rgba = (uint32_t*)calloc((size_t)w * h, sizeof(uint32_t));
        pic.owner = (uint32_t*)calloc((size_t)w * h, sizeof(uint32_t));
        if (!pic.rgba || !pic.owner) {
            freePicture();
            return false;
        }
        pic.w = w;
        pic.h = h;
        emptyBox(pic.box);
    }
    if (pic.key == 0 || !sameMapping(m, pic.map)) {
        pic.map = m;
        s_video.mappingCount = s_video.mappingCount == INT32_MAX ? 1 : s_video.mappingCount + 1;
        pic.key = s_video.mappingCount;
    }
    return true;
}

// A window position rounded to 1/256 of a pixel, as the rasterizer does.
static float snapped(float v) { return std::floor(v * 256.0f + 0.5f) / 256.0f; }

// Room for one more pixel of the line; false when it cannot be had.
static bool roomForPixel(RawVideoLine* line) {
    if (line->plotCount < line->plotCapacity) return true;
    const int grown = line->plotCapacity < 1024 ? 1024 : 2 * line->plotCapacity;
    uint32_t* pixels = (uint32_t*)realloc(line->plotPixels, (size_t)grown * sizeof(uint32_t));
    if (!pixels) return false;
    line->plotPixels = pixels;
    line->plotCapacity = grown;
    return true;
}

// Adds the pixels of the point at screen position (x, y) that no later run
// of the line has claimed. False when the line's pixels cannot grow.
static bool plotPoint(RawVideoLine* line, float x, float y) {
    VideoPicture& pic = s_video.picture;
    const VideoMapping& m = pic.map;
    const float cx = m.clip[0] * x + m.clip[1] * y + m.clip[2];
    const float cy = m.clip[3] * x + m.clip[4] * y + m.clip[5];
    if (!(cx >= -1.0f && cx <= 1.0f && cy >= -1.0f && cy <= 1.0f)) return true;
    const float halfW = 0.5f * (float)m.vp[2], halfH = 0.5f * (float)m.vp[3];
    const float size = (float)m.size;
    // Picture pixels are window pixels less the viewport's corner, rows
    // counted from the bottom.
    const int px = (int)std::floor(snapped(cx * halfW + halfW) - 0.5f * size + 0.5f);
    const int top = (int)std::ceil(snapped(cy * -halfH + halfH) - 0.5f * size - 0.5f);
    const int py = pic.h - top - m.size;
    const int x0 = std::max(px, 0), x1 = std::min(px + m.size, pic.w);
    const int y0 = std::max(py, 0), y1 = std::min(py + m.size, pic.h);
    for (int row = y0; row < y1; row++)
        for (int col = x0; col < x1; col++) {
            const uint32_t at = (uint32_t)row * (uint32_t)pic.w + (uint32_t)col;
            if (pic.owner[at] == pic.stamp) continue;
            if (!roomForPixel(line)) return false;
            pic.owner[at] = pic.stamp;
            line->plotPixels[line->plotCount++] = at;
        }
    if (x0 < x1 && y0 < y1) {
        const int box[4] = {x0, y0, x1, y1};
        growBox(line->box, box);
    }
    return true;
}

// The line's pixels for the picture's mapping, from its last run back to
// its first, so that each pixel goes to the run drawn last over it. A
// line whose pixels cannot all get room keeps those that did.
static void plotLine(RawVideoLine* line) {
    VideoPicture& pic = s_video.picture;
    if (++pic.stamp == 0) {
        memset(pic.owner, 0, (size_t)pic.w * pic.h * sizeof(uint32_t));
        pic.stamp = 1;
    }
    line->plotCount = 0;
    line->groupCount = 0;
    line->plotKey = pic.key;
    emptyBox(line->box);
    bool room = true;
    for (int r = line->runCount - 1; r >= 0 && room; r--) {
        const VideoRun& run = line->runs[r];
        const VideoPoint& p = line->points[run.sample];
        const int first = run.single ? 0 : 1, last = run.single ? 0 : p.n;
        const int before = line->plotCount;
        for (int j = first; j <= last && room; j++) {
            float x, y;
            runPoint(p, j, &x, &y);
            room = plotPoint(line, x, y);
        }
        if (line->plotCount > before) {
            line->groupEnds[line->groupCount] = line->plotCount;
            line->groupIntensity[line->groupCount++] = run.intensity;
        }
    }
}

// An opaque pixel of the colour of brightness f, in the picture's byte order.
static uint32_t videoPixel(float f) {
    const float* base = g_runtime.baseColor;
    const uint8_t rgba[4] = {colourByte(base[0] * f), colourByte(base[1] * f), colourByte(base[2] * f), 255};
    uint32_t v;
    memcpy(&v, rgba, sizeof v);
    return v;
}

static void writeLine(const RawVideoLine& line, float b) {
    uint32_t* rgba = s_video.picture.rgba;
    int at = 0;
    for (int k = 0; k < line.groupCount; k++) {
        const uint32_t colour = videoPixel(b * line.groupIntensity[k]);
        for (const int end = line.groupEnds[k]; at < end; at++) rgba[line.plotPixels[at]] = colour;
    }
}

static void clearBox(const int box[4]) {
    if (boxIsEmpty(box)) return;
    VideoPicture& pic = s_video.picture;
    for (int row = box[1]; row < box[3]; row++)
        memset(&pic.rgba[(size_t)row * pic.w + box[0]], 0, (size_t)(box[2] - box[0]) * sizeof(uint32_t));
}

// The texture belongs to the context it was made in: a new context (a
// window opened again) or a new size makes it again.
static void textureReady() {
    VideoPicture& pic = s_video.picture;
    glBindTexture(GL_TEXTURE_2D, kVideoTexture);
    if (pic.texW == pic.w && pic.texH == pic.h && glIsTexture(kVideoTexture)) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pic.w, pic.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    pic.texW = pic.w;
    pic.texH = pic.h;
}

// Uploads the box of the picture and draws it on its pixels of the
// viewport; the texture outside the box is not drawn, so it need not be
// current.
static void showBox(const int box[4]) {
    const VideoPicture& pic = s_video.picture;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    textureReady();
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pic.w);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, box[0]);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, box[1]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, box[0], box[1], box[2] - box[0], box[3] - box[1], GL_RGBA,
                    GL_UNSIGNED_BYTE, pic.rgba);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const int* vp = pic.map.vp;
    Draw_pushWindowMatrices(vp);
    const float s0 = (float)box[0] / pic.w, s1 = (float)box[2] / pic.w;
    const float t0 = (float)box[1] / pic.h, t1 = (float)box[3] / pic.h;
    const float x0 = (float)(vp[0] + box[0]), x1 = (float)(vp[0] + box[2]);
    const float y0 = (float)(vp[1] + box[1]), y1 = (float)(vp[1] + box[3]);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0); glVertex2f(x0, y0);
    glTexCoord2f(s1, t0); glVertex2f(x1, y0);
    glTexCoord2f(s1, t1); glVertex2f(x1, y1);
    glTexCoord2f(s0, t1); glVertex2f(x0, y1);
    glEnd();
    Draw_popWindowMatrices();
    glPopClientAttrib();
    glPopAttrib();
}

// Plots the lines into the picture and draws it; returns the single
// points, or -1 when the picture cannot be had.
static int drawPicture() {
    if (!pictureReady()) return -1;
    VideoPicture& pic = s_video.picture;
    clearBox(pic.box);
    int box[4];
    emptyBox(box);
    int drawn = 0;
    for (RawVideoLine& line : s_video.lines) {
        const float b = g_runtime.contrast * line.life;
        if (line.hidden || b == 0.0f || line.runCount == 0) continue;
        if (line.plotKey != pic.key) plotLine(&line);
        writeLine(line, b);
        growBox(box, line.box);
        drawn += line.singles;
    }
    memcpy(pic.box, box, sizeof box);
    if (!boxIsEmpty(box)) showBox(box);
    return drawn;
}

// ---- Drawing: GL points
//
// A run of n points along the arc is the straight row of points from
// (x + dx, y + dy) to (x + n dx, y + n dy), one point size apart: it is sent
// as one line segment of that width, which lights nearly the same pixels
// at a fraction of the cost.
//
// A line's vertices stay in a GL buffer object between frames: a frame
// with nothing new only names them. Both vertices of a segment carry the
// one colour, so flat shading lights the same pixels as smooth shading
// and spares the rasterizer a colour gradient per segment.

static void putVertex(VideoVertex* v, float x, float y, const uint8_t rgb[3]) {
    v->x = x;
    v->y = y;
    memcpy(v->rgba, rgb, 3);
    v->rgba[3] = 255;
}

// Writes the line's vertices in drawing order into s_videoVertices and
// returns how many; the colours are those of brightness b.
static int makeVertices(const RawVideoLine& line, float b) {
    const float* base = g_runtime.baseColor;
    int n = 0;
    for (int i = 0; i < line.runCount && n + 2 <= kVideoLineVertices; i++) {
        const VideoRun& r = line.runs[i];
        const float f = b * r.intensity;
        const uint8_t rgb[3] = {colourByte(base[0] * f), colourByte(base[1] * f), colourByte(base[2] * f)};
        putVertex(&s_videoVertices[n++], r.x0, r.y0, rgb);
        if (!r.single) putVertex(&s_videoVertices[n++], r.x1, r.y1, rgb);
    }
    return n;
}

// Sends the line's vertices to its buffer object when the runs or the
// brightness changed since the last draw.
static void refreshBuffer(RawVideoLine* line, float b) {
    if (!line->glBuffer) glGenBuffers(1, &line->glBuffer);
    if (!line->glBuffer) return;
    glBindBuffer(GL_ARRAY_BUFFER, line->glBuffer);
    if (!line->glStale && line->glBrightness == b) return;
    const int n = makeVertices(*line, b);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * sizeof(VideoVertex), s_videoVertices, GL_DYNAMIC_DRAW);
    line->glStale = 0;
    line->glBrightness = b;
}

// Draws the line from its buffer: the runs in order, each block of single
// points or of segments with one call. Returns the single points.
static int drawLine(RawVideoLine* line, float b) {
    refreshBuffer(line, b);
    if (!line->glBuffer) return 0;
    glVertexPointer(2, GL_FLOAT, sizeof(VideoVertex), (const void*)offsetof(VideoVertex, x));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(VideoVertex), (const void*)offsetof(VideoVertex, rgba));
    int singles = 0, first = 0, i = 0;
    while (i < line->runCount && first < kVideoLineVertices) {
        const int single = line->runs[i].single;
        int runs = 0;
        while (i + runs < line->runCount && line->runs[i + runs].single == single) runs++;
        const int vertices = single ? runs : 2 * runs;
        const int count = vertices < kVideoLineVertices - first ? vertices : kVideoLineVertices - first;
        glDrawArrays(single ? GL_POINTS : GL_LINES, first, count);
        if (single) singles += runs;
        first += vertices;
        i += runs;
    }
    return singles;
}

static int drawByGl() {
    if (!s_videoVertices) return 0;
    const float size = (float)Num_toInt(s_video.pointSize);
    glPushAttrib(GL_LINE_BIT | GL_POINT_BIT | GL_LIGHTING_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glShadeModel(GL_FLAT);
    glPointSize(size);
    glLineWidth(size);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    int drawn = 0;
    for (RawVideoLine& line : s_video.lines) {
        const float b = g_runtime.contrast * line.life;
        if (line.hidden || b == 0.0f || line.runCount == 0) continue;
        drawn += drawLine(&line, b);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
    glPopAttrib();
    return drawn;
}

void RawVideo_draw() {
    int drawn = drawPicture();
    s_video.drewPicture = drawn >= 0;
    if (drawn < 0) drawn = drawByGl();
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
    s_video.lines[d].singles = 0;
    s_video.lines[d].plotKey = 0;
    s_video.lines[d].glStale = 1;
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
int   RawVideo_drewPicture() { return s_video.drewPicture; }
void  RawVideo_limitPicture(int pixels) { s_video.pictureLimit = pixels > 0 ? pixels : 0; }
