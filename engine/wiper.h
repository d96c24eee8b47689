// wiper.h -- the sweep: the rotating beam of the PPI inside its sector, the
// turn flag and turn count, the beam line and the mouse drag of the PPI
// centre inside the centred bearing ring.
//
// Angles are radians clockwise from north (screen +y). The beam points at
// beamOffset + position; the sector limits are relative to the beam offset.
// Runtime_update steps the beam once per frame; frame pacing sets the rate
// of that step (Wiper_setRate) from the wanted rate (Wiper_baseRate).
#pragma once

// ---- Commands and set-up
void Wiper_setrSign(int s);                    // -1 for a negative s, else +1
void Wiper_display(int on);                    // non-zero draws the beam line
void Wiper_setBeamOffset(float offset);        // rad, clamped to -pi..pi
void Wiper_setAperture(float start, float end);  // rad, relative to the beam offset, stored as given
void Wiper_setMode(int mode);                  // 1 cyclic, 2 back and forth; any other only advances
void Wiper_setIncrement(float rate);           // wanted rate, rad/s
void Wiper_setBeamIntensity(float f);          // factor on the base colour
void Wiper_setBeamWidth(int n);                // line width of the beam
void Wiper_configure(float start, float end, int mode);
void Wiper_init();
void Wiper_restart();                          // middle of the sector, turn flag 1
void Wiper_updateLength();                     // beam length from the active ring

// ---- Per frame
int    Wiper_step();                  // advances the beam; returns the turn flag
void   Wiper_countTurn();             // counts a turn and measures rpm
void   Wiper_setPosition(float a);    // external sweep: rad, reduced into -pi..pi
// The arc the next Wiper_step crosses, rad relative to the beam offset, in
// the order the beam crosses it; cut at the sector limits in modes 1 and 2.
void   Wiper_stepArc(double* from, double* to);
void   Wiper_setRate(double rate);    // rad/s used by the next step
double Wiper_rate();                  // rad/s of this frame's step
double Wiper_baseRate();              // wanted rate, rad/s

// ---- Angles on the scope, all in -pi..pi
float Wiper_getAngle();
float Wiper_sectorStartAngle();
float Wiper_sectorEndAngle();
void  Wiper_getSector(float* start, float* end);
float Wiper_sectorWidth();            // sectorEnd - sectorStart
int   Wiper_inSector(float a);        // 1 when a lies strictly inside the sector
// The sector limits relative to the beam offset, unreduced.
void  Wiper_sectorLimits(double* start, double* end);
float Wiper_beamOffset();

// ---- Drawing and mouse (window pixels)
void Wiper_draw();
int  Wiper_dragCentre(int x, int y);  // 1 when it took the mouse event
int  Wiper_endDrag(int x, int y);

// ---- Read-outs
float Wiper_rpm();          // 0 until two turns have been measured
int   Wiper_turnFlag();     // 0 none, 1 sector end reached, 2 sector start reached
int   Wiper_turnCount();
int   Wiper_mode();
int   Wiper_rSign();
int   Wiper_isFullCircle();
int   Wiper_isDragging();
int   Wiper_isDisplayed();
float Wiper_position();     // rad, inside the sector
float Wiper_beamIntensity();  // factor on the base colour of the beam line
int   Wiper_beamWidth();      // line width of the beam line
float Wiper_length();       // screen units of the beam line
