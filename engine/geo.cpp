// geo.cpp -- Position and its geodesy: plane and great-circle distance,
// bearing and elevation between two points, the polar offset, and the
// conversion between metric positions and latitude/longitude.
//
// Fields are float32; each trigonometric step runs in double and its result
// is rounded back to float32. The only state is the converter switch in
// s_geo, set through Radar_setLatLonConverter.

#include "geo.h"

#include <cmath>

struct GeoState {
    int latLonConverter;   // non-zero: longitudes scale by cos(latitude)
};

static GeoState s_geo;

static const double kPi = 3.14159265358979323846;
static const double kRad = kPi / 180.0;
// d of a point to itself: keeps divisions finite and gives the +pi/2 bearing.
static const float kTinyDistance = 0.000001f;
// Below this cosine the latitude is a pole and the longitude scale is dropped.
static const double kPoleCosine = 1e-12;

static double clampUnit(double v) {
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

// The cos-latitude factor of the converter, or 1 when it is off or the
// latitude is a pole (where the scaled formula would divide by zero).
static double longitudeScale(double latitudeDeg) {
    if (!s_geo.latLonConverter) return 1.0;
    const double c = std::cos(latitudeDeg * kRad);
    return c < kPoleCosine ? 1.0 : c;
}

// ---- Type

Position* Position_clear(Position* p) {
    p->x = 0.0f;
    p->y = 0.0f;
    p->z = 0.0f;
    p->ySign = 1;
    p->xSign = 1;
    p->kind = PositionMetric;
    return p;
}

void Position_set(Position* p, float x, float y, float z, int kind) {
    Position_clear(p);
    p->x = x;
    p->y = y;
    p->z = z;
    p->kind = kind;
}

void Position_setKind(Position* p, int kind) { p->kind = kind; }

void Position_setLatLonConverter(int on) { s_geo.latLonConverter = on != 0 ? 1 : 0; }

int Position_latLonConverter() { return s_geo.latLonConverter; }

// ---- Distances

float Position_planarDistance(const Position* a, const Position* b) {
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    return (float)std::sqrt((double)(dx * dx + dy * dy));
}

float Position_distance(const Position* a, const Position* b) {
    const float planar = Position_planarDistance(a, b);
    const float dz = a->z - b->z;
    return (float)std::sqrt((double)(planar * planar + dz * dz));
}

// Haversine. h is clamped to 0..1: rounding can push it just outside and
// the square roots would then give NaN.
float Position_geoDistance(const Position* a, const Position* b) {
    if (a->kind != PositionLatLon || b->kind != PositionLatLon) return Position_distance(a, b);
    const double sLat = std::sin((b->x - a->x) * kRad / 2.0);
    const double sLon = std::sin((b->y - a->y) * kRad / 2.0);
    double h = sLat * sLat + std::cos(a->x * kRad) * std::cos(b->x * kRad) * sLon * sLon;
    h = h < 0.0 ? 0.0 : (h > 1.0 ? 1.0 : h);
    const double c = std::atan2(std::sqrt(h), std::sqrt(1.0 - h));
    return (float)(2.0 * c * kGeoEarthRadius);
}

// ---- Angles

// The quadrant rules keep north 0, east +pi/2, west -pi/2 and south +pi.
// The ratios are clamped: d is rounded separately from dx and dy.
float Position_bearing(const Position* from, const Position* to) {
    float d = Position_planarDistance(from, to);
    if (d == 0.0f) d = kTinyDistance;
    const float dx = to->x - from->x;
    const float dy = to->y - from->y;
    float b;
    if (dx < 0.0f && dy > 0.0f)       b = (float)-std::asin(clampUnit(-dx / d));
    else if (dx < 0.0f)               b = (float)(std::asin(clampUnit(dy / d)) - kPi / 2.0);
    else if (dy > 0.0f)               b = (float)std::asin(clampUnit(dx / d));
    else                              b = (float)(std::asin(clampUnit(-dy / d)) + kPi / 2.0);
    if (from->ySign == -1) b = b > 0.0f ? (float)(kPi - b) : (float)(-kPi - b);
    if (from->xSign == -1) b = -b;
    return b;
}

float Position_geoBearing(const Position* from, const Position* to) {
    if (from->kind != PositionLatLon || to->kind != PositionLatLon) return Position_bearing(from, to);
    const double phi1 = from->x * kRad;
    const double phi2 = to->x * kRad;
    const double dLon = (to->y - from->y) * kRad;
    return (float)std::atan2(std::sin(dLon) * std::cos(phi2),
                             std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLon));
}

