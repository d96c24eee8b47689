// sample_default.cpp -- terux's sample module: echo, x-echo, inlay, trail
// and pick hooks of the PPI, the sprite and inlay drawings, the two zones
// drawn after every frame and the right-button ruler.
//
// Runtime_init binds the fixed-name hooks from g_defaultModule, then runs
// Sample_init, which sets the draw, display and mouse hooks and the bank's
// flash mode. The module's own state (the ruler) is in s_sample.
//
// Sections: State, Descriptor, Init, Echo hooks, Drawing, Zones and ruler.

#include "sample_default.h"

#include "armode.h"
#include "bmode.h"
#include "dbank.h"
#include "draw.h"
#include "geo.h"
#include "htrack.h"
#include "incrust.h"
#include "num.h"
#include "ppimode.h"
#include "radar.h"
#include "runtime.h"
#include "tga.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- State

constexpr int kMaxFanSegments = 300;
constexpr int kSpriteDiscRadius = 50;           // screen units

struct SampleState {
    SampleRuler ruler;                          // the right-button ruler
};

static SampleState s_sample;

// Inlays of the selected echo.
static const float kSelectedColor[3] = {0.98f, 0.25f, 0.92f};

// ---- Descriptor

static const ModuleHook kInitHooks[] = {Sample_init, nullptr};
static const ModuleHook kShutdownHooks[] = {Sample_shutdown, nullptr};

const ModuleDescriptor g_defaultModule = {
    "terux",
    Sample_ppiEchoHook,
    Sample_ppiXEchoHook,
    Sample_ppiIncrustHook,
    Sample_ppiHTrackHook,
    Sample_ppiPickHook,
    Sample_arEchoHook,
    Sample_arEchoWindowHook,
    Sample_arXEchoHook,
    Sample_arXEchoWindowHook,
    Sample_bEchoHook,
    Sample_bXEchoHook,
    Sample_bIncrustHook,
    Sample_bHTrackHook,
    Sample_bPickHook,
    Sample_preDisplay,
    kModuleStandardConfig,
    kInitHooks,
    kShutdownHooks,
};

// ---- Init

void Sample_preDisplay() {}
void Sample_shutdown() {}

int Sample_loadTexture() {
    const int result = Tga_load("plot2.tga", SAMPLE_TEXTURE);
    if (result != kTgaLoaded) {
        printf("Error! texture.tga not found!\n");
        fflush(stdout);
    }
    return result;
}

// The PPI's feed and pick hooks come from the registered descriptor, which
// is g_defaultModule in terux and a modified copy in programs built on it.
void Sample_init() {
    Sample_loadTexture();
    Runtime_setPreDisplayHook(nullptr);
    Runtime_setPostDisplayHook(Sample_drawZones);
    Runtime_setMouseDownHook(Sample_mouseDown);
    Runtime_setMouseMoveHook(nullptr);
    Runtime_setMouseUpHook(nullptr);

    const ModuleDescriptor* m = Module_current();
    if (!m) m = &g_defaultModule;
    PPIMode_setEchoHook(m->Sample_ppiEchoHook);
    PPIMode_setXEchoHook(m->Sample_ppiXEchoHook);
    PPIMode_setIncrustHook(m->Sample_ppiIncrustHook);
    PPIMode_setHTrackHook(m->Sample_ppiHTrackHook);
    PPIMode_setPickHook(m->Sample_ppiPickHook);
    PPIMode_setEchoDrawHook(Sample_drawPpiSprite);
    PPIMode_setXEchoDrawHook(Module_drawNoPpiEcho);   // terux draws no x-echo blobs
    PPIMode_setIncrustDrawHook(Sample_drawPpiIncrust);
    PPIMode_setHTrackDrawHook(HTrack_drawTrail);
    ARMode_setEchoHook(m->Sample_arEchoHook);
    ARMode_setEchoWindowHook(m->Sample_arEchoWindowHook);
    ARMode_setXEchoHook(m->Sample_arXEchoHook);
    ARMode_setXEchoWindowHook(m->Sample_arXEchoWindowHook);
    BMode_setEchoHook(m->Sample_bEchoHook);
    BMode_setXEchoHook(m->Sample_bXEchoHook);
    BMode_setIncrustHook(m->Sample_bIncrustHook);
    BMode_setHTrackHook(m->Sample_bHTrackHook);
    BMode_setPickHook(m->Sample_bPickHook);
    BMode_setEchoDrawHook(Sample_drawBSprite);
    BMode_setXEchoDrawHook(Module_drawNoBEcho);      // nor in the B-scope
    BMode_setIncrustDrawHook(Sample_drawBIncrust);
    BMode_setHTrackDrawHook(HTrack_drawTrail);

    DBank_setFlashMode();
    DBank_setLooseMode();
}

