// geo_test.cpp -- Position: distances, bearings, elevations, the polar
// offset and the metric/latitude-longitude conversions.
#include "geo.h"

#include <gtest/gtest.h>
#include <cmath>

// Checks the functions that work on Position through pointers, in metric and in latitude/longitude
// form. Tables pair inputs with an expected value, and a loop runs each row under SCOPED_TRACE so
// that a failure names its row. Angles are radians clockwise from north, and tolerances allow for
// float results. The converter switch is global state shared by the conversions, so the fixture
// resets it around each test, and it has to be set before a conversion is called.
static const double kPi = 3.14159265358979323846;

// Here x is east, y is north and z is up. Position_set also puts both signs back to 1, so a test
// that wants mirroring must set a sign after this call.
static Position metric(float x, float y, float z = 0.0f) {
    Position p;
    Position_set(&p, x, y, z, PositionMetric);
    return p;
}

// Latitude goes into x and longitude into y, the reverse of the metric east/north order, so the
// conversions have to swap the axes as well as scale them.
static Position latLon(float lat, float lon, float alt = 0.0f) {
    Position p;
    Position_set(&p, lat, lon, alt, PositionLatLon);
    return p;
}

// Every test starts with the converter off, as the engine does.
class Geo : public ::testing::Test {
protected:
    void SetUp() override { Position_setLatLonConverter(0); }
    // Resetting here too keeps a test that left the converter on from changing the results of
    // later suites in the same process.
    void TearDown() override { Position_setLatLonConverter(0); }
};

TEST_F(Geo, ClearAndSetResetSignsAndKind) {
    // The signs start at -1 and the kind at 7, so a field that Position_set failed to overwrite
    // would show.
    Position p{1, 2, 3, -1, -1, 7};
    Position_set(&p, 4, 5, 6, PositionLatLon);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 5.0f);
    EXPECT_EQ(p.z, 6.0f);
    EXPECT_EQ(p.ySign, 1);
    EXPECT_EQ(p.xSign, 1);
    EXPECT_EQ(p.kind, PositionLatLon);
    EXPECT_EQ(Position_clear(&p), &p);
    EXPECT_EQ(p.kind, PositionMetric);
    EXPECT_EQ(p.x, 0.0f);
}

struct DistanceCase {
    const char* name;
    Position a, b;
    double expected;   // metres
    // Grows with the distance because the result is a float: near 20,015,087 m adjacent floats are
    // 2 m apart, hence 10 m for the half circumference.
    double tol;
};

TEST_F(Geo, Distances) {
    // One degree on the mean sphere of 6371 km. The sphere steps further down use a radius of
    // 6378137 m, about 111319.49 m a degree, so the two lengths are not interchangeable.
    const double degree = kGeoEarthRadius * kPi / 180.0;   // 111194.93 m
    const DistanceCase cases[] = {
        {"1 degree of longitude at the equator is 111.195 km",
         latLon(0, 0), latLon(0, 1), degree, 1.0},
        {"1 degree of latitude is the same great-circle length",
         latLon(0, 0), latLon(1, 0), degree, 1.0},
        {"antipodes are half the earth's circumference",
         latLon(0, 0), latLon(0, 180), kPi * kGeoEarthRadius, 10.0},
        {"pole to pole", latLon(90, 0), latLon(-90, 0), kPi * kGeoEarthRadius, 10.0},
        {"two longitudes at the pole are the same point", latLon(90, 0), latLon(90, 123), 0.0, 1.0},
        {"one metric point: 3-D distance of the raw numbers",
         latLon(0, 0), metric(0, 1, 0), 1.0, 1e-6},
        {"metric 3-4-12", metric(0, 0, 0), metric(3, 4, 12), 13.0, 1e-5},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float d = Position_geoDistance(&c.a, &c.b);
        // Antipodes and coincident points are where rounding can push the argument of an inverse
        // sine or cosine past 1 and give NaN; this reports that case apart from a plain mismatch.
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_NEAR(d, c.expected, c.tol);
    }
    Position a = metric(0, 0, 0), b = metric(3, 4, 12);
    // The planar distance ignores z: sqrt(9 + 16) = 5, against sqrt(9 + 16 + 144) = 13 for the
    // full one.
    EXPECT_FLOAT_EQ(Position_planarDistance(&a, &b), 5.0f);
    EXPECT_FLOAT_EQ(Position_distance(&a, &b), 13.0f);
}

