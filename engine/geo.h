// geo.h -- Position, the engine's one point type, and the small geodesy on it.
//
// A Position is metric (kind 0: metres east, north, up) or geographic
// (kind 2: latitude and longitude in degrees, altitude in metres). Any other
// kind is treated as metric, except by Position_toLatLon (kind 0 only).
// Fields are float32; trigonometry runs in double and is rounded back.
// The only module state is the cos-latitude converter switch.
#pragma once
#include <cstdint>

enum PositionKind {
    PositionMetric = 0,   // x east, y north, z up, metres
    PositionLatLon = 2,   // x latitude, y longitude (degrees), z altitude (m)
};

struct Position {
    float   x;       // metres east, or latitude in degrees
    float   y;       // metres north, or longitude in degrees
    float   z;       // metres up (altitude)
    int32_t ySign;   // +1; -1 mirrors north/south in Position_bearing and _offset
    int32_t xSign;   // +1; -1 mirrors east/west
    int32_t kind;    // PositionKind: 0 metric, 2 latitude/longitude
};

// Earth constants of the conversions and the great-circle distance.
constexpr double kGeoEarthRadius    = 6371000.0;       // m, great-circle distance
constexpr double kGeoEquatorLength  = 40075016.6856;   // m, one degree is this / 360
constexpr double kGeoHalfEquator    = 20037508.3428;   // m
constexpr double kGeoSphereRadius   = 6378137.0;       // m, sphere of Position_geoOffset

Position* Position_clear(Position* p);   // 0, 0, 0, signs +1, kind 0
void  Position_set(Position* p, float x, float y, float z, int kind);
void  Position_setKind(Position* p, int kind);

float Position_planarDistance(const Position* a, const Position* b);   // raw fields, 2-D
float Position_distance(const Position* a, const Position* b);         // raw fields, 3-D
// Great-circle metres when both are kind 2, else Position_distance.
float Position_geoDistance(const Position* a, const Position* b);

// Plane bearing clockwise from +y in -pi..pi; a point's bearing to itself is +pi/2.
float Position_bearing(const Position* from, const Position* to);
// Initial great-circle bearing when both are kind 2, else Position_bearing.
float Position_geoBearing(const Position* from, const Position* to);
// atan(dz / d), d the plane distance (1e-6 when 0).
float Position_elevation(const Position* from, const Position* to);
// As Position_elevation; for two kind-2 points d is their great-circle distance in metres.
float Position_geoElevation(const Position* from, const Position* to);

// The point reached from a metric origin by bearing, elevation (rad) and
// distance (m); out keeps origin's kind and signs. out may equal origin.
Position* Position_offset(Position* out, const Position* origin,
                          float bearing, float elevation, float distance);

// The point `distance` metres from `from` straight toward `to` (plane
// bearing and elevation between them, then Position_offset). out may equal from.
Position* Position_stepTowards(Position* out, const Position* from, const Position* to, float distance);
// For a kind-2 `from`: the great-circle destination along `bearing` (rad)
// on a sphere of kGeoSphereRadius, with z raised by sin(elevation) x
// distance. Any other kind: Position_offset. out may equal from.
Position* Position_geoOffset(Position* out, const Position* from, float bearing, float elevation,
                             float distance);

// In-place conversions; each acts on its own kind only and leaves others unchanged.
void  Position_toLatLon(Position* p);   // kind 0 -> kind 2
void  Position_toMetric(Position* p);   // kind 2 -> kind 0

// The cos-latitude converter: 0 off (one degree of longitude is 111319.49 m
// everywhere), anything else on. Off at start. Radar_setLatLonConverter sets it.
void  Position_setLatLonConverter(int on);
int   Position_latLonConverter();
