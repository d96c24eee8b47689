// blob.h -- the echo blobs of the two swept scopes: the PPI's PpiEcho and
// the B-scope's BEcho, their cloud dots, and the helpers both modes share
// (freeing a blob, the 0.01-grid random draw of the cloud shapes).
//
// A blob is made by a mode's adding function from what a sample module's
// hook decided, lives in the mode's one-degree cells and is drawn there by
// the built-in drawing or the module's draw hook. Nothing here has state.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "log.h"

struct EchoEntry;

// One dot of a blob's cloud (echo draw mode 2): offsets from the blob and a
// dot size in screen units, and a shade 0..128 that brightens the dot.
struct EchoSplashDot {
    int16_t dx;      // screen units from the blob
    int16_t dy;      // screen units from the blob
    int16_t shade;   // 0..128
    int16_t size;    // screen units
};

// A cloud holds at most this many dots: its length counts four 16-bit
// values per dot in 16 bits.
constexpr int kBlobMaxCloudDots = 16383;

// A blob whose projected position does not fit 16 bits keeps this value in
// x and y and is not drawn until a rebuild brings it back into range.
constexpr int16_t kBlobOffScreen = INT16_MIN;

// One PPI blob.
struct PpiEcho {
    int16_t  x;              // screen units from the PPI centre (kBlobOffScreen: out of range)
    int16_t  y;              // screen units from the PPI centre
    int16_t  kind;           // > 0 echo, < 0 x-echo or special (-1 flickers), 0 free
    uint16_t size;           // echo area, m^2
    uint16_t stamp;          // low 16 bits of the PPI turn count when added or updated
    float    azimuth;        // rad
    float    range;          // km
    float    intensity;      // 0..1; drawn only above 0.01
    float    r, g, b;        // colour
    uint16_t cloudLength;    // int16 values in the cloud (4 per dot); 0: no cloud yet
    EchoSplashDot* cloud;    // the cloud's dots, owned by the blob
    uint16_t cloudCapacity;  // dots the cloud buffer can hold (kept for the slot's next cloud)
};

// One B-scope blob: the fields of PpiEcho with range before azimuth.
struct BEcho {
    int16_t  x;              // screen x, from the azimuth
    int16_t  y;              // screen y, from the range
    int16_t  kind;           // > 0 echo, <= 0 x-echo or special (-1 flickers)
    uint16_t size;           // echo area, m^2
    uint16_t stamp;          // B-scope turn count when added or updated
    float    range;          // km
    float    azimuth;        // rad
    float    intensity;      // 0..1; below 0.01 not drawn, 0 marks it reusable
    float    r, g, b;        // colour
    uint16_t cloudLength;    // int16 values in the cloud (4 per dot); 0: no cloud yet
    EchoSplashDot* cloud;    // the cloud's dots, owned by the blob
    uint16_t cloudCapacity;  // dots the cloud buffer can hold
};

// Frees a blob: kind 0, intensity 0, no cloud. The cloud's buffer stays
// with the slot so that the next blob there makes its cloud without a new
// allocation; the slot is never handed back.
void Blob_clear(PpiEcho* blob);
void Blob_clear(BEcho* blob);

// Room for n cloud dots in the blob's buffer, grown when it is too small.
// Returns the dots, or null when n is not 1..kBlobMaxCloudDots or memory ran
// out (the blob then has no cloud).
EchoSplashDot* Blob_reserveCloud(PpiEcho* blob, int n);
EchoSplashDot* Blob_reserveCloud(BEcho* blob, int n);

// A value from a to b on a 0.01 grid: (trunc(100a) + rand() % (trunc(100b)
// - trunc(100a) + 1)) / 100, with the project's rand(). When b < a (or a
// bound is not finite) the lower grid value of a is returned and no number
// is drawn.
float BMode_randomBetween(float a, float b);

// A configured blob count per one-degree cell is taken when it lies in
// 1..kBlobMaxPerCell; otherwise one log line, "<who>: <field> <wanted> out
// of range, using <standard>", and the standard count is used.
constexpr int kBlobMaxPerCell = 65536;
int Blob_cellCapacity(const char* who, const char* field, int wanted, int standard);

// One zeroed block for every cell's blobs, handed out cell by cell. Returns
// the capacity each cell got: `capacity`, or 0 with one log line when the
// block could not be had (every cell then has no room and refuses its adds).
template <typename Cell, typename Echo>
int Blob_allocCells(const char* who, Cell* cells, int cellCount, int capacity, Echo** store) {
    *store = static_cast<Echo*>(calloc((size_t)cellCount * (size_t)capacity, sizeof(Echo)));
    if (!*store) {
        Log_printf("%s: no memory for %d blobs per degree\n", who, capacity);
        capacity = 0;
    }
    for (int d = 0; d < cellCount; d++) {
        cells[d].count = 0;
        cells[d].blobs = *store ? *store + (size_t)d * (size_t)capacity : nullptr;
    }
    return capacity;
}

// The pick of both scopes: the first live echo entry (bins in order) whose
// pixel, as `pixelOf` places it, lies within sqrt(rangeRatio x 500) screen
// units of (sx, sy); null when none does.
typedef void (*BlobPixelFn)(const EchoEntry* e, double* px, double* py);
EchoEntry* Blob_pickEntry(float sx, float sy, BlobPixelFn pixelOf);
