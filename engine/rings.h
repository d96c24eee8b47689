// rings.h -- bearing overlays of the PPI with sweep.
//
// CRing: the centred bearing ring, a circle at 95 % of the view radius about
// the screen middle, ticked where true bearings from the radar cross it.
// ARing: the off-centre bearing ring, an arc of +-40 degrees about a radar
// moved below the screen. At most one of the two is on; its circle is the
// display's edge. Radial: lines from the radar every few degrees, lit by
// the sweep and fading like phosphor.
#pragma once
#include <cstdint>

constexpr int kCRingPoints = 360;
constexpr int kARingPoints = 60;

struct BearingMark {
    char  text[6];                        // "%03d" of the bearing, 0..359
    float rotation;                       // degrees, the stroke-text rotation
    float tickX1, tickY1, tickX2, tickY2; // inner and outer end, whole screen units
    float labelX, labelY;                 // whole screen units
};

struct RadialLine {
    int16_t lit;            // 1 drawn
    float   brightness;
    float   bearing;        // rad, without the rotation offset
    float   endX, endY;     // far end, relative to the PPI centre
    float   labelX, labelY; // relative to the PPI centre
    int16_t degrees;        // whole degrees
    char    label[18];      // "%d" and the degree sign; empty for 0, 90, 180, 270
};

// ---- Centred bearing ring: positions relative to the screen middle
void CRing_set(int on);
void CRing_rebuild();
void CRing_configure(int labelStep, int second, int strokeText);
void CRing_showLabels(int on);
void CRing_setColor(float r, float g, float b);
void CRing_build();
int  CRing_isOutside(int x, int y, int margin);
void CRing_draw();
int  CRing_isOn();
float CRing_radius();
int  CRing_markCount();
const BearingMark* CRing_mark(int i);     // null outside 0..count-1

// ---- Off-centre bearing ring: positions relative to the PPI centre
void ARing_set(int on);
void ARing_rebuild();
void ARing_configure(int labelStep, int second, int strokeText);
void ARing_showLabels(int on);
void ARing_setColor(float r, float g, float b);
void ARing_build();
int  ARing_isOutside(int x, int y, int margin);
void ARing_draw();
int  ARing_isOn();
float ARing_radius();
int  ARing_markCount();
const BearingMark* ARing_mark(int i);

// ---- Radial lines
// Takes the table of maxRadials lines once, and sets the defaults. Every
// other Radial call is harmless before it.
void Radial_init(int maxRadials);
void Radial_setMode(int m);               // 0 off, 1 steady, 2 swept; negative ignored
void Radial_setDecay(float d);
void Radial_showLabels(int on);
void Radial_configure(int stepDegrees, int m);
void Radial_setNbLines(int n);
void Radial_updateLength();
void Radial_build();
void Radial_sweep(float angle);
void Radial_decay();
void Radial_draw();
int   Radial_mode();
int   Radial_step();                      // degrees
int   Radial_count();                     // lines of the current step
float Radial_length();
const RadialLine* Radial_line(int k);     // null outside 0..count-1