// ---- Echo hooks

// The largest screen distance from the window centre to the PPI circle.
float Sample_reachOfPpi() {
    const double cx = g_radarView.centreX, cy = g_radarView.centreY;
    return (float)(std::sqrt(cx * cx + cy * cy) + g_radarView.radius);
}

// Brightness falling linearly with range, from `nearValue` at 0 km to 1 at
// D km, steeper the lower the contrast c: ((v - c) r - v + c D) / (D - 1).
// A PPI that reaches no further than one unit has no falloff.
float Sample_rangeIntensity(float nearValue, float rangeKm, float d, float c) {
    if (!(d > 1.0f)) return 1.0f;
    return ((nearValue - c) * rangeKm - nearValue + c * d) / (d - 1.0f);
}

// The product of the two 16-bit fields is taken in 32 bits, where it
// cannot overflow.
float Sample_echoSize(const EchoEntry* e) {
    return (float)((uint32_t)e->length10 * (uint32_t)e->width10 / 100u);
}

int Sample_ppiEchoHook(float, EchoEntry* e) {
    if (!e) return 0;
    const float size = Sample_echoSize(e);
    const float intensity = Sample_rangeIntensity(1.0f, e->range, Sample_reachOfPpi(), g_runtime.contrast);
    const int result = PPIMode_addEcho(e->azimuth, e->range, size, 1, intensity,
                                       kSampleEchoColor[0], kSampleEchoColor[1], kSampleEchoColor[2]);
    e->consumed = 1;
    return result;
}

// Terrain colours by height above the radar, metres.
void Sample_heightColor(int height, float out[3]) {
    static const float kColors[4][3] = {
        {0.3f, 0.7f, 0.98f}, {0.7f, 0.8f, 0.07f}, {1.0f, 0.5f, 0.1f}, {0.97f, 0.8f, 0.7f}};
    const int k = height < 100 ? 0 : height < 500 ? 1 : height < 1000 ? 2 : 3;
    for (int c = 0; c < 3; c++) out[c] = kColors[k][c];
}

void Sample_ppiXEchoColor(const XEchoEntry* x, float out[3]) {
    for (int c = 0; c < 3; c++) out[c] = kSampleEchoColor[c];
    if (g_radarView.colorize)
        Sample_heightColor(Num_toInt(std::tan((double)x->elevation) * x->range * 1000.0), out);
}

float Sample_ppiXEchoSize(float rangeKm, float d) {
    const float denom = d > 1.0f ? d - 1.0f : 1.0f;
    const float s = (rangeKm * 490.0f - 500.0f + d * 10.0f) / denom;
    const float j = (float)(Num_rand() % 81 + 20) / 100.0f;
    return (j * s) * (j * s);
}

// The size grows with range and takes a random share of 20 % to 100 %; the
// x-echo's own intensity is not used.
int Sample_ppiXEchoHook(float, XEchoEntry* x) {
    if (!x) return 0;
    const float d = Sample_reachOfPpi();
    const float size = Sample_ppiXEchoSize(x->range, d);
    const float intensity = Sample_rangeIntensity(0.25f, x->range, d, g_runtime.contrast);
    float color[3];
    Sample_ppiXEchoColor(x, color);
    const int result = PPIMode_addXEcho(x->azimuth, x->range, size, -2, intensity, color[0],
                                        color[1], color[2]);
    x->consumed = 1;
    return result;
}