struct BearingCase {
    const char* name;
    Position from, to;
    double expected;
};

TEST_F(Geo, PlaneBearings) {
    Position mirroredX = metric(0, 0);
    // The signs of the starting point apply to the difference between the points: an east step of
    // 100 becomes -100, so the bearing turns from pi/2 to -pi/2.
    mirroredX.xSign = -1;
    Position mirroredY = metric(0, 0);
    mirroredY.ySign = -1;
    const BearingCase cases[] = {
        {"north", metric(0, 0), metric(0, 100), 0.0},
        {"east", metric(0, 0), metric(100, 0), kPi / 2},
        {"south", metric(0, 0), metric(0, -100), kPi},
        {"west", metric(0, 0), metric(-100, 0), -kPi / 2},
        {"north-east", metric(0, 0), metric(100, 100), kPi / 4},
        {"north-west", metric(0, 0), metric(-100, 100), -kPi / 4},
        {"south-west", metric(0, 0), metric(-100, -100), -3 * kPi / 4},
        {"south-east", metric(0, 0), metric(100, -100), 3 * kPi / 4},
        {"a point to itself", metric(5, 5), metric(5, 5), kPi / 2},
        {"from an offset origin", metric(1000, 2000), metric(1000, 3000), 0.0},
        {"xSign -1 mirrors east to west", mirroredX, metric(100, 0), -kPi / 2},
        {"ySign -1 mirrors north-east to south-east", mirroredY, metric(100, 100), 3 * kPi / 4},
        {"geographic kind alone is not enough: plane bearing", latLon(0, 0), metric(0, 1), 0.0},
    };
    for (const BearingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // South must come out as +pi, since -pi would fail here. A point to itself gives pi/2, not
        // 0, and the last row shows that one metric end is enough to select the plane formula.
        EXPECT_NEAR(Position_geoBearing(&c.from, &c.to), c.expected, 1e-6);
    }
}

TEST_F(Geo, GreatCircleBearings) {
    const BearingCase cases[] = {
        {"due east along the equator", latLon(0, 0), latLon(0, 1), kPi / 2},
        {"due north", latLon(0, 0), latLon(1, 0), 0.0},
        {"due south", latLon(0, 0), latLon(-1, 0), kPi},
        {"due west", latLon(10, 10), latLon(10, 9), -kPi / 2 + 0.0015},   // slightly north of west
        {"from the north pole everything is south", latLon(90, 0), latLon(80, 0), kPi},
    };
    for (const BearingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float b = Position_geoBearing(&c.from, &c.to);
        EXPECT_TRUE(std::isfinite(b));
        // Looser than the plane test because the due-west row is approximate: meridians converge,
        // so the bearing leans north by about half the longitude difference times sin(latitude),
        // 0.5 x sin(10) = 0.087 degrees or 0.0015 rad.
        EXPECT_NEAR(b, c.expected, 2e-3);
    }
}

struct ElevationCase {
    const char* name;
    Position from, to;
    double expected;
};

