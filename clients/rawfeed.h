// rawfeed.h -- the raw-data replay: one recorded sweep of raw radar video,
// read from "Data\RawData\DB-SP-CS1.nxraw" under the data root, averaged
// per range cell and handed to the engine one line per azimuth through the
// DBank video area, driving the engine's sweep from outside. The sweep
// repeats without end; the display scale halves at the start of each one.
//
// The raw file has no header: 360 blocks, little-endian, each
//   u16 azimuth (0..359, whole degrees), u16 cells, u16 rows (0..255),
//   rows x cells u8 samples, row after row.
// Every block has the first block's cells; each azimuth occurs once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "client_helpers.h"

constexpr int kRawAzimuths = 360;
constexpr int kRawMaxRows = 255;
constexpr int kRawBlockHead = 6;                  // bytes before a block's samples
constexpr int kRawMeanThreshold = 2;              // a cell mean must be above this to be sent
constexpr const char* kRawFile = "Data\\RawData\\DB-SP-CS1.nxraw";
constexpr const char* kRawRowFile = "test.db";    // in the working directory

// The sweep in memory: the sample of row r, cell c at azimuth a is
// samples[(a x maxRows + r) x cells + c].
struct RawSweep {
    int      cells;                   // range cells per row
    int      maxRows;                 // the largest rows of any block
    uint8_t  rowCount[kRawAzimuths];  // rows recorded at each azimuth
    uint8_t* samples;                 // 360 x maxRows x cells bytes, owned; null until loaded
};

// Reads the block heads in file order and checks each block (whole head
// and samples present, azimuth below 360 and not seen before, the first
// block's cells, at most 255 rows); sets cells and maxRows. Writes the row
// counts and then the largest into `rowFile` (361 u16 words; null: none).
// False after one line on `out` naming the file and the bad block. A row
// file that cannot be written gives a warning and the scan goes on.
bool RawFile_scan(FILE* file, const char* path, const char* rowFile, RawSweep* sweep, FILE* out);
// Reads the samples of a scanned file into a zeroed buffer of the size the
// scan found (computed in size_t). False, with a line on `out`, when the
// buffer cannot be had or the file changed under the scan.
bool RawFile_load(FILE* file, const char* path, RawSweep* sweep, FILE* out);
void RawSweep_free(RawSweep* sweep);

// Fills the bank's video area with the line of azimuth a: each cell whose
// mean over the azimuth's rows (integer division) is above 2 becomes a
// sample (range := cell index, amplitude := mean), in cell order, at most
// 10000 ("Not enough space to store recho!" on `out` for each dropped).
// The count of samples written.
int RawSweep_fillLine(const RawSweep* sweep, int a, DBankHeader* bank, FILE* out);

// Without end (or up to env.batchLimit video lines): 0 then. -1 when the
// raw file is missing or bad, TERUX_DIR is unset, or there is no bank.
int Rawfeed_run(const ClientEnv& env);