// The life passed to inlays and trails is the current contrast.
int Sample_ppiIncrustHook(float, EchoEntry* e) {
    if (!e || e->name[0] == '\0') return 0;
    return PPIMode_addIncrust(e->id, e->azimuth, e->range, g_runtime.contrast, e->name);
}

int Sample_ppiHTrackHook(float, EchoEntry* e) {
    if (!e || e->id == 0) return 0;
    return PPIMode_addHTrack(e->id, e->azimuth, e->range, g_runtime.contrast);
}

// A miss is selected as -1 by the pick itself.
void Sample_ppiPickHook(EchoEntry* e) {
    if (e) DBank_selectEcho(e->id);
}

// ---- B-scope hooks

// The blob takes the echo's own intensity.
int Sample_bEchoHook(float, EchoEntry* e) {
    if (!e) return 0;
    const float size = Sample_echoSize(e);
    const int result = BMode_addEcho(e->azimuth, e->range, size, 1, e->intensity16 / 65535.0f,
                                     kSampleEchoColor[0], kSampleEchoColor[1], kSampleEchoColor[2]);
    e->consumed = 1;
    return result;
}

// Terrain colours of the B-scope by a height index: tan(elevation) times
// the range in kilometres, so its steps are those of the PPI's metres
// divided by a thousand, with thresholds of their own.
void Sample_heightIndexColor(int index, float out[3]) {
    static const float kColors[4][3] = {
        {0.3f, 0.7f, 0.98f}, {0.7f, 0.8f, 0.07f}, {1.0f, 0.5f, 0.1f}, {0.97f, 0.8f, 0.7f}};
    const int k = index < 100 ? 0 : index < 200 ? 1 : index < 500 ? 2 : 3;
    for (int c = 0; c < 3; c++) out[c] = kColors[k][c];
}

void Sample_bXEchoColor(const XEchoEntry* x, float out[3]) {
    for (int c = 0; c < 3; c++) out[c] = kSampleEchoColor[c];
    if (g_radarView.colorize)
        Sample_heightIndexColor(Num_toInt(std::tan((double)x->elevation) * x->range), out);
}

// The size grows with the x-echo's own intensity, 0 to 100 squared.
int Sample_bXEchoHook(float, XEchoEntry* x) { return Sample_addBXEcho(x, 100.0f); }

int Sample_addBXEcho(XEchoEntry* x, float wordScale) {
    if (!x) return 0;
    const float intensity = Sample_rangeIntensity(0.2f, x->range, Sample_reachOfPpi(), g_runtime.contrast);
    const float t = (float)x->intensity16 * wordScale / 65535.0f;
    float color[3];
    Sample_bXEchoColor(x, color);
    const int result = BMode_addXEcho(x->azimuth, x->range, t * t, -2, intensity, color[0], color[1],
                                      color[2]);
    x->consumed = 1;
    return result;
}

int Sample_bIncrustHook(float, EchoEntry* e) {
    if (!e || e->name[0] == '\0') return 0;
    return BMode_addIncrust(e->id, e->azimuth, e->range, g_runtime.contrast, e->name);
}

int Sample_bHTrackHook(float, EchoEntry* e) {
    if (!e || e->id == 0) return 0;
    return BMode_addHTrack(e->id, e->azimuth, e->range, g_runtime.contrast);
}

void Sample_bPickHook(EchoEntry* e) { DBank_selectEcho(e ? e->id : -1); }

// ---- A/R hooks
//
// Each echo becomes a spike: a run of samples stepping outwards in range
// with a falling weight, the range steps jittered by the generator. Every
// loop ends: each step multiplies the weight by less than 1 (a weight that
// is not a number stops it at once). The sample of the step that takes the
// weight to 0.01 or below is still filed.