TEST_F(Geo, Elevations) {
    const double degree = kGeoEarthRadius * kPi / 180.0;
    const ElevationCase cases[] = {
        {"same place 100 m higher: about pi/2", metric(0, 0, 0), metric(0, 0, 100), std::atan(100 / 0.000001)},
        {"45 degrees up", metric(0, 0, 0), metric(100, 0, 100), kPi / 4},
        {"below is negative", metric(0, 0, 100), metric(100, 0, 0), -kPi / 4},
        {"two lat/lon points compare metres with metres",
         latLon(0, 0, 0), latLon(0, 1, 1000), std::atan(1000.0 / degree)},
        {"two lat/lon points at the same place", latLon(10, 10, 0), latLon(10, 10, 50), std::atan(50 / 0.000001)},
        {"mixed kinds: plane elevation", metric(0, 0, 0), latLon(100, 0, 100), kPi / 4},
    };
    for (const ElevationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Expected values are atan(height / ground distance), with 0.000001 standing in for a zero
        // distance: 100 / 0.000001 gives just under pi/2 without a division by zero. Mixed kinds
        // use the raw numbers, so 100 across and 100 up is pi/4.
        EXPECT_NEAR(Position_geoElevation(&c.from, &c.to), c.expected, 1e-6);
    }
    Position a = latLon(0, 0, 0), b = latLon(0, 1, 1000);
    // The plain elevation of raw degree numbers is a different thing.
    EXPECT_GT(Position_elevation(&a, &b), 1.5f);
}

TEST_F(Geo, Offset) {
    Position origin = metric(1000, 2000, 0);
    Position out;
    Position_offset(&out, &origin, (float)(kPi / 2), 0.0f, 500.0f);
    EXPECT_NEAR(out.x, 1500.0f, 1e-3);
    EXPECT_NEAR(out.y, 2000.0f, 1e-3);
    EXPECT_NEAR(out.z, 0.0f, 1e-3);
    EXPECT_EQ(out.kind, PositionMetric);

    // The distance is measured along the slope: 1000 x sin(30) = 500 goes up and 1000 x cos(30) =
    // 866.025 goes north.
    Position_offset(&out, &origin, 0.0f, (float)(kPi / 6), 1000.0f);
    EXPECT_NEAR(out.z, 500.0f, 1e-2);
    EXPECT_NEAR(out.y, 2000.0f + 866.025f, 1e-2);

    // The origin's signs mirror the offset and are copied to the result.
    Position mirrored = origin;
    mirrored.xSign = -1;
    Position_offset(&out, &mirrored, (float)(kPi / 2), 0.0f, 500.0f);
    EXPECT_NEAR(out.x, 500.0f, 1e-3);
    EXPECT_EQ(out.xSign, -1);

    // The result may be written over the origin itself.
    Position p = origin;
    // Bearing pi takes 300 off y, 2000 to 1700. Writing in place works only while no field of the
    // origin is overwritten before its last read.
    Position_offset(&p, &p, (float)kPi, 0.0f, 300.0f);
    EXPECT_NEAR(p.x, 1000.0f, 1e-3);
    EXPECT_NEAR(p.y, 1700.0f, 1e-3);
}

struct ToMetricCase {
    const char* name;
    int converter;
    float lat, lon;
    double east, north;
};

// A degree is 111319.49 m on both axes. With the converter on, longitude is also scaled by
// cos(latitude), so 1 degree at 60 north is 55659.7 m. At the pole that factor would be zero and
// lose the longitude, so it is left out: 10 degrees stay 1113194.9 m.
TEST_F(Geo, ToMetric) {
    const ToMetricCase cases[] = {
        {"60N 1E, converter on", 1, 60, 1, 55659.7, 6679169.4},
        {"60N 1E, converter off", 0, 60, 1, 111319.5, 6679169.4},
        {"equator, converter on", 1, 0, 1, 111319.49, 0.0},
        {"south-west quadrant", 0, -10, -20, -2226389.8, -1113194.9},
        {"north pole, converter on: unscaled longitude", 1, 90, 10, 1113194.9, 10018754.2},
    };
    for (const ToMetricCase& c : cases) {
        SCOPED_TRACE(c.name);
        Position_setLatLonConverter(c.converter);
        Position p = latLon(c.lat, c.lon, 25);
        Position_toMetric(&p);
        EXPECT_EQ(p.kind, PositionMetric);
        EXPECT_NEAR(p.x, c.east, 0.2);
        // Wider than the east tolerance because floats near 10,018,754 are 1 m apart, while near
        // 2,226,390 they are 0.25 m apart.
        EXPECT_NEAR(p.y, c.north, 1.0);
        EXPECT_EQ(p.z, 25.0f);
    }
}

