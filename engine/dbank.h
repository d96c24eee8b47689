// dbank.h -- the engine's side of the echo bank: the import of committed
// batches from the DBank segment, the azimuth bins of echoes and x-echoes
// that the display modes read, their expiry (flash or incremental), the
// silence watchdog, the mouse selection and the UDP receive handlers.
//
// The segment layout and the shared connect routine are in records.h. The
// bins are filled here and read by the PPI, the B-scope, the A/R mode, the
// ruler and the sample modules' hooks through the accessors below.
#pragma once
#include <cstdint>

#include "records.h"

// ---- Entries and bins
constexpr int kEchoBins  = 90;    // 4 degrees each, clockwise from north over 0..360
constexpr int kXEchoBins = 180;   // 2 degrees each

// One imported echo, handed to the echo hooks.
struct EchoEntry {
    char     name[kDBankNameSize];  // the record's name, zero-terminated
    uint8_t  consumed;      // 1 once a hook took the entry this sweep turn
    int32_t  id;            // target id; 0 marks a free entry
    int32_t  type;          // the record's type, widened
    int32_t  stamp;         // echoStamp of the batch that filed or last updated it
    uint16_t length10;      // record length x 10, saturated
    uint16_t width10;       // record width x 10, saturated
    uint16_t intensity16;   // record intensity x 65535, saturated
    uint16_t expiry;        // whole seconds of simTime at import + lifetime, modulo 65536
    float    range;         // km
    float    azimuth;       // rad, -pi..pi
    float    elevation;     // rad
    float    speed;         // m/s, copied
    float    heading;       // rad, copied
};

// One imported x-echo, handed to the x-echo hooks.
struct XEchoEntry {
    int32_t  stamp;         // xEchoStamp of its batch
    int16_t  type;          // the record's type
    uint16_t expiry;        // as EchoEntry.expiry
    int16_t  consumed;      // 1 once a hook took it this sweep turn
    uint16_t intensity16;   // record intensity x 65535; 0 marks a free entry
    float    range;         // km
    float    azimuth;       // rad, -pi..pi
    float    elevation;     // rad
};

struct EchoBin {
    int32_t    count;     // entries 0..count-1 are in use (free ones have id 0)
    EchoEntry* entries;   // capacity: EchoList.capacity
};
struct XEchoBin {
    int32_t     count;    // entries 0..count-1 are in use (free ones have intensity 0)
    XEchoEntry* entries;  // capacity: XEchoList.capacity
};
struct EchoList {
    int     capacity;           // entries per bin (ModuleConfig.maxEchoesPerBin)
    EchoBin bins[kEchoBins];
};
struct XEchoList {
    int      capacity;          // entries per bin (ModuleConfig.maxXEchoesPerBin)
    XEchoBin bins[kXEchoBins];
};

// Filing results of DBank_updateEchoList / DBank_updateXEchoList.
constexpr int kFileRefused  = 0;
constexpr int kFileUpdated  = 1;
constexpr int kFileReused   = 2;
constexpr int kFileAppended = 3;

// ---- Set-up and state
int  DBank_init();              // log, bins (first time), loose mode, DBank_open(0)
int  DBank_open(int key);       // key 0: TRX_BANK_SHMKEY or the default key
DBankHeader* DBank_header();    // the connected bank, null when none
void DBank_setFlashMode();
void DBank_setIncrementalMode();
void DBank_setStrictMode();
void DBank_setLooseMode();
int  DBank_isFlashMode();
int  DBank_isStrictMode();
void DBank_setResolution(float r);
void DBank_setWatchdogTimeout(int seconds);
int  DBank_setExternalSweep(int on);
void DBank_selectEcho(int id);
int  DBank_selectedEcho();
EchoEntry* DBank_getEcho(int id);
void DBank_showXEchos(int v);
void DBank_clearAll();
void DBank_clearEchoes();
void DBank_clearXEchoes();
void DBank_resetConsumed();

// ---- Bins (read by the display modes; hooks mark entries consumed)
EchoList*  DBank_echoList();
XEchoList* DBank_xEchoList();
EchoBin*   DBank_echoBin(int index);    // null outside 0..89
XEchoBin*  DBank_xEchoBin(int index);   // null outside 0..179

// ---- Per frame and per turn
void DBank_update(float sweepAngle);
void DBank_import();
void DBank_newTurn();
void DBank_expireAll();
void DBank_expireEchoBin(float a);
void DBank_expireXEchoBin(float a);

// ---- Filing and angles
int   DBank_updateEchoList(EchoRecord* plot, int stamp);
int   DBank_updateXEchoList(XEchoRecord* rec, int stamp);
float DBank_wrapAngle(float a);        // into -pi..pi
int   DBank_echoBinIndex(float a);     // 0..89; -1 for an angle that is not finite
int   DBank_xEchoBinIndex(float a);    // 0..179; -1 for an angle that is not finite

// ---- UDP receive handlers (the datagram dispatch calls them)
void DBank_receiveEcho(const EchoDatagram* d);
void DBank_receiveXEcho(const XEchoDatagram* d);
void DBank_receiveEchoList(const EchoListDatagram* d);
void DBank_receiveXEchoList(const XEchoListDatagram* d);
void DBank_receiveFrame(const FrameDatagram* d);
