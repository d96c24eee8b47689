// blob.cpp -- freeing blobs, their cloud buffers, and the 0.01-grid random
// draw that shapes the clouds of the PPI and the B-scope.
//
// A cloud buffer belongs to its slot in a mode's cells: it is made at the
// blob's first cloud drawing, kept through Blob_clear and reused by the next
// blob of that slot, so a scope in steady state allocates nothing.

#include "blob.h"

#include "dbank.h"
#include "num.h"
#include "radar.h"

#include <cmath>
#include <cstdlib>

// Both blob types have the same cloud fields; one template serves both.
template <typename Blob> static void clearBlob(Blob* blob) {
    if (!blob) return;
    blob->kind = 0;
    blob->intensity = 0.0f;
    blob->cloudLength = 0;
}

// Grows in whole steps of 64 dots so that clouds of nearby sizes share a
// buffer; a failed growth keeps the old buffer for later.
template <typename Blob> static EchoSplashDot* reserveCloud(Blob* blob, int n) {
    if (!blob || n < 1 || n > kBlobMaxCloudDots) return nullptr;
    if (blob->cloud && blob->cloudCapacity >= n) return blob->cloud;
    int capacity = (n + 63) / 64 * 64;
    if (capacity > kBlobMaxCloudDots) capacity = kBlobMaxCloudDots;
    void* grown = realloc(blob->cloud, (size_t)capacity * sizeof(EchoSplashDot));
    if (!grown) return nullptr;
    blob->cloud = static_cast<EchoSplashDot*>(grown);
    blob->cloudCapacity = (uint16_t)capacity;
    return blob->cloud;
}

void Blob_clear(PpiEcho* blob) { clearBlob(blob); }
void Blob_clear(BEcho* blob) { clearBlob(blob); }

EchoSplashDot* Blob_reserveCloud(PpiEcho* blob, int n) { return reserveCloud(blob, n); }
EchoSplashDot* Blob_reserveCloud(BEcho* blob, int n) { return reserveCloud(blob, n); }

float BMode_randomBetween(float a, float b) {
    const int lo = Num_toInt(100.0 * a);
    const int hi = Num_toInt(100.0 * b);
    if (!std::isfinite(a) || !std::isfinite(b) || hi < lo) return (float)lo / 100.0f;
    const long long span = (long long)hi - lo + 1;
    return (float)((long long)lo + Num_rand() % span) / 100.0f;
}

int Blob_cellCapacity(const char* who, const char* field, int wanted, int standard) {
    if (wanted >= 1 && wanted <= kBlobMaxPerCell) return wanted;
    Log_printf("%s: %s %d out of range, using %d\n", who, field, wanted, standard);
    return standard;
}

EchoEntry* Blob_pickEntry(float sx, float sy, BlobPixelFn pixelOf) {
    const double reach2 = (double)g_radarView.rangeRatio * 500.0;
    for (int b = 0; b < kEchoBins; b++) {
        EchoBin* bin = DBank_echoBin(b);
        if (!bin) continue;
        for (int i = 0; i < bin->count; i++) {
            EchoEntry* e = &bin->entries[i];
            if (e->id == 0) continue;
            double px = 0, py = 0;
            pixelOf(e, &px, &py);
            const double dx = sx - px, dy = sy - py;
            if (dx * dx + dy * dy < reach2) return e;
        }
    }
    return nullptr;
}