// Both directions must run under the same converter setting: 60 north, 1 west converted with it on
// and read back with it off would give about -0.5 degrees.
TEST_F(Geo, ConversionsRoundTrip) {
    const float points[][2] = {{0, 0}, {44.1f, 9.8f}, {-33.9f, 151.2f}, {60, -1}, {89.9f, 45}, {90, 10}, {-90, -170}};
    for (int converter = 0; converter <= 1; converter++) {
        Position_setLatLonConverter(converter);
        for (const auto& pt : points) {
            SCOPED_TRACE(::testing::Message() << "converter " << converter << " lat " << pt[0] << " lon " << pt[1]);
            Position p = latLon(pt[0], pt[1], 7);
            Position_toMetric(&p);
            Position_toLatLon(&p);
            EXPECT_EQ(p.kind, PositionLatLon);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
            EXPECT_NEAR(p.x, pt[0], 1e-4);
            // Looser than latitude because undoing the scale divides by cos(latitude), only 0.0017
            // at 89.9 degrees, which magnifies any rounding in the latitude.
            EXPECT_NEAR(p.y, pt[1], 1e-3);
            EXPECT_EQ(p.z, 7.0f);
        }
    }
}

TEST_F(Geo, PoleWithConverterOnStaysFinite) {
    Position_setLatLonConverter(1);
    Position p = metric(5000.0f, (float)(kGeoEquatorLength / 4), 0);   // on the north pole
    Position_toLatLon(&p);
    EXPECT_NEAR(p.x, 90.0f, 1e-4);
    EXPECT_TRUE(std::isfinite(p.y));
    // The longitude is read unscaled, 5000 m being about 0.0449 degrees; dividing by the cosine of
    // 90 degrees would give a huge or infinite value.
    EXPECT_NEAR(p.y, 5000.0 * 360.0 / kGeoEquatorLength, 1e-6);
}

// A conversion acts only on the opposite kind, so calling it twice does no harm; otherwise 10
// degrees would be taken for 10 m.
TEST_F(Geo, ConversionsLeaveOtherKindsAlone) {
    Position ll = latLon(10, 20, 30);
    Position_toLatLon(&ll);
    EXPECT_EQ(ll.x, 10.0f);
    EXPECT_EQ(ll.y, 20.0f);
    EXPECT_EQ(ll.kind, PositionLatLon);

    Position m = metric(1000, 2000, 3);
    Position_toMetric(&m);
    EXPECT_EQ(m.x, 1000.0f);
    EXPECT_EQ(m.kind, PositionMetric);

    Position odd;
    Position_set(&odd, 1000, 2000, 0, 1);   // kind 1: only kind 0 becomes lat/lon
    Position_toLatLon(&odd);
    EXPECT_EQ(odd.x, 1000.0f);
    EXPECT_EQ(odd.kind, 1);
}

TEST_F(Geo, ConverterSwitch) {
    // Any nonzero value is expected to read back as 1, not as the number passed in.
    Position_setLatLonConverter(5);
    EXPECT_EQ(Position_latLonConverter(), 1);
    Position_setLatLonConverter(0);
    EXPECT_EQ(Position_latLonConverter(), 0);
}

// ---- Steps of the scenes

struct StepCase {
    const char* name;
    Position from, to;
    float distance;
    float x, y, z;   // expected
};

