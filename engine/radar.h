// radar.h -- the radar view: where the radar stands, how many kilometres the
// scope shows, where the PPI centre sits, echo sizes, the text switch, and
// the transforms between world (metres), screen (GL units) and window pixels.
//
// g_radarView is read directly by every mode, overlay and layer. The runtime
// writes viewWidth, viewHeight, radius and zoom (Runtime_setWindowSize,
// Runtime_setZoom); the PPI and the rings write centreX and centreY; every
// other field changes only through the Radar_* functions below.
#pragma once
#include "geo.h"

struct RadarView {
    int      viewWidth;     // screen units, half the GL span in x (window width in pixels)
    int      viewHeight;    // screen units, half the GL span in y (window height in pixels)
    int      radius;        // screen units of `scale` km at zoom 1 (PPI radius), = viewHeight
    float    zoom;          // factor on every km-to-screen length, always finite and > 0
    float    range;         // km, the radar's instrumented range, finite and > 0
    float    scale;         // km shown across `radius`, finite and > 0
    float    rangeRatio;    // range / (scale + 1e-6): pick reach and inlay box sizes
    int      originLocked;  // 1: the mouse may not drag the PPI centre
    int      showUnits;     // 0: no text through Radar_drawText / _drawStrokeText, no cursor text
    int      colorize;      // 1: echoes coloured by height
    int      coordType;     // 2: polar offsets placed through the geodesy; other: plane polar
    Position origin;        // the radar's position, always metric (kind 0), metres
    float    centreX;       // screen units, PPI centre (screen position of the origin)
    float    centreY;       // screen units
    float    echoMag;       // enlargement of drawn echo clouds
    float    minEchoSize;   // screen units, smallest echo and inlay box
};

extern RadarView g_radarView;

// Sets the view and overlay defaults; called once by Runtime_init. The
// window fields (viewWidth, viewHeight, radius, zoom) are left as they are.
void  Radar_init();

// ---- State setters (non-finite arguments are ignored)
void  Radar_displayUnits(int on);
void  Radar_setCoordType(int type);
void  Radar_setEchoMag(float mag);
void  Radar_setMinEchoSize(float size);
void  Radar_colorize(int on);            // also the elevation layer's height colouring
void  Radar_setLatLonConverter(int on);  // 0 off, other on (Position_setLatLonConverter)
void  Radar_lockOriginDrag();
void  Radar_unlockOriginDrag();
void  Radar_setPpiActive(int on);        // 0 also resets the PPI ruler

// ---- Range and scale (km). A value that is not finite and > 0 is refused
// with one log line and the old value stays.
void  Radar_setScale(float range, float scale);   // then Runtime_recomputeAll
// setScale, PPI centre to (0, 0), units on, colouring off, coordType 2, PPI
// cells emptied, grid range steps range/10 and range/5.
void  Radar_setRanges(float range, float scale);
void  Radar_updateRange(float range);             // setRanges with the current scale

// ---- Origin (metres; kind 2 arguments are latitude, longitude in degrees)
// The origin jumps to the point; layers rebuild. Any kind other than 2 is
// taken as metric.
void  Radar_setCoordinates(float x, float y, float z, int kind);
// Moves the radar to *p (converted in place to metric when of kind 2) and
// moves the blobs, inlays and trails by the planar distance so they stay
// over the ground.
void  Radar_updateCoordinates(Position* p);
void  Radar_setXOffset(float dx);   // moves the origin dx metres east
void  Radar_setYOffset(float dy);   // moves the origin dy metres north

// ---- Measures from the origin (the argument is not changed)
float Radar_geoBearingTo(const Position* p);     // rad
float Radar_bearingTo(const Position* p);        // rad, plane
float Radar_geoElevationTo(const Position* p);   // rad
float Radar_geoDistanceTo(const Position* p);    // m, great circle
float Radar_distanceTo(const Position* p);       // m, 3-D metric

// ---- Transforms. One kilometre is Radar_kmToScreen() screen units
// (radius / scale * zoom) everywhere, in every window size.
float Radar_kmToScreen();
// Metric world point to absolute screen position (the PPI centre included).
void  Radar_worldToScreen(const Position* p, float* sx, float* sy);
// Inverse of Radar_worldToScreen: out.x, out.y metres, out.z := 0, out.kind
// := the origin's kind; out's signs are left as they are.
void  Radar_screenToWorld(float sx, float sy, Position* out);
// Polar offset from the origin (bearing and elevation in rad, range in km)
// through the geodesy, as a screen offset RELATIVE TO THE PPI CENTRE: this is
// how blobs, inlays and trails are stored; add centreX, centreY to draw.
void  Radar_polarToScreen(float bearing, float elevation, float rangeKm, float* sx, float* sy);
// Screen length of an echo of `size` m^2 (its square root taken as a length).
// A negative size counts as 0.
float Radar_sizeToScreen(float size);
// Window pixel (y down, origin top left) to screen units.
void  Radar_windowToScreen(int mx, int my, float* sx, float* sy);
// 1 when the PPI centre lies strictly inside f times the view half-sizes.
int   Radar_isCentreInside(float f);

// ---- Text (nothing when showUnits is 0 or the text is empty or null)
// GLUT 12-point Helvetica bitmap text at (x, y) in the current colour; size is unused.
void  Radar_drawText(float x, float y, float size, const char* text);
// GLUT Roman stroke text at (x, y), turned by angle degrees and scaled by
// scale, in white with line width 1.6. Leaves the colour white and the line
// width 1.6 behind; later drawing relies on that.
void  Radar_drawStrokeText(float x, float y, float angle, float scale, const char* text);
