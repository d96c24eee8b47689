// dteddb.h -- the elevation layer: terrain grids loaded from ".elev" tile
// files, a colour ramp for the heights, and the terrain raster the radar
// scope shows: each tile sampled into screen-sized spots, filed by bearing
// into 360 one-degree cells, lit as the sweep passes, masked by line of
// sight in terrain mode 1 or shown whole in mode 2, and fading like echoes.
//
// The runtime drives it (init, update, decay, turns, draw, rebuilds); the
// commands and a few other modules' commands set it. Its state is one
// struct in dteddb.cpp; the read-outs below are for tools and tests.
#pragma once
#include <cstdint>

#include "geo.h"

// ---- Tiles and ramp

constexpr int kDtedNameSize  = 32;   // tile name, zero byte included
constexpr int kDtedRampSize  = 10;   // entries of the colour ramp
constexpr int kDtedCells     = 360;  // one cell per degree of bearing

// A corner of a box: the position and the fourth number of its file form.
struct DtedCorner {
    Position pos;
    float    extra;   // kept, used by nothing
};

struct ElevationTile {
    int32_t    empty;                 // not 0: a tile without data
    int32_t    columns;               // sample columns, drawn along screen x
    int32_t    rows;                  // samples per column, drawn along screen y
    int32_t    headValue1, headValue2;
    float      headReal1, headReal2;
    char       name[kDtedNameSize];
    DtedCorner cornerA, cornerB, cornerC, cornerD;   // A: column 0 row 0; C: the opposite corner
    Position   metricA, metricC;      // A and C in metres
    int16_t*   samples;               // metres; (i, j) at i + columns * j; null without data
    float      screenX, screenY;      // screen position of metricA at the last projection
    float      stepX, stepY;          // screen units from one column (row) to the next
    float      centreX, centreY;      // the PPI centre at the last projection
    float      radarAltitude;         // the radar's z at the last projection, m
};

struct ElevationRampEntry {
    uint8_t red, green, blue;
    int16_t height;   // metres; the entries rise with the index
    float   weight;   // 1.0; used by nothing
};

// ---- Raster

// One spot of terrain in its degree cell.
struct TerrainPoint {
    uint8_t  red, green, blue;
    uint8_t  size;        // spot size in whole pixels
    int8_t   hidden;      // 1: not drawn
    int16_t  height;      // metres
    int16_t  bearing;     // from the radar, hundredths of a radian
    int16_t  elevation;   // atan((height - radar altitude) / range), hundredths of a radian
    uint16_t range;       // from the radar, tens of metres
    int16_t  ppiX, ppiY;  // PPI screen position (the spot is drawn centred there)
    int16_t  bX, bY;      // B-scope screen position
};

struct TerrainCell {
    uint16_t      degree;
    int16_t       sorted;      // 1 once the points are in range order
    uint16_t      count;       // points in use
    uint16_t      capacity;    // size of `points`
    float         brightness;  // 1 when the sweep passes, then decays
    float         azimuth;     // degree * pi / 180
    int16_t       processed;   // 1 once the points were shown for terrain mode 2
    TerrainPoint* points;      // records beyond count are kept for reuse
};

// One spot of a degree's line-of-sight list.
struct VisiblePoint {
    uint8_t  red, green, blue, size;
    int8_t   hidden;
    uint8_t  intensity;   // 255 within the radar's range, fading as 1/range^2 beyond
    int16_t  bearing;
    uint16_t range;
    int16_t  ppiX, ppiY, bX, bY;
};

struct VisibleCell {
    uint16_t      degree;
    uint16_t      count;
    uint16_t      capacity;
    int16_t       done;       // 1 once the list was built
    float         azimuth;
    VisiblePoint* points;
};

constexpr int kDtedMaxPointsPerCell = 65486;   // a cell's count fits its 16-bit field

// ---- Commands
int  DtedDb_load(const char* file);     // tiles read; 0 when nothing was loaded
void DtedDb_display(int on);
void DtedDb_setMode(int mode);          // 0 off, 1 line of sight, 2 all terrain
void DtedDb_setMinMax();
void DtedDb_setAccuracy(int a);
void DtedDb_process(int on);
void DtedDb_freeMem();
void DtedDb_rebuildAll();               // full rebuild at the next update
void DtedDb_setLosAccuracy(float a);    // pixels, clamped to 1..10

// ---- Set by other modules' commands
void DtedDb_setContrast(float c);       // clamped to 0..2
void DtedDb_setDecay(float d);          // brightness lost per decaying frame
void DtedDb_setColorize(int on);        // 1: heights by the ramp; 0: by the base colour
void DtedDb_recolor();                  // ramp spread again, full rebuild requested

// ---- Engine entries
void DtedDb_init();
void DtedDb_update(float beamAngle);    // rad; modes 1, 2 and 4
void DtedDb_draw();
void DtedDb_decay();
void DtedDb_newTurn();
void DtedDb_lightAll();
void DtedDb_projectTiles();
void DtedDb_requestReprojection();
// A radar that moved by distanceM metres: a full rebuild when it moved at all.
void DtedDb_radarMoved(float distanceM);

// ---- Pieces of the raster (the runtime reaches them through the entries above)
void DtedDb_allocCells();
void DtedDb_freeCells();
void DtedDb_resetCells();
void DtedDb_resetVisibleCells();
void DtedDb_rebuild();
void DtedDb_reproject();
void DtedDb_buildTile(ElevationTile* tile);
void DtedDb_processCell(int degree);
void DtedDb_despike(ElevationTile* tile);
void DtedDb_spreadRamp(float lo, float hi);
int  DtedDb_isOutside(int x, int y, int size, float range);
int  DtedDb_degreeOf(float angle);
// Stride and base spot size of a tile with `stepX` screen units per column;
// 0 when the tile cannot be sampled (a step of 0 or less, or not finite).
int  DtedDb_strideOf(const ElevationTile* tile, int64_t* stride, float* spot);

// ---- Colours of a height h (m) at q pixels from the radar's screen position
uint8_t DtedDb_redOf(const ElevationTile* tile, int h, uint16_t q);
uint8_t DtedDb_greenOf(const ElevationTile* tile, int h, uint16_t q);
uint8_t DtedDb_blueOf(const ElevationTile* tile, int h, uint16_t q);

// ---- Read-outs
int                       DtedDb_tileCount();
const ElevationTile*      DtedDb_tile(int i);          // null outside 0..count-1
int                       DtedDb_rampCount();
const ElevationRampEntry* DtedDb_rampEntry(int i);     // null outside 0..9
const TerrainCell*        DtedDb_cell(int degree);     // null outside 0..359
const VisibleCell*        DtedDb_visibleCell(int degree);
const DtedCorner*         DtedDb_corner(int which);    // 1 or 2: the file's box
int   DtedDb_mode();
int   DtedDb_isDisplayed();
int   DtedDb_colorize();
int   DtedDb_processEchoes();
int   DtedDb_rebuildRequest();
int   DtedDb_currentDegree();
float DtedDb_contrast();
float DtedDb_decayStep();
float DtedDb_accuracy();
float DtedDb_losAccuracy();
// The line-of-sight tolerance: the metres that losAccuracy pixels span.
float DtedDb_losTolerance();
