// pe.h -- the older, smaller engine build that the cockpit panel carries in
// its drawing object: runtime, echo bank and replay, view and sweep, PPI,
// A/R and B-scope modes, inlays and ruler, and the panel's hooks.
//
// Its names are those of the engine it predates, so everything lives in the
// namespace pe; it shares only the segment layer and the TGA loader with the
// main engine. Each section below is one module (pe_<module>.cpp), with its
// state in one struct of its own. Everything runs on the panel's one thread,
// inside the drawing object's draw call.
//
// Sections: Runtime, Bank, View (radar, rings, grid, radials, sweep),
// Inlays and ruler, PPI, A/R, B-scope, Hooks.
#pragma once
#include <cstdint>

namespace pe {

// ---- Runtime ------------------------------------------------------------

constexpr int kDefaultWindowSize = 800;   // half-extent of the square view, GL units
constexpr float kPi = 3.1415927f;          // the float pi the sweep and grids clamp to
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

typedef void (*VoidHook)();
typedef void (*MouseButtonHook)(int x, int y, int button);
typedef void (*MouseMoveHook)(int x, int y);

void  Runtime_init();
void  Runtime_update();
void  Runtime_display();
void  Runtime_recomputeAll();
void  Runtime_setPreDisplayHook(VoidHook h);
void  Runtime_setPostDisplayHook(VoidHook h);
void  Runtime_setMouseDownHook(MouseButtonHook h);
void  Runtime_setMouseUpHook(MouseButtonHook h);
void  Runtime_setMouseMoveHook(MouseMoveHook h);
int   Runtime_getRadarMode();
int   Runtime_getMouseButton();
float Runtime_getContrast();       // stored form 0..10
float Runtime_getGridContrast();   // stored form 0..10
float Runtime_getNoise();          // 0..50
int   Runtime_getWindowSize();
int   Runtime_getFrameCount();
void  Runtime_setRadarMode(int mode);   // 1 PPI, 2 A/R, anything else B-scope
void  Runtime_setContrast(float v);     // -5..5, stored + 5
void  Runtime_setGridContrast(float v);
void  Runtime_setNoise(float v);        // clamped 0..50
void  Runtime_setWindowSize(int size);
void  Runtime_mouseDown(int x, int y, int button);
void  Runtime_mouseMove(int x, int y);
void  Runtime_mouseUp(int x, int y, int button);
// Back to the state before Runtime_init (for tests that start afresh).
void  Runtime_reset();

// ---- Bank ---------------------------------------------------------------

constexpr int kBankKey = 444444;
constexpr int kSectors = 37;            // ten-degree sectors; 36 holds the last 5 degrees
constexpr int kSectorEchoes = 512;
constexpr int kSectorXEchoes = 4096;
constexpr int kBankEchoRecords = 512;
constexpr int kBankXEchoRecords = 4096;
constexpr int kNameChars = 16;          // 15 characters and the NUL

struct PanelBankEcho {
    int32_t id;
    char    name[kNameChars];
    int32_t kind;
    float   azimuth;     // rad
    float   elevation;   // rad
    float   range;       // km
    float   spare[2];
    int32_t attribute1;
    int32_t attribute2;
};
static_assert(sizeof(PanelBankEcho) == 52, "segment record layout");

struct PanelBankXEcho {
    int32_t kind;
    float   azimuth;
    float   elevation;
    float   range;
    int32_t attribute1;
    int32_t attribute2;
};
static_assert(sizeof(PanelBankXEcho) == 24, "segment record layout");

// The published sweep state. The panel writes the header words only.
struct PanelBank {
    int32_t command;
    int32_t range;          // m
    float   sectorStart;    // rad
    float   sectorEnd;
    float   sweepAngle;
    int32_t echoesReady;
    int32_t frameStamp;
    int32_t echoCount;
    PanelBankEcho echoes[kBankEchoRecords];
    float   resolution;
    int32_t mode;           // x-echo mode 0, 1, 2
    int32_t xEchoesReady;
    int32_t reserved;
    int32_t xEchoCount;
    PanelBankXEcho xEchoes[kBankXEchoRecords];
};
static_assert(sizeof(PanelBank) == 124980, "segment size");

struct PanelEchoEntry {
    int32_t id;             // 0 = free
    char    name[kNameChars];
    int32_t kind;
    int32_t attribute1;
    int32_t attribute2;
    int32_t stamp;          // frame number of its last line
    float   range;          // km
    float   azimuth;        // rad
    float   spare[2];
};

struct PanelXEchoEntry {
    int32_t kind;
    int32_t attribute1;     // in-use word and height; 0 = free
    int32_t attribute2;     // colour band
    int32_t stamp;
    float   range;
    float   azimuth;
};

struct EchoSector  { int count; PanelEchoEntry entries[kSectorEchoes]; };
struct XEchoSector { int count; PanelXEchoEntry entries[kSectorXEchoes]; };

// A projection from azimuth (rad) and range (km) to GL units.
typedef void (*PolarToScreenFn)(float azimuth, float range, int* x, int* y);

// One parsed replay line; see DBank_parseLine.
struct ReplayLine {
    int   turn, echoStamp, xEchoStamp;
    float azimuth, unused, range;
    int   id;
    char  name[kNameChars];
    int   kind, attribute1, attribute2, stamp;
};

int   DBank_sectorIndex(float angle);
PanelBank* DBank_connect();
int   DBank_open();
// Uses `path` instead of "./fdtest.txt" for the next DBank_open (tests).
void  DBank_setReplayPath(const char* path);
// Another segment key than 444444 for the next connect (tests run side by side).
void  DBank_setKey(int key);
void  DBank_setResolution(float v);
float DBank_resolution();
void  DBank_showXEchos(int mode);
int   DBank_xEchoMode();
void  DBank_update(float beam);
void  DBank_newTurn();
int   DBank_updateEchoList(const PanelBankEcho& rec, int stamp);
int   DBank_updateXEchoList(const PanelBankXEcho& rec, int stamp);
void  DBank_expireEchoSector(float angle);
void  DBank_expireXEchoSector(float angle);
void  DBank_clearEchoes();
void  DBank_clearXEchoes();
PanelEchoEntry* DBank_getEcho(int id);
void  DBank_selectEcho(int id);
int   DBank_selectedEcho();
void  DBank_replayFrame();
int   DBank_echoStamp();
int   DBank_xEchoStamp();
int   DBank_rangeMetres();
EchoSector*  DBank_echoSector(int s);
XEchoSector* DBank_xEchoSector(int s);
PanelBank*   DBank_segment();
// The first echo in use whose projected point lies at a squared distance
// below `reach` from (x, y) in GL units, or null.
const PanelEchoEntry* DBank_nearestEcho(PolarToScreenFn project, int x, int y, double reach);
// 1 when the whole text is one well-formed replay line.
int   DBank_parseLine(const char* text, ReplayLine* out);

// ---- View: radar, rings, grid, radials, sweep -----------------------------

void  Radar_init();
void  Radar_setRanges(float range, float scale);
void  Radar_setScale(float range, float scale);
float Radar_range();
float Radar_scale();
float Radar_getRangeRatio();
int   Radar_centreX();
int   Radar_centreY();
float Radar_kmToPixels(float km);
float Radar_outerRange();
float Radar_outerPixels();
float CGrid_outerLimit();
void  Radar_displayUnits(int on);
int   Radar_unitsShown();
void  Radar_colorize(int on);
int   Radar_isColorized();
void  Radar_drawStrokeText(int x, int y, float size, const char* text);
void  Radar_windowToScreen(int x, int y, int* outX, int* outY);
void  PPIMode_setXOffset(float f);
void  PPIMode_setYOffset(float f);
void  PPIMode_setOffset(float fx, float fy);

constexpr int kRingRows = 181;
constexpr int kRingsPerRow = 25;
constexpr int kLabelBearings = 5;
struct RingEntry { int16_t x, y; int32_t visible; float brightness, radius; };
void  CGrid_configure(int rings, int mode);
void  CGrid_setMode(int mode);
int   CGrid_mode();
void  CGrid_setDecay(float d);
float CGrid_decayValue();
void  CGrid_setLabelBearings(int n);
void  CGrid_build();
void  CGrid_rebuild();
void  CGrid_sweep(float beam);
void  CGrid_turn();
void  CGrid_decay();
void  CGrid_draw();
int   CGrid_ringCount();
float CGrid_ringOuterPixels();
const RingEntry& CGrid_entry(int row, int ring);
float CGrid_labelBrightness(int i);
int   CGrid_rowOf(float angle);

void  Grid_init();
void  Grid_setMode(int mode);
int   Grid_mode();
void  Grid_setRangeSteps(int line, int label);
void  Grid_setAzimuthSteps(int line, int label);
void  Grid_draw();

constexpr int kRadials = 80;
struct RadialEntry {
    int16_t x, y; int32_t visible; float brightness, bearing;
    int16_t labelX, labelY; float degrees; char label[16];
};
void  Radial_configure(int stepDegrees, int mode);
void  Radial_setMode(int mode);
int   Radial_mode();
int   Radial_step();
void  Radial_setDecay(float d);
float Radial_decayValue();
void  Radial_updateLength();
void  Radial_build();
void  Radial_sweep(float beam);
void  Radial_decay();
void  Radial_draw();
const RadialEntry& Radial_entry(int i);

void  Wiper_configure(float start, float end, float speed, int mode);
void  Wiper_setAperture(float start, float end);
void  Wiper_setBeamOffset(float rad);
float Wiper_beamOffset();
void  Wiper_setSpeed(float v);
float Wiper_speed();
void  Wiper_setMode(int mode);
int   Wiper_mode();
void  Wiper_setrSign(int s);
int   Wiper_rSign();
void  Wiper_display(int on);
int   Wiper_shown();
void  Wiper_restart();
void  Wiper_updateLength();
float Wiper_length();
float Wiper_getAngle();
float Wiper_position();
float Wiper_sectorStart();
float Wiper_sectorEnd();
int   Wiper_getTurnFlag();
int   Wiper_turnCount();
int   Wiper_isFast();
int   Wiper_step();
void  Wiper_draw();
int   Wiper_dragCentre(int x, int y);
void  Wiper_endDrag();
int   Wiper_dragging();

// ---- Inlays and ruler ------------------------------------------------------

constexpr int kInlays = 512;
struct PanelInlay {
    int32_t id;          // 0 = free
    float   azimuth, range, life;
    char    text[kNameChars];
    int16_t x, y;
    int32_t stamp;
};
typedef void (*InlayFeedHook)(float azimuth, const PanelEchoEntry& echo);
typedef void (*InlayDrawHook)(const PanelInlay& inlay, int x, int y);
struct PanelInlayList {
    int mode, count;
    float decay;
    PanelInlay items[kInlays];
    InlayFeedHook feed;
    InlayDrawHook draw;
    PolarToScreenFn project;
};
void Incrust_show(PanelInlayList* l, int mode);
void Incrust_setDecay(PanelInlayList* l, float d);
void Incrust_clear(PanelInlayList* l);
void Incrust_setFeedHook(PanelInlayList* l, InlayFeedHook h);
void Incrust_setDrawHook(PanelInlayList* l, InlayDrawHook h);
void Incrust_setProjection(PanelInlayList* l, PolarToScreenFn f);
int  Incrust_addIncrust(PanelInlayList* l, int id, float azimuth, float range, float life,
                        const char* text, int stamp);
void Incrust_project(PanelInlayList* l);
void Incrust_decay(PanelInlayList* l);
void Incrust_draw(const PanelInlayList* l);

typedef void (*ScreenFn)(int x, int y, int* outX, int* outY);
typedef int  (*PickFn)(int x, int y);
// GL units back to azimuth (rad) and range (km), for the cursor read-out.
typedef void (*ScreenToPolarFn)(int x, int y, float* azimuth, float* range);
struct PanelRuler {
    int active, state;            // state 0 cursor, 1 one echo, 2 two echoes
    int x1, y1, id1; PanelEchoEntry* echo1;
    int x2, y2, id2; PanelEchoEntry* echo2;
    int originX, originY;
    int frameCount;
    ScreenFn screen;
    PolarToScreenFn polar;
    PickFn pick;
    ScreenToPolarFn toPolar;
};
void  Measure_reset(PanelRuler* m);
void  Measure_setScreenFunction(PanelRuler* m, ScreenFn f);
void  Measure_setPolarToScreen(PanelRuler* m, PolarToScreenFn f);
void  Measure_setPickFunction(PanelRuler* m, PickFn f);
void  Measure_setScreenToPolar(PanelRuler* m, ScreenToPolarFn f);
void  Measure_setOrigin(PanelRuler* m, int x, int y);
int   Measure_button(PanelRuler* m, int x, int y, int phase);   // 1 press, -1 move, 0 release
void  Measure_update(PanelRuler* m);
void  Measure_draw(const PanelRuler* m);
// The read-out text of the ruler's current state, into out.
void  Measure_readout(const PanelRuler* m, char* out, int outSize);
float Measure_distance(const PanelEchoEntry* a, const PanelEchoEntry* b);   // km
float Measure_bearing(const PanelEchoEntry* a, const PanelEchoEntry* b);    // rad, from a to b
int   Measure_round(float v);

// ---- PPI -------------------------------------------------------------------

constexpr int kPpiCells = 360;
constexpr int kPpiCellBlobs = 1024;
struct PanelPpiEcho {
    int16_t x, y, drawKind, size;   // size 0 = free
    int32_t stamp, kind;
    float   azimuth, range, intensity, r, g, b;
};
struct PpiCell { int32_t count; PanelPpiEcho blobs[kPpiCellBlobs]; };
typedef int  (*EchoHook)(float azimuth, const PanelEchoEntry& echo);
typedef int  (*XEchoHook)(float azimuth, const PanelXEchoEntry& xecho);
typedef void (*FrameHook)(float beam);
typedef void (*PickHook)(const PanelEchoEntry* echo);
typedef void (*PpiDrawFn)(const PanelPpiEcho& blob, int x, int y);

int   PPIMode_init();
int   PPIMode_cellOf(float azimuth);
int   PPIMode_addEcho(float az, float range, float size, int kind, float intensity,
                      float r, float g, float b, int drawKind);
int   PPIMode_addXEcho(float az, float range, float size, int kind, float intensity,
                       float r, float g, float b, int drawKind);
void  PPIMode_setDecay(float d);
void  Radar_setPpiActive(int on);
int   PPIMode_active();
void  PPIMode_showIncrust(int on);
void  PPIMode_addIncrust(int id, float az, float range, float life, const char* text);
void  PPIMode_setEchoHook(EchoHook h);
void  PPIMode_setXEchoHook(XEchoHook h);
void  PPIMode_setFrameHook(FrameHook h);
void  PPIMode_setPickHook(PickHook h);
void  PPIMode_setIncrustHook(InlayFeedHook h);
void  PPIMode_setIncrustDrawHook(InlayDrawHook h);
void  PPIMode_setDrawTable(int drawKind, PpiDrawFn f);
void  PPIMode_update(float beam);
void  PPIMode_newTurn();
int   PPIMode_turnCount();
void  PPIMode_setTurnCount(int n);
void  PPIMode_decay();
void  PPIMode_project();
void  PPIMode_rebuild();
void  PPIMode_draw();
void  PPIMode_clearCells();
int   PPIMode_pick(int x, int y);
void  PPIMode_polarToScreen(float az, float range, int* x, int* y);
void  PPIMode_screenToPolar(int x, int y, float* az, float* range);
int   PPIMode_measureButton(int x, int y, int phase);
void  PPIMode_drawMeasure();
void  PPIMode_updateMeasure();
PpiCell* PPIMode_cell(int c);
PanelInlayList* PPIMode_inlays();
PanelRuler* PPIMode_ruler();

// ---- A/R -------------------------------------------------------------------

constexpr int kArMainCells = 1024;
constexpr int kArWindowCells = 3072;
struct ArSample { float range, amplitude, extra, brightness; int32_t stamp; };
struct ArTrace { float start, end, span; int x0, y0, x1, y1, x2, y2; };
// A hit: the bank entry (echo or x-echo) and its weight 0..1.
struct ArHit { const PanelEchoEntry* echo; const PanelXEchoEntry* xecho; float weight; };
typedef void (*ArHook)(float beam, const ArHit& hit);
typedef int  (*ArCellHook)(ArSample* cell);

void  ARMode_init();
void  ARMode_setActive(int on);
int   ARMode_active();
void  ARMode_setPower(float v);
float ARMode_power();
void  ARMode_setDecay(float v);
float ARMode_decayFactor();
void  ARMode_setDecayScale(float v);
void  ARMode_setAperture(float rad);
float ARMode_aperture();
void  ARMode_setBeam(float rad);
void  ARMode_setWinPos(float f);
void  ARMode_setWinSize(float percent);
void  ARMode_setRange();
void  ARMode_addSample(float range, float amplitude, float brightness);
void  ARMode_addWindowSample(float range, float amplitude, float brightness);
void  ARMode_update(float beam);
void  ARMode_turn();
void  ARMode_decay();
void  ARMode_draw();
int   ARMode_dragWindow(int x, int y);
void  ARMode_setEchoHook(ArHook h);
void  ARMode_setEchoWindowHook(ArHook h);
void  ARMode_setXEchoHook(ArHook h);
void  ARMode_setXEchoWindowHook(ArHook h);
void  ARMode_setNoiseHook(ArCellHook h);
void  ARMode_setWindowNoiseHook(ArCellHook h);
const ArTrace& ARMode_mainTrace();
const ArTrace& ARMode_windowTrace();
ArSample* ARMode_mainCell(int i);
ArSample* ARMode_windowCell(int i);
int   ARMode_frameCount();
void  ARMode_zoomBox(int* x0, int* y0, int* x1, int* y1);

// ---- B-scope ---------------------------------------------------------------

constexpr int kBCells = 181;
constexpr int kBCellBlobs = 512;
struct PanelBEcho {
    int16_t x, y, drawKind;
    int32_t kind;
    float   size, range, azimuth, intensity, r, g, b;   // intensity 0 = free
    int32_t stamp;
};
struct BCell { int32_t count; PanelBEcho blobs[kBCellBlobs]; };

void  BMode_init();
int   BMode_cellOf(float azimuth);
int   BMode_addEcho(float az, float range, float size, int kind, float intensity,
                    float r, float g, float b, int drawKind);
int   BMode_addXEcho(float az, float range, float size, int kind, float intensity,
                     float r, float g, float b, int drawKind);
void  BMode_addIncrust(int id, float az, float range, float life, const char* text);
void  BMode_setDecay(float d);
void  BMode_setActive(int on);
int   BMode_active();
void  BMode_showIncrust(int on);
void  BMode_setEchoHook(EchoHook h);
void  BMode_setXEchoHook(XEchoHook h);
void  BMode_setPickHook(PickHook h);
void  BMode_setIncrustHook(InlayFeedHook h);
void  BMode_setIncrustDrawHook(InlayDrawHook h);
void  BMode_update(float beam);
void  BMode_newTurn();
int   BMode_turnCount();
void  BMode_decay();
void  BMode_rebuild();
void  BMode_draw();
int   BMode_pick(int x, int y);
int   BMode_azimuthToX(float az);
int   BMode_rangeToY(float range);
void  BMode_project(float az, float range, int* x, int* y);
void  BMode_windowToScreen(int x, int y, int* outX, int* outY);
void  BMode_screenToPolar(int x, int y, float* az, float* range);
int   BMode_measureButton(int x, int y, int phase);
void  BMode_drawMeasure();
void  BMode_updateMeasure();
BCell* BMode_cell(int c);
PanelInlayList* BMode_inlays();

// ---- Hooks -----------------------------------------------------------------

constexpr int kSpriteTexture = 10;
void PanelHooks_register();
// The PPI and A/R hooks: the runtime's defaults, installed again by the registration.
void PanelHooks_installPpiAndAr();
int  PanelHooks_loadTexture(const char* file);
void PanelHooks_ppiClutter(float beam);
int  PanelHooks_ppiEcho(float az, const PanelEchoEntry& e);
int  PanelHooks_ppiXEcho(float az, const PanelXEchoEntry& x);
void PanelHooks_ppiIncrustFeed(float az, const PanelEchoEntry& e);
void PanelHooks_drawPpiIncrust(const PanelInlay& in, int x, int y);
void PanelHooks_ppiPick(const PanelEchoEntry* e);
void PanelHooks_arEcho(float beam, const ArHit& hit);
void PanelHooks_arEchoWindow(float beam, const ArHit& hit);
void PanelHooks_arXEcho(float beam, const ArHit& hit);
void PanelHooks_arXEchoWindow(float beam, const ArHit& hit);
int  PanelHooks_arNoise(ArSample* cell);
int  PanelHooks_arWindowNoise(ArSample* cell);
int  PanelHooks_bEcho(float beam, const PanelEchoEntry& e);
int  PanelHooks_bXEcho(float beam, const PanelXEchoEntry& x);
void PanelHooks_bIncrustFeed(float beam, const PanelEchoEntry& e);
void PanelHooks_drawBIncrust(const PanelInlay& in, int x, int y);
void PanelHooks_bPick(const PanelEchoEntry* e);
void PanelHooks_drawCredit();
void PanelHooks_drawSprite(const PanelPpiEcho& blob, int x, int y);
void PanelHooks_drawNothing(const PanelPpiEcho& blob, int x, int y);
int  PanelHooks_selectedEchoInfo(int* id, float* range, float* azimuthDegrees);
// The x-echo spread count for an entry at range r (km) in view range rv.
int  PanelHooks_xEchoCount(float rv, float r);
// Caps the spread so that a hostile height or a tiny view cannot flood a cell.
constexpr int kMaxXEchoSpread = 12;

}  // namespace pe
