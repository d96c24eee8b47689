// grids.h -- distance marks of the scopes.
//
// CGrid: the range rings of the PPI with sweep, short segments lit by the
// sweep and fading like phosphor, with distance labels on a few bearings.
// Grid: the rectangular range/azimuth grid that the B-scope draws.
// Positions are stored relative to the PPI centre; the centre is added when
// drawing. One kilometre is Radar_kmToScreen() screen units.
#pragma once
#include <cstdint>

constexpr int kCGridRows = 181;          // row r at bearing 2r degrees
constexpr int kCGridMaxLabelBearings = 5;

struct CGridPoint {
    int16_t visible;     // 1 drawn; 0 hidden outside the active bearing ring
    float   x, y;        // whole screen units, relative to the PPI centre
    float   brightness;  // 0.25 built, gridContrast when lit, lowered by decay
    float   distance;    // km from the radar
};

struct CGridLabel {
    float   distance;    // km
    int32_t x, y;        // screen units, relative to the PPI centre
    int32_t visible;     // 1 shown
    char    text[16];
};

// ---- Range rings
// Takes the ring tables for maxRings rings per row once, and sets the
// defaults. Every other CGrid call is harmless before it.
void  CGrid_init(int maxRings);
void  CGrid_setDecay(float d);
void  CGrid_setMode(int m);              // 0 off, 1 steady, 2 swept; negative ignored
void  CGrid_setLabelBearings(int n);     // clamped to 1..5
void  CGrid_showLabels(int on);
void  CGrid_setNbRings(int n);
void  CGrid_configure(int n, int m);
float CGrid_outerLimit();                // km: the farthest range on screen
float CGrid_outerRadius();               // screen length of 1.1 x the outer limit
void  CGrid_build();
void  CGrid_resetSweepMark();            // forget the row lit last (sweep wrap, new sector)
void  CGrid_sweep(float angle);
void  CGrid_lightRow(int row);
void  CGrid_decay();
void  CGrid_draw();

// Read-outs. Null outside the built tables.
int               CGrid_mode();
int               CGrid_capacity();
int               CGrid_usedPoints();
int               CGrid_lastRow();
int               CGrid_labelBearings();
const CGridPoint* CGrid_point(int row, int ring);
const CGridLabel* CGrid_label(int bearing, int ring);
float             CGrid_labelAngle(int bearing);
float             CGrid_labelBrightness(int bearing);

// ---- B-scope grid
void  Grid_init();
void  Grid_setMode(int m);
void  Grid_setRangeSteps(float step, float labelStep);     // km
void  Grid_setAzimuthSteps(float step, float labelStep);   // degrees
void  Grid_draw();
int   Grid_mode();
float Grid_rangeStep();
float Grid_rangeLabelStep();
