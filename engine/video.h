// video.h -- raw video: the receiver's output drawn directly, one line of
// samples per whole degree of azimuth, fading between refreshes.
//
// A feeder commits one line at a time into the bank's video area; the
// engine takes at most one line per frame (RawVideo_import) and files it
// into the line of its degree. Lines are drawn as runs of GL points: polar
// arcs in the PPI, horizontal runs in the B-scope. All state is in
// video.cpp; other modules reach it through the calls below.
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

// What the draw sends for one sample: a point, or the run as one segment.
struct VideoRun {
    float   x0, y0;      // the point, or the run's first point
    float   x1, y1;      // the run's last point
    float   intensity;   // the sample's
    int32_t single;      // 1: one point at (x0, y0)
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
// The line index of an azimuth in radians: rounded half away from zero to
// whole degrees, then reduced modulo 360; -1 for an azimuth that is not finite.
int   RawVideo_lineIndex(float azimuth);