static float elevationOver(float dz, float d) {
    if (d == 0.0f) d = kTinyDistance;
    return (float)std::atan((double)(dz / d));
}

float Position_elevation(const Position* from, const Position* to) {
    return elevationOver(to->z - from->z, Position_planarDistance(from, to));
}

// Two geographic points: the ground distance is the great-circle one in
// metres, so the angle compares metres with metres. No earth curvature.
float Position_geoElevation(const Position* from, const Position* to) {
    if (from->kind != PositionLatLon || to->kind != PositionLatLon) return Position_elevation(from, to);
    return elevationOver(to->z - from->z, Position_geoDistance(from, to));
}

// ---- Offset and conversions

Position* Position_offset(Position* out, const Position* origin,
                          float bearing, float elevation, float distance) {
    const Position o = *origin;   // out may alias origin
    *out = o;
    out->z += (float)(distance * std::sin((double)elevation));
    const float h = (float)(distance * std::cos((double)elevation));
    out->x += (float)(h * std::sin((double)bearing) * o.xSign);
    out->y += (float)(h * std::cos((double)bearing) * o.ySign);
    return out;
}

// The scenes move a radar or a ship by steps of metres: toward a point in
// the plane, or along a bearing on the sphere for latitude/longitude.
Position* Position_stepTowards(Position* out, const Position* from, const Position* to, float distance) {
    const float bearing = Position_bearing(from, to);
    const float elevation = Position_elevation(from, to);
    return Position_offset(out, from, bearing, elevation, distance);
}

// The great-circle destination keeps the whole distance along the ground:
// the climb is added to the altitude but does not shorten the arc.
Position* Position_geoOffset(Position* out, const Position* from, float bearing, float elevation,
                             float distance) {
    if (from->kind != PositionLatLon) return Position_offset(out, from, bearing, elevation, distance);
    const Position o = *from;   // out may alias from
    const double phi1 = o.x * kRad;
    const double lambda1 = o.y * kRad;
    const double delta = (double)distance / kGeoSphereRadius;
    const double b = (double)bearing;
    const double phi2 = std::asin(clampUnit(std::sin(phi1) * std::cos(delta) +
                                            std::cos(phi1) * std::sin(delta) * std::cos(b)));
    const double lambda2 = lambda1 + std::atan2(std::sin(b) * std::sin(delta) * std::cos(phi1),
                                                std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    *out = o;
    out->z += (float)(std::sin((double)elevation) * distance);
    out->x = (float)(phi2 / kRad);
    out->y = (float)(lambda2 / kRad);
    return out;
}

void Position_toLatLon(Position* p) {
    if (p->kind != PositionMetric) return;
    const float lat = (float)(p->y * 360.0 / kGeoEquatorLength);
    const float lon = (float)(p->x * 360.0 / (kGeoEquatorLength * longitudeScale(lat)));
    Position_set(p, lat, lon, p->z, PositionLatLon);
}

void Position_toMetric(Position* p) {
    if (p->kind != PositionLatLon) return;
    const float east = (float)(kGeoEquatorLength * longitudeScale(p->x) * p->y / 360.0);
    const float north = (float)(p->x * kGeoEquatorLength / 360.0);
    Position_set(p, east, north, p->z, PositionMetric);
}
