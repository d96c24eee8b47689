// harbor.h -- the two harbour scenes: a chart of the harbour, the radar
// placed by latitude and longitude, and a table of named ships written into
// the DBank once a second until the engine's simulated time reaches 300 s.
//
// harbor_transit carries the radar on a ship that steams 200 m a second
// toward a fixed point past five standing targets; harbor_coast puts it on
// the coast over an elevation grid and moves its three ships by their speed
// along their heading. The control panel's "Harbor" launch is harbor_coast.
#pragma once
#include "client_helpers.h"
#include "geo.h"

// The radar's way in harbor_transit, and the times both scenes keep.
constexpr const char* kTransitStartLat = "N41:02:10";
constexpr const char* kTransitStartLon = "W071:16:54";
constexpr const char* kTransitEndLat   = "N41:41:34";
constexpr const char* kTransitEndLon   = "W070:38:55";
constexpr float kTransitStep     = 200.0f;   // m the radar moves per batch
constexpr float kTransitArrived  = 100.0f;   // m from the end point: the radar stays
constexpr float kHarborEndTime   = 300.0f;   // s of the engine's simulated time
constexpr int   kHarborLifetime  = 10;       // s an echo lives after its import

// One row of a scene's target table.
struct HarborTarget {
    int32_t id;            // target id
    int32_t side;          // EchoRecord.side
    int32_t type;          // EchoRecord.type
    char    latitude[12];  // text for LatLon_parse, e.g. "N41:22:30"
    char    longitude[12]; // text for LatLon_parse, e.g. "W71:24:13"
    float   altitude;      // m
    float   speed;         // m/s
    float   heading;       // rad
    float   length;        // m
    float   width;         // m
    char    name[32];      // label; the record takes 19 characters of it
};

// The tables, in the order the scenes write them.
const HarborTarget* HarborTransit_targets(int* count);
const HarborTarget* HarborCoast_targets(int* count);

// The radar's start and end point of harbor_transit, metric.
Position HarborTransit_start();
Position HarborTransit_end();

// Each 0 at the end; -1 without a ring or a bank (message on env.out).
int HarborTransit_run(const ClientEnv& env);
int HarborCoast_run(const ClientEnv& env);