// A fresh draw in -1..1.
static float jitter() { return (float)Num_rand() / (float)kNumRandMax * 2.0f - 1.0f; }

// The next, smaller step taken off the weight. Inside the loop the weight
// stays above 0.01, where a step under 1e-12 is far below half a unit in
// its last place and takes nothing off: it is dropped to 0, which leaves
// every weight as it was, rather than divided on down into subnormal
// numbers, which x86 computes far slower.
static float nextStep(float d, float divisor) {
    if (d == 0.0f) return 0.0f;   // no division on the weight's critical path
    d = d / divisor;
    return std::fabs(d) < 1e-12f ? 0.0f : d;
}

void Sample_arEchoHook(float, ArHit* h) {
    if (!h || !h->echo) return;
    float w = h->weight, r = h->echo->range, d = w / 5.0f;
    while (w > 0.01f) {
        w = (w - d) * 0.95f;
        d = nextStep(d, 3.0f);
        r = r + 0.1f + jitter() * 0.05f;
        ARMode_addSample(r, 2.0f * w, 1.8f * w);
    }
}

void Sample_arEchoWindowHook(float, ArHit* h) {
    if (!h || !h->echo) return;
    float w = h->weight, r = h->echo->range, d = w / 10.0f;
    while (w > 0.01f) {
        w = (jitter() * 0.02f + 0.96f) * (w - d);
        d = nextStep(d, 1.5f);
        r = r + 0.08f + jitter() * 0.04f;
        ARMode_addWindowSample(r, 5.0f * w, 1.8f * w);
    }
}

void Sample_arXEchoHook(float, ArHit* h) {
    if (!h || !h->xEcho) return;
    ARMode_addSample(h->xEcho->range, h->weight, h->weight);
}

void Sample_arXEchoWindowHook(float, ArHit* h) {
    if (!h || !h->xEcho) return;
    float w = h->weight, r = h->xEcho->range, d = w / 3.0f;
    while (w > 0.01f) {
        w = (jitter() * 0.01f + 0.95f) * (w - d);
        d = nextStep(d, 5.0f);
        r = r + jitter() * 0.1f;
        ARMode_addWindowSample(r, 2.5f * w, w);
    }
}

// ---- Drawing

float Sample_spriteHalf(float size) {
    const float f = 0.001f / g_radarView.scale * (float)g_radarView.radius * g_radarView.zoom;
    return std::fmax(g_radarView.minEchoSize, std::sqrt(f * size));
}

// Segments of a disc of radius r: (90 r + 1500) / 195 clamped to 4..300,
// 30 for r = 50.
static int discSegments(int r) {
    return Num_clamp(Num_toInt(((double)r * 90.0 - 500.0 + 2000.0) / 195.0), 4, kMaxFanSegments);
}

// The quad in the blob's intensity as grey; the PPI adds the disc.
static DrawSprite spriteOf(uint16_t size, float intensity, float x, float y) {
    DrawSprite s{};
    s.x = x;
    s.y = y;
    s.half = Sample_spriteHalf((float)size);
    s.grey = intensity;
    s.texture = SAMPLE_TEXTURE;
    return s;
}

// The PPI draws its echoes in a sprite batch (PPIMode_drawEchoes), so a
// frame of sprites costs a few state changes rather than four per echo.
void Sample_drawPpiSprite(PpiEcho* blob, float x, float y) {
    if (!blob) return;
    DrawSprite s = spriteOf(blob->size, blob->intensity, x, y);
    s.discX = Num_toInt(x);
    s.discY = Num_toInt(y);
    s.discRadius = kSpriteDiscRadius;
    s.discSegments = discSegments(kSpriteDiscRadius);
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 0.6f};
    memcpy(s.discColor, yellow, sizeof yellow);
    Draw_sprite(s);
}

void Sample_drawBSprite(BEcho* blob, float x, float y) {
    if (!blob) return;
    Draw_sprite(spriteOf(blob->size, blob->intensity, x, y));
}

