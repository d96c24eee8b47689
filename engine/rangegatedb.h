// rangegatedb.h -- the range-gate layer: radar maps computed outside the
// engine (a fan of gates, one amplitude per range cell), a library of named
// target signatures recorded at several aspect angles, the targets placed
// from it, and their drawing lit by the sweep.
//
// Commands load maps, extracts and libraries, write extracts and libraries
// under Data/RawData, and set the dB window; Runtime_update lights and fades
// the gates, Runtime_display draws them last of the data layers. A sample
// module places targets with RangeGateDb_placeTarget. All state is in
// rangegatedb.cpp; other modules use the calls below.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kRangeGateNameSize   = 52;    // library names: 51 characters and the zero
constexpr int kRangeGateMaxAspects = 360;   // aspects of one library entry, one a degree

// One gate: an azimuth and one amplitude (dB) per range cell.
struct RangeGate {
    float azimuth;              // degrees
    float x, spare, y;          // map gates: x and y of the first gate are the sensor's metric position
    std::vector<float> values;  // dB, one per range of the signature (fewer: the rest are not drawn)
};

// The map, each library aspect and each placed target.
struct RangeGateSignature {
    int32_t id;                    // placed targets: the target's id; 0 otherwise
    float   azimuth;               // placed targets: degrees
    int32_t range;                 // placed targets: metres
    int16_t heading;               // placed targets: degrees, -180..180
    int32_t minDist, maxDist;      // range window, metres (an extract's head; 0 for a map)
    std::vector<int32_t>   ranges; // metres, rising
    std::vector<RangeGate> gates;  // in azimuth order
};

struct RangeGateLibraryEntry {
    char  name[kRangeGateNameSize];
    float libraryValue;                    // kept in library files, used by nothing
    std::vector<int16_t> aspectAngles;     // degrees, one per aspect
    std::vector<RangeGateSignature> aspects;
};

// ---- The screen form
struct GateCell {
    uint8_t level;      // 0..255 in the dB window
    uint8_t hidden;     // 1: not drawn
    float   x, y;       // PPI screen position
    int16_t bX, bY;     // B-scope screen position
};
struct GateDrawable {
    float azimuth;      // rad: the gate's azimuth plus the rotation offset
    float brightness;   // lit by the sweep, fades by the decay step
    std::vector<GateCell> cells;   // one per range
};
struct RangeGateDrawable {
    int32_t id;         // placed targets: the target's id
    float   nearSpot;   // spot size at the first range (the map only)
    float   farSpot;    // spot size at the last range (the map only)
    std::vector<GateDrawable> gates;   // one per gate of the signature
};

// ---- Commands
// kind 0 text map, 1 ".dot" aspect, 2 ".sdw" shadow, 3 ".rglib" library.
// 1 for a loaded map, 2 for an extract or a library, 0 otherwise.
int  RangeGateDb_load(const char* file, int kind);
void RangeGateDb_mean_dB(float f);
void RangeGateDb_range_dB(float f);
void RangeGateDb_display(int on);
void RangeGateDb_freeMem();
void RangeGateDb_saveLib();                    // the first library entry, Data/RawData/<name>.rglib
int  RangeGateDb_loadLib(const char* file);    // 2, or 0 when the file cannot be read or is malformed
void RangeGateDb_saveDot(float minAngle, float maxAngle, int minDist, int maxDist);
void RangeGateDb_saveSdw(float minAngle, float maxAngle, int minDist, int maxDist);

// ---- Set by other modules
void RangeGateDb_setContrast(float f);         // 0..6, then rebuild
void RangeGateDb_setDecay(float f);            // brightness lost per decaying frame

// ---- Engine entries
void RangeGateDb_init();
void RangeGateDb_buildMap();
void RangeGateDb_buildDrawable(RangeGateDrawable* d, const RangeGateSignature* s);
void RangeGateDb_setSpotSizes(RangeGateDrawable* d, int cellCount);
void RangeGateDb_rebuild();                    // the map and every placed target
void RangeGateDb_draw();
void RangeGateDb_update(float beamAngle);      // rad, the sweep's beam
void RangeGateDb_decay();
void RangeGateDb_lightAll();
int  RangeGateDb_gateIndexOf(float angle);     // rad; -1 outside the map or without one

// ---- Library and targets
RangeGateLibraryEntry* RangeGateDb_findSignature(const char* name);   // null when none
// Places or moves the target `id` with the signature of `typeName`:
// azimuth and heading in radians, range in kilometres. 1 when it was
// (re)placed; 0 when it moved by less than 1 degree and 1 metre, or when
// no library entry of that name has aspects.
int  RangeGateDb_placeTarget(int id, const char* typeName, float azimuth, float range, float heading);
void RangeGateDb_storeTarget(RangeGateSignature* record, int id);    // takes the record's contents
RangeGateSignature* RangeGateDb_findTarget(int id);                  // null when none
void RangeGateDb_appendShadow(RangeGateSignature* aspect, const RangeGateSignature* shadow);
void RangeGateDb_centreSignatures(RangeGateLibraryEntry* entry);
void RangeGateDb_writeOutput(float minAngle, float maxAngle, int minDist, int maxDist, const char* extension);

// ---- Read-outs (tests, the panel's views)
struct RangeGateView {
    const RangeGateSignature* map;
    int   loaded;        // 1 after a successful map load
    int   displayed;
    float contrast, decayStep, meanDb, rangeDb, minDb, maxDb;
    float firstAzimuth, lastAzimuth;   // rad
    int   currentGate;
    size_t libraryCount;
    size_t targetCount;
    const RangeGateDrawable* mapDrawable;
};
RangeGateView RangeGateDb_view();
const RangeGateLibraryEntry* RangeGateDb_libraryEntry(size_t i);   // null outside the library
const RangeGateDrawable* RangeGateDb_targetDrawable(int id);       // null when none
// The level of value v in the current dB window.
int  RangeGateDb_level(float v);
// The library file name for an entry name: letters, digits, '_', '-' and
// '.' kept, leading '.' dropped; empty when nothing is left.
std::string RangeGateDb_plainName(const char* name);
