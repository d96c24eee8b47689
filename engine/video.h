// video.h -- raw video: the receiver's output drawn directly, one line of
// samples per whole degree of azimuth, fading between refreshes.
//
// A feeder commits one line at a time into the bank's video area; the
// engine takes at most one line per frame (RawVideo_import) and files it
// into the line of its degree. Each sample is a run of points: a polar arc
// in the PPI, a horizontal run in the B-scope. The points are plotted into
// one window-sized picture that is drawn as one textured quad; a window
// larger than the GL's largest texture gets the runs as GL points and
// segments instead. All state is in video.cpp; other modules reach it
// through the calls below.
#pragma once
#include <cstdint>

constexpr int kVideoLines           = 360;     // one per whole degree, 0..359
constexpr int kVideoInitialCapacity = 1000;    // samples allocated per line at init
constexpr int kVideoMaxPointsPerRun = 64;      // points drawn for one sample at most

// One drawn sample: a run of n points from (x, y) by (dx, dy).
struct VideoPoint {
    float   intensity;   // (0.75 x amplitude + 63.5) / 127
    float   range;       // km
    float   dx, dy;      // screen step between the points of the run
    int32_t n;           // points in the run, 1..kVideoMaxPointsPerRun
    int32_t x, y;        // screen position the run starts from
    int32_t offView;     // 1: this sample and the rest of its line are not drawn
};

// One sample as the draw shows it: a point, or the run from its first
// point to its last.
struct VideoRun {
    float   x0, y0;      // the point, or the run's first point
    float   x1, y1;      // the run's last point
    float   intensity;   // the sample's
    int32_t single;      // 1: one point at (x0, y0)
    int32_t sample;      // index of the sample in the line's points
};

// One degree of video.
struct RawVideoLine {
    int32_t     count;        // samples in use
    int32_t     capacity;     // samples allocated
    int32_t     hidden;       // 1 when the degree lies outside the sweep sector
    float       azimuthDeg;   // the whole degree
    float       life;         // 1.0 when filled, fades to 0
    VideoPoint* points;       // capacity entries, owned by the line
    // The samples as the draw sends them, made by each projection: up to the
    // first sample off the view, without those that a later one hides.
    VideoRun*   runs;         // runCapacity entries, owned by the line
    int32_t     runCount;
    int32_t     runCapacity;
    // The runs as GL vertices, kept in a buffer object between frames and
    // remade by the draw only when the runs or the line's brightness change.
    uint32_t    glBuffer;     // 0 until the first draw of the line
    int32_t     glStale;      // 1: the runs changed since the buffer was made
    float       glBrightness; // contrast x life the colours were made with
    // The runs as pixels of the picture, made by the first draw after a
    // projection or a change of the window's mapping: each pixel once, with
    // the run drawn last over it. The pixels come in groups of one run:
    // groupEnds[k] ends group k in plotPixels, groupIntensity[k] is its run's.
    uint32_t*   plotPixels;   // plotCapacity picture indices, owned by the line
    int32_t     plotCount;
    int32_t     plotCapacity;
    int32_t*    groupEnds;    // runCapacity entries, owned by the line
    float*      groupIntensity;  // runCapacity entries, owned by the line
    int32_t     groupCount;
    int32_t     plotKey;      // the mapping the pixels were made for; 0: none
    int32_t     box[4];       // picture pixels x0, y0, x1, y1 (ends excluded) the pixels lie in
    int32_t     singles;      // runs of a single point, what the budget counts
};

// ---- Set-up and settings
int  RawVideo_init();                   // lines of 1000 samples, step 1, budget, decay, point size; 1
void RawVideo_setDecay(float f);        // life lost per decay step (non-finite ignored)
void RawVideo_setPointSize(float f);    // GL point size (whole pixels, at least 1), then rebuild
void RawVideo_setPointBudget(int n);    // single points per draw before the import thins (at least 1)
void RawVideo_free();                   // every line without points; the next import allocates

// ---- Per frame
void RawVideo_import(float sweepAngle); // at most one committed line; the angle is not used
void RawVideo_draw();
void RawVideo_decay();
void RawVideo_adaptStep(int drawn);     // from the draw every 101st frame

// ---- Lines
void RawVideo_clear();                  // every line: no samples, full life
void RawVideo_resetLine(int d);         // one line (ignored outside 0..359)
void RawVideo_restoreLife();            // every line back to full life
void RawVideo_updateHidden();           // which degrees lie outside the sweep sector
void RawVideo_projectLine(RawVideoLine* line);   // screen positions for the current mode
void RawVideo_rebuild();                // every line projected again

// ---- Read-outs (tests, benchmarks)
const RawVideoLine* RawVideo_line(int d);   // null outside 0..359
float RawVideo_step();
float RawVideo_decayStep();
float RawVideo_pointSize();
int   RawVideo_lastDrawn();             // single points counted by the last draw
int   RawVideo_drewPicture();           // 1: the last draw plotted the picture, 0: GL points
// The largest picture side the draw plots before it falls back to GL
// points: the GL's largest texture, or less when set (0: the GL's).
void  RawVideo_limitPicture(int pixels);
// The line index of an azimuth in radians: rounded half away from zero to
// whole degrees, then reduced modulo 360; -1 for an azimuth that is not finite.
int   RawVideo_lineIndex(float azimuth);
