// pe_dbank.h -- the panel engine's echo bank: the published segment, the 37 sector
// lists of echoes and x-echoes, and the replay of ./fdtest.txt (pe_dbank.cpp).
#pragma once
#include "pe_runtime.h"

namespace pe {

constexpr int kBankKey = 444444;
constexpr int kSectors = 37;            // ten-degree sectors; 36 holds the last 5 degrees
constexpr int kSectorEchoes = 512;
constexpr int kSectorXEchoes = 4096;
constexpr int kBankEchoRecords = 512;
constexpr int kBankXEchoRecords = 4096;
constexpr int kNameChars = 16;          // 15 characters and the NUL

struct PanelBankEcho {
    int32_t id;
    char    name[kNameChars];
    int32_t kind;
    float   azimuth;     // rad
    float   elevation;   // rad
    float   range;       // km
    float   spare[2];
    int32_t attribute1;
    int32_t attribute2;
};
static_assert(sizeof(PanelBankEcho) == 52, "segment record layout");

struct PanelBankXEcho {
    int32_t kind;
    float   azimuth;
    float   elevation;
    float   range;
    int32_t attribute1;
    int32_t attribute2;
};
static_assert(sizeof(PanelBankXEcho) == 24, "segment record layout");

// The published sweep state. The panel writes the header words only.
struct PanelBank {
    int32_t command;
    int32_t range;          // m
    float   sectorStart;    // rad
    float   sectorEnd;
    float   sweepAngle;
    int32_t echoesReady;
    int32_t frameStamp;
    int32_t echoCount;
    PanelBankEcho echoes[kBankEchoRecords];
    float   resolution;
    int32_t mode;           // x-echo mode 0, 1, 2
    int32_t xEchoesReady;
    int32_t reserved;
    int32_t xEchoCount;
    PanelBankXEcho xEchoes[kBankXEchoRecords];
};
static_assert(sizeof(PanelBank) == 124980, "segment size");

struct PanelEchoEntry {
    int32_t id;             // 0 = free
    char    name[kNameChars];
    int32_t kind;
    int32_t attribute1;
    int32_t attribute2;
    int32_t stamp;          // frame number of its last line
    float   range;          // km
    float   azimuth;        // rad
    float   spare[2];
};

struct PanelXEchoEntry {
    int32_t kind;
    int32_t attribute1;     // in-use word and height; 0 = free
    int32_t attribute2;     // colour band
    int32_t stamp;
    float   range;
    float   azimuth;
};

struct EchoSector  { int count; PanelEchoEntry entries[kSectorEchoes]; };
struct XEchoSector { int count; PanelXEchoEntry entries[kSectorXEchoes]; };

// A projection from azimuth (rad) and range (km) to GL units.
typedef void (*PolarToScreenFn)(float azimuth, float range, int* x, int* y);

// One parsed replay line; see DBank_parseLine.
struct ReplayLine {
    int   turn, echoStamp, xEchoStamp;
    float azimuth, unused, range;
    int   id;
    char  name[kNameChars];
    int   kind, attribute1, attribute2, stamp;
};

int   DBank_sectorIndex(float angle);
PanelBank* DBank_connect();
int   DBank_open();
// Uses `path` instead of "./fdtest.txt" for the next DBank_open (tests).
void  DBank_setReplayPath(const char* path);
// Another segment key than 444444 for the next connect (tests run side by side).
void  DBank_setKey(int key);
void  DBank_setResolution(float v);
float DBank_resolution();
void  DBank_showXEchos(int mode);
int   DBank_xEchoMode();
void  DBank_update(float beam);
void  DBank_newTurn();
int   DBank_updateEchoList(const PanelBankEcho& rec, int stamp);
int   DBank_updateXEchoList(const PanelBankXEcho& rec, int stamp);
void  DBank_expireEchoSector(float angle);
void  DBank_expireXEchoSector(float angle);
void  DBank_clearEchoes();
void  DBank_clearXEchoes();
PanelEchoEntry* DBank_getEcho(int id);
void  DBank_selectEcho(int id);
int   DBank_selectedEcho();
void  DBank_replayFrame();
int   DBank_echoStamp();
int   DBank_xEchoStamp();
int   DBank_rangeMetres();
EchoSector*  DBank_echoSector(int s);
XEchoSector* DBank_xEchoSector(int s);
PanelBank*   DBank_segment();
// The first echo in use whose projected point lies at a squared distance
// below `reach` from (x, y) in GL units, or null.
const PanelEchoEntry* DBank_nearestEcho(PolarToScreenFn project, int x, int y, double reach);
// 1 when the whole text is one well-formed replay line.
int   DBank_parseLine(const char* text, ReplayLine* out);

}  // namespace pe