// The distance runs along the 3-D line and is not clamped at the target: 50 of the 500 units to
// (300, 400) gives (30, 40), while 150 towards a point 100 away ends at 150.
TEST_F(Geo, StepTowards) {
    const float h = 10.0f * std::sqrt(2.0f);
    const StepCase cases[] = {
        {"a 3-4-5 step", metric(0, 0), metric(300, 400), 50, 30, 40, 0},
        {"from a far origin", metric(-7935000, 4568000), metric(-7935000 + 3000, 4568000 - 4000), 500,
         -7935000 + 300, 4568000 - 400, 0},
        {"climbing at 45 degrees", metric(0, 0, 0), metric(0, 100, 100), h, 0, 10, 10},
        {"past the target point", metric(0, 0), metric(0, 100), 150, 0, 150, 0},
        {"no distance", metric(5, 6), metric(50, 60), 0, 5, 6, 0},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Position out;
        Position_stepTowards(&out, &c.from, &c.to, c.distance);
        // Floats near 7,935,000 are 0.5 apart, so the far-origin row cannot be held to a tighter
        // tolerance.
        EXPECT_NEAR(out.x, c.x, 0.5);
        EXPECT_NEAR(out.y, c.y, 0.5);
        EXPECT_NEAR(out.z, c.z, 1e-3);
        EXPECT_EQ(out.kind, PositionMetric);
    }
}

// One degree of arc on the scenes' sphere.
static const float kArcDegree = (float)(6378137.0 * kPi / 180.0);

struct GeoOffsetCase {
    const char* name;
    Position from;
    float bearingDeg, elevationDeg, distance;
    float x, y, z;   // expected: latitude, longitude (degrees), altitude
};

// Unlike Position_offset, the full distance is laid along the arc and the climb is added on top:
// at 30 degrees up, one degree of arc still moves the latitude by 1 and adds half that length to
// the altitude. At 60 north the parallel is half as long as the equator, so 1000 m west is about
// 0.018 degrees.
TEST_F(Geo, GeoOffsetOnTheSphere) {
    const GeoOffsetCase cases[] = {
        {"a degree north", latLon(0, 0), 0, 0, kArcDegree, 1, 0, 0},
        {"a degree east on the equator", latLon(0, 0), 90, 0, kArcDegree, 0, 1, 0},
        {"two degrees south", latLon(10, 20), 180, 0, 2 * kArcDegree, 8, 20, 0},
        {"a quarter of the equator", latLon(0, 0), 90, 0, 90 * kArcDegree, 0, 90, 0},
        {"west from 60 north: longitude moves twice as fast", latLon(60, 10), -90, 0, 1000,
         60, 10.0f - 2 * 1000 / kArcDegree, 0},
        {"a climb raises the altitude, not the arc", latLon(0, 0, 5), 0, 30, kArcDegree, 1, 0,
         5 + 0.5f * kArcDegree},
        {"no distance", latLon(44.1f, 9.8f), 95, 0, 0, 44.1f, 9.8f, 0},
    };
    for (const GeoOffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Position out;
        Position_geoOffset(&out, &c.from, (float)(c.bearingDeg * kPi / 180), (float)(c.elevationDeg * kPi / 180),
                           c.distance);
        // 2e-5 degrees is about 2.2 m on the ground. A great circle that starts due west at 60
        // north drifts only some 0.14 m south in 1000 m, well within that.
        EXPECT_NEAR(out.x, c.x, 2e-5);
        EXPECT_NEAR(out.y, c.y, 2e-5);
        EXPECT_NEAR(out.z, c.z, 1.0);
        EXPECT_EQ(out.kind, PositionLatLon);
    }
}

// For a metric point the step is the plane offset; out may be the point itself.
TEST_F(Geo, GeoOffsetOfAMetricPointIsThePlaneOffset) {
    // The kind of the starting point selects the formula, so bearing pi/2 simply adds 50 to x and
    // the result stays metric.
    Position p = metric(100, 200);
    Position_geoOffset(&p, &p, (float)(kPi / 2), 0, 50);
    EXPECT_NEAR(p.x, 150, 1e-3);
    EXPECT_NEAR(p.y, 200, 1e-3);
    EXPECT_EQ(p.kind, PositionMetric);
}
