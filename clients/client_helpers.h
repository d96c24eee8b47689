// client_helpers.h -- what the console clients share: the environment a
// client scene runs in, the DBank record helpers with which a feeder fills
// the bank and hands a batch over, the settings-done reader, the latitude
// and longitude text parser, the UDP sender and the client log.
//
// Each client is a scene function taking a ClientEnv; its program is a thin
// main that passes ClientEnv_default(). Tests pass quick sleeps and bounds.
// The sender and the log keep their state in s_client (client_helpers.cpp).
//
// Sections: environment, DBank records, RControl, text, UDP sender, log.
#pragma once
#include <cstdint>
#include <cstdio>

#include "records.h"

// ---- Environment

// The fatal messages of the clients, printed without a line end.
constexpr const char* kClientNoRControl = "Cannot connect to Terux RControl shared memory!";
constexpr const char* kClientNoBank = "Cannot connect to Terux DBank shared memory!";
constexpr const char* kClientNoPort = "Cannot connect to Terux Communication port!";

// The UDP feeders' destination: the engine's own default port on this host.
constexpr const char* kClientUdpHost = "127.0.0.1";
constexpr int kClientUdpPort = 18000;

// What a scene asks of the machine, and how far it may run. The programs
// use ClientEnv_default(): real sleeps, 1 ms polls, the standard output, no
// bounds; it also has SIGINT, SIGTERM and SIGHUP end the program at its next
// wait through exit (status 128 + the signal), so that the segments it
// holds are released as at a normal end.
struct ClientEnv {
    void (*sleepMs)(int ms);   // every timed wait of the scene
    void (*pause)();           // one turn of a poll that does not sleep
    FILE* out;                 // the console: progress and fatal messages; never null
    int   batchLimit;          // > 0: at most this many batches (or passes); 0: the scene's own end
    int   waitLimit;           // > 0: the scene ends after this many polls of an engine that
                               // has not taken the last batch; 0: it waits without end
    int   port;                // destination port of the UDP feeders
};

ClientEnv ClientEnv_default();
// The programs' command line: "[port] [--batches N] [--speed F]". The port
// (UDP feeders only, 1..65535) goes to env->port; --batches bounds the
// scene as batchLimit does (batchesMeaning says how, in the program's own
// words, for the usage text); --speed F (0.01..1000) divides every sleep by
// F. --help prints the usage and ends the program with 0. False (and the
// usage on the console) for anything else.
bool ClientEnv_fromArgs(int argc, char** argv, bool takesPort, ClientEnv* env,
                        const char* batchesMeaning = nullptr);
// The number of batches to play: the scene's own count, cut to batchLimit.
// A scene without a count of its own passes 0 (no end but batchLimit's).
int  ClientEnv_batchCount(const ClientEnv& env, int ownCount);
// Counts one poll of a waiting scene; false once waitLimit polls are spent.
// Without a waitLimit it is always true and counts nothing.
bool ClientEnv_mayWait(const ClientEnv& env, int* polls);
// Prints a fatal message without a line end, closes the client log and
// gives the clients' failure result, -1.
int  ClientEnv_fail(const ClientEnv& env, const char* message);

// ---- DBank records
// The bank is the address DBank_openFromEnv returned. A count the segment
// holds outside its area (below 0 or above the capacity) is taken as a full
// area: every record is searched and nothing is appended.

// Null for a null bank; else the first of records 0 .. echoCount - 1 whose
// id is `id`, or null.
EchoRecord*  DBank_findEcho(DBankHeader* bank, int id);
// DBank_findEcho; when that finds nothing and the area has room, the record
// at echoCount after the count is raised by 1. The record keeps the values
// of its last use: the caller writes every field the engine should see.
// Null when the area is full (the caller skips the target for this batch).
EchoRecord*  DBank_findOrAppendEcho(DBankHeader* bank, int id);
// The x-echo record at xEchoCount after the count is raised by 1, or null
// for a null bank or when the count has reached `limit` (at most 5000).
XEchoRecord* DBank_appendXEcho(DBankHeader* bank, int limit);
// Latitude and longitude in degrees, altitude in metres (coordKind 1).
void DBank_setEchoGeodetic(EchoRecord* rec, float latitude, float longitude, float altitude);
// Azimuth and elevation in radians, range in metres (coordKind 0).
void DBank_setEchoPolar(EchoRecord* rec, float azimuth, float elevation, float range);
// Copies at most 19 characters and a zero byte; the bytes after the zero
// keep what they held.
void DBank_setEchoName(EchoRecord* rec, const char* name);
// Hand-over of a batch: the stamp, then the ready word, then the watchdog,
// each stored with release order so that the engine, polling the ready word
// with acquire order, sees the records whole. No effect on a null bank.
void DBank_commitEchoes(DBankHeader* bank, int stamp);
void DBank_commitXEchoes(DBankHeader* bank, int stamp);
void DBank_commitVideoLine(DBankHeader* bank, int stamp);
// No effect on a null bank.
void DBank_clearWatchdog(DBankHeader* bank);
// 1 echoes, 2 x-echoes, 3 all, 4 video lines (kDBankClear*).
void DBank_setClearRequest(DBankHeader* bank, short request);
void DBank_setExternalSweepAngle(DBankHeader* bank, float angle);
// The engine's simulated time as the bank publishes it, s.
float DBank_bankTime(const DBankHeader* bank);

// ---- RControl
// The settings-done word of the attached ring (read with acquire order); 0
// when no ring is attached. After send_endSettings it turns 1 once the
// engine has carried out every command posted before.
int RControl_isSettingsDone();

// ---- Text
// A latitude or longitude in degrees, minutes and seconds to signed decimal
// degrees: "N41:02:10" (letter first) or "41N02:10" (digits first). S and W
// give a negative value. Text that has no such form gives 0; only the first
// 51 characters are read.
float LatLon_parse(const char* text);

// ---- UDP sender
// Opens the process's datagram socket toward host:port (a host starting
// with a letter is looked up by name; a numeric address is taken as it is).
// 1 done; 0 failed, with the cause in the client log. Opening again closes
// the earlier socket.
int Udp_openSender(const char* host, int port);
// One datagram of `length` bytes to the destination. 1 when every byte
// went; else 0 and a line in the client log. Nothing is retried.
int Udp_send(const void* data, int length);

// ---- Client log "terux_out.txt" in the working directory
// Opened for writing (truncating it). When it cannot be opened, every write
// is dropped and the client runs on. Each line is flushed at once.
bool ClientLog_open();
void ClientLog_close();
bool ClientLog_isOpen();
void ClientLog_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