void Sample_drawPpiBSprite(PpiEcho* blob, float x, float y) {
    if (!blob) return;
    Draw_sprite(spriteOf(blob->size, blob->intensity, x, y));
}

void Sample_drawQuad(float x, float y, float half, float grey) {
    DrawSprite s = spriteOf(0, grey, x, y);
    s.half = half;
    Draw_sprite(s);
}

void Sample_fillCircle(int x, int y, int r) { Draw_fan(x, y, r, discSegments(r)); }

// The inlay colour of both scopes, of the box and of its text: magenta for
// the selected echo (never for the selection -1), else the life as grey.
static void inlayColor(const IncrustEntry* entry, float rgb[3]) {
    const int selected = DBank_selectedEcho();
    const bool highlight = selected != -1 && selected == entry->id;
    for (int c = 0; c < 3; c++) rgb[c] = highlight ? kSelectedColor[c] : entry->life;
}

float Sample_inlayScale() { return (g_radarView.rangeRatio * 1.3f - 2.0f + 7.0f) / 9.0f; }

// The inlay lists draw in text batches (Incrust_draw): the names of one
// colour go out together.
void Sample_drawInlay(const IncrustEntry* entry, float x, float y, float half, float textX, float textY) {
    float rgb[3];
    inlayColor(entry, rgb);
    Draw_batchColor(rgb[0], rgb[1], rgb[2]);
    Draw_batchSquareOutline(x, y, half);
    Incrust_drawText(textX, textY, rgb, entry->text);
}

void Sample_drawPpiIncrust(IncrustEntry* entry, float x, float y) {
    if (!entry) return;
    Sample_drawInlay(entry, x, y, 10.0f * Sample_inlayScale(), x, y);
}

void Sample_drawBIncrust(IncrustEntry* entry, float x, float y) {
    if (!entry) return;
    Sample_drawInlay(entry, x, y, 8.0f * Sample_inlayScale(), x + 10.0f, y + 10.0f);
}

// ---- Zones and ruler

static void worldVertex(float east, float north) {
    Position p;
    Position_clear(&p);
    Position_set(&p, east, north, 0.0f, PositionMetric);
    float sx = 0, sy = 0;
    Radar_worldToScreen(&p, &sx, &sy);
    glVertex2f(sx, sy);
}

// Two translucent zones fixed on the ground, then the ruler's line.
void Sample_drawZones() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1);
    glColor4f(1.0f, 0.5f, 0.5f, 0.5f);
    glBegin(GL_TRIANGLES);
    worldVertex(20000, 20000);
    worldVertex(30000, 30000);
    worldVertex(50000, -10000);
    glEnd();
    glColor4f(0.7f, 0.6f, 1.0f, 0.3f);
    glBegin(GL_POLYGON);   // convex: one polygon needs no tessellation
    worldVertex(-70000, 70000);
    worldVertex(10000, 80000);
    worldVertex(0, -20000);
    worldVertex(-60000, -30000);
    glEnd();
    glDisable(GL_BLEND);
    if (s_sample.ruler.state == 2) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glLineWidth(1);
        glBegin(GL_LINES);
        glVertex2f(s_sample.ruler.x1, s_sample.ruler.y1);
        glVertex2f(s_sample.ruler.x2, s_sample.ruler.y2);
        glEnd();
    }
}

// The points stay in screen units: they do not follow later view changes.
void Sample_mouseDown(int x, int y, int button) {
    if (button != 3) return;
    float sx = 0, sy = 0;
    Radar_windowToScreen(x, y, &sx, &sy);
    SampleRuler& r = s_sample.ruler;
    if (r.state == 1) {
        r.x2 = sx;
        r.y2 = sy;
        r.state = 2;
    } else {
        r.x1 = sx;
        r.y1 = sy;
        r.state = 1;
    }
}

const SampleRuler* Sample_ruler() { return &s_sample.ruler; }
void Sample_resetRuler() { s_sample.ruler = SampleRuler{}; }
