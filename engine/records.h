// records.h -- the byte layouts that separately built programs share: the
// DBank segment (header, echo, x-echo and video areas) and the UDP datagram
// forms, plus the DBank connect routine every bank user links.
//
// Every layout is little-endian with no gaps; the static_asserts below pin
// each size and offset, because the engine, the feeders and the UDP clients
// are compiled apart and meet only through these bytes. Nothing here holds
// a pointer: a record is copied, never referenced across processes.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Capacities and constants of the DBank segment
constexpr int32_t kDBankSignature   = 496100;      // first word of a laid-out bank
constexpr int     kDBankSize        = 288100;      // user area, ShmHeader not counted
constexpr int     kDBankMaxEchoes   = 1000;        // records in the echo area
constexpr int     kDBankMaxXEchoes  = 5000;        // records in the x-echo area
constexpr int     kDBankMaxVideo    = 10000;       // samples in the video area
constexpr int     kDBankDefaultKey  = 0x1000A0A0;  // key when TRX_BANK_SHMKEY is unset
constexpr int     kDBankEchoAreaOffset  = 100;     // byte offsets inside the user area
constexpr int     kDBankXEchoAreaOffset = 68100;
constexpr int     kDBankVideoAreaOffset = 208100;
constexpr int     kDBankNameSize    = 20;          // EchoRecord.name, zero included
constexpr float   kDBankFeederSectorStart = -1.5707964f;  // what a feeder publishes
constexpr float   kDBankFeederSectorEnd   = 1.5707964f;
constexpr int32_t kDBankFeederRange       = 300000;       // metres

// Clear requests a feeder may leave in DBankHeader.clearRequest.
constexpr int16_t kDBankClearEchoes  = 1;
constexpr int16_t kDBankClearXEchoes = 2;
constexpr int16_t kDBankClearAll     = 3;   // echoes, x-echoes and video lines
constexpr int16_t kDBankClearVideo   = 4;

// Coordinate kinds of EchoRecord.coordKind / XEchoRecord.coordKind.
constexpr int16_t kCoordPolar    = 0;   // azimuth rad, elevation rad, range m
constexpr int16_t kCoordGeodetic = 1;   // latitude deg, longitude deg, altitude m
                                        // any other value: metric x, y, z in m

// ---- DBank header (100 bytes at offset 0 of the segment)
struct DBankHeader {
    int32_t signature;          // 496100 once laid out; 0 in a fresh segment
    int32_t range;              // display range, m (published, read by nobody)
    int32_t selectedEchoId;     // id of the echo picked with the mouse; -1 none
    int32_t selectionChanged;   // set to 1 at every selection
    float   sectorStart;        // sweep sector start, rad (published)
    float   sectorEnd;          // sweep sector end, rad (published)
    float   sweepAngle;         // current sweep angle, rad (published)
    float   resolution;         // stored only
    float   bankTime;           // engine simulated time, s, at each import pass
    int32_t externalSweep;      // 1: the sweep follows externalSweepAngle
    float   externalSweepAngle; // sweep angle given by an outside writer, rad
    int32_t echoCount;          // records in the echo area, 0..1000
    int32_t echoesReady;        // 1: an echo batch is committed
    int32_t echoStamp;          // number of the committed echo batch
    int32_t xEchoCount;         // records in the x-echo area, 0..5000
    int32_t xEchoesReady;       // 1: an x-echo batch is committed
    int32_t xEchoStamp;         // number of the committed x-echo batch
    int32_t showXEchos;         // last value given to DBank_showXEchos
    int32_t videoCount;         // samples of the pending video line, 0..10000
    int32_t videoLineReady;     // 1: a video line is committed
    int32_t videoStamp;         // stamp of the video line
    float   videoAzimuth;       // azimuth of the video line, rad, 0..2pi
    int32_t watchdog;           // engine import passes since the last commit
    int16_t importBusy;         // 1 while the engine imports an echo batch
    int16_t clearRequest;       // kDBankClear*; 0 none
    int16_t turnDone;           // 1: an outside sweep completed a turn
    int16_t reserved;           // written and read by nobody
};

// ---- One echo (68 bytes), of the echo area and of the echo datagrams
struct EchoRecord {
    int32_t  id;                    // target id; 0 marks an empty record
    char     name[kDBankNameSize];  // label, zero-terminated (19 characters at most)
    int16_t  type;                  // target type code, interpreted by sample modules
    int16_t  side;                  // side code, read by no engine
    uint16_t lifetime;              // seconds the echo lives after its import
    int16_t  coordKind;             // kCoordPolar, kCoordGeodetic, other: metric
    float    azimuth;               // polar: rad clockwise from north; geodetic: latitude deg; metric: x east m
    float    elevation;             // polar: rad; geodetic: longitude deg; metric: y north m
    float    range;                 // polar: m; geodetic: altitude m; metric: z m
    float    speed;                 // m/s, stored only
    float    heading;               // rad
    float    intensity;             // 0..1
    float    length;                // target length, m
    float    reserved;              // written and read by nobody
    float    width;                 // target width, m
};

// ---- One terrain or secondary echo (28 bytes)
struct XEchoRecord {
    int16_t  type;        // kind marker, stored only
    uint16_t lifetime;    // seconds the x-echo lives after its import
    int16_t  coordKind;   // as EchoRecord.coordKind
    int16_t  reserved0;   // unused
    int32_t  reserved1;   // unused
    float    intensity;   // 0..1
    float    azimuth;     // as EchoRecord.azimuth
    float    elevation;   // as EchoRecord.elevation
    float    range;       // as EchoRecord.range
};

// ---- One raw video sample (8 bytes) of the pending video line
struct VideoSample {
    float range;       // m (rawfeed writes its cell index)
    float amplitude;   // raw amplitude
};

// ---- The whole segment's user area (288100 bytes)
struct DBankSegment {
    DBankHeader header;
    EchoRecord  echoes[kDBankMaxEchoes];
    XEchoRecord xEchoes[kDBankMaxXEchoes];
    VideoSample video[kDBankMaxVideo];
};

// The areas behind a header returned by DBank_connect.
inline DBankSegment* DBank_segment(DBankHeader* bank) {
    return reinterpret_cast<DBankSegment*>(bank);
}
inline EchoRecord*  DBank_echoArea(DBankHeader* bank)  { return DBank_segment(bank)->echoes; }
inline XEchoRecord* DBank_xEchoArea(DBankHeader* bank) { return DBank_segment(bank)->xEchoes; }
inline VideoSample* DBank_videoArea(DBankHeader* bank) { return DBank_segment(bank)->video; }

// ---- Datagram forms, told apart by their length alone
constexpr int kUdpListCapacity = 100;   // records room in a list datagram

// One RControlSlot image (376 bytes); the same layout as engine/rcontrol.h.
struct CommandDatagram {
    char    name[52];   // command name, zero-terminated
    int32_t i0;         // first integer argument
    int32_t i1;         // second integer argument
    int32_t i2;         // third integer argument (read by no command)
    float   f0;         // first real argument
    float   f1;         // second real argument
    float   f2;         // third real argument
    char    s0[100];    // text argument, zero-terminated
    char    s1[100];    // second text (read by no command)
    char    s2[100];    // third text (read by no command)
};

struct EchoDatagram {          // 68 bytes: one echo
    EchoRecord record;
};
struct XEchoDatagram {         // 28 bytes: one x-echo
    XEchoRecord record;
};
struct EchoListDatagram {      // 6804 bytes: a count and room for 100 echoes
    int32_t    count;          // records meant, any value; only 0..100 are read
    EchoRecord records[kUdpListCapacity];
};
struct XEchoListDatagram {     // 2804 bytes: a count and room for 100 x-echoes
    int32_t     count;         // records meant, any value; only 0..100 are read
    XEchoRecord records[kUdpListCapacity];
};
struct FrameDatagram {         // 32 bytes: a new echo stamp and a watchdog restart
    int32_t unused0[5];        // not read
    int32_t stamp;             // the echo stamp, byte 20
    int32_t unused1[2];        // not read
};

constexpr int kCommandDatagramSize   = 376;
constexpr int kEchoDatagramSize      = 68;
constexpr int kXEchoDatagramSize     = 28;
constexpr int kEchoListDatagramSize  = 6804;
constexpr int kXEchoListDatagramSize = 2804;
constexpr int kFrameDatagramSize     = 32;

// ---- Ordered access to the hand-over words
// The ready words and stamps order the hand-over between processes: a
// writer fills the records, then stores the stamp and the ready word with
// release order; a reader polls them with acquire order before it reads
// the records they publish.
inline int32_t DBank_loadWord(const int32_t* word) {
    return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}
inline void DBank_storeWord(int32_t* word, int32_t value) {
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
}
inline int16_t DBank_loadShort(const int16_t* word) {
    return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}
inline void DBank_storeShort(int16_t* word, int16_t value) {
    __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

// ---- Connect (the same routine in every program that uses the bank)
// The three header fields a connector publishes; the engine gives its sweep
// sector and range, a feeder the fixed feeder values.
struct DBankPublish {
    float   sectorStart;   // rad
    float   sectorEnd;     // rad
    int32_t range;         // m
};

// Attaches (or creates) the bank of `key` (0: private memory), lays out a
// fresh header, refuses a segment of another layout or size (message on the
// standard output, nothing written), then writes the publishing fields.
DBankHeader* DBank_connectWith(int key, const DBankPublish& publish);
// DBank_connectWith with the feeders' values (sector -pi/2..pi/2, 300000 m).
DBankHeader* DBank_connect(int key);
// The key from TRX_BANK_SHMKEY (hexadecimal after optional blanks, a sign
// and "0x"), or kDBankDefaultKey when unset.
int          DBank_keyFromEnv();
// DBank_connect(DBank_keyFromEnv()).
DBankHeader* DBank_openFromEnv();

// ---- Layout checks
static_assert(sizeof(DBankHeader) == 100, "DBankHeader is 100 bytes");
static_assert(offsetof(DBankHeader, signature) == 0, "layout");
static_assert(offsetof(DBankHeader, range) == 4, "layout");
static_assert(offsetof(DBankHeader, selectedEchoId) == 8, "layout");
static_assert(offsetof(DBankHeader, selectionChanged) == 12, "layout");
static_assert(offsetof(DBankHeader, sectorStart) == 16, "layout");
static_assert(offsetof(DBankHeader, sectorEnd) == 20, "layout");
static_assert(offsetof(DBankHeader, sweepAngle) == 24, "layout");
static_assert(offsetof(DBankHeader, resolution) == 28, "layout");
static_assert(offsetof(DBankHeader, bankTime) == 32, "layout");
static_assert(offsetof(DBankHeader, externalSweep) == 36, "layout");
static_assert(offsetof(DBankHeader, externalSweepAngle) == 40, "layout");
static_assert(offsetof(DBankHeader, echoCount) == 44, "layout");
static_assert(offsetof(DBankHeader, echoesReady) == 48, "layout");
static_assert(offsetof(DBankHeader, echoStamp) == 52, "layout");
static_assert(offsetof(DBankHeader, xEchoCount) == 56, "layout");
static_assert(offsetof(DBankHeader, xEchoesReady) == 60, "layout");
static_assert(offsetof(DBankHeader, xEchoStamp) == 64, "layout");
static_assert(offsetof(DBankHeader, showXEchos) == 68, "layout");
static_assert(offsetof(DBankHeader, videoCount) == 72, "layout");
static_assert(offsetof(DBankHeader, videoLineReady) == 76, "layout");
static_assert(offsetof(DBankHeader, videoStamp) == 80, "layout");
static_assert(offsetof(DBankHeader, videoAzimuth) == 84, "layout");
static_assert(offsetof(DBankHeader, watchdog) == 88, "layout");
static_assert(offsetof(DBankHeader, importBusy) == 92, "layout");
static_assert(offsetof(DBankHeader, clearRequest) == 94, "layout");
static_assert(offsetof(DBankHeader, turnDone) == 96, "layout");
static_assert(offsetof(DBankHeader, reserved) == 98, "layout");

static_assert(sizeof(EchoRecord) == 68, "EchoRecord is 68 bytes");
static_assert(offsetof(EchoRecord, id) == 0, "layout");
static_assert(offsetof(EchoRecord, name) == 4, "layout");
static_assert(offsetof(EchoRecord, type) == 24, "layout");
static_assert(offsetof(EchoRecord, side) == 26, "layout");
static_assert(offsetof(EchoRecord, lifetime) == 28, "layout");
static_assert(offsetof(EchoRecord, coordKind) == 30, "layout");
static_assert(offsetof(EchoRecord, azimuth) == 32, "layout");
static_assert(offsetof(EchoRecord, elevation) == 36, "layout");
static_assert(offsetof(EchoRecord, range) == 40, "layout");
static_assert(offsetof(EchoRecord, speed) == 44, "layout");
static_assert(offsetof(EchoRecord, heading) == 48, "layout");
static_assert(offsetof(EchoRecord, intensity) == 52, "layout");
static_assert(offsetof(EchoRecord, length) == 56, "layout");
static_assert(offsetof(EchoRecord, reserved) == 60, "layout");
static_assert(offsetof(EchoRecord, width) == 64, "layout");

static_assert(sizeof(XEchoRecord) == 28, "XEchoRecord is 28 bytes");
static_assert(offsetof(XEchoRecord, type) == 0, "layout");
static_assert(offsetof(XEchoRecord, lifetime) == 2, "layout");
static_assert(offsetof(XEchoRecord, coordKind) == 4, "layout");
static_assert(offsetof(XEchoRecord, reserved0) == 6, "layout");
static_assert(offsetof(XEchoRecord, reserved1) == 8, "layout");
static_assert(offsetof(XEchoRecord, intensity) == 12, "layout");
static_assert(offsetof(XEchoRecord, azimuth) == 16, "layout");
static_assert(offsetof(XEchoRecord, elevation) == 20, "layout");
static_assert(offsetof(XEchoRecord, range) == 24, "layout");

static_assert(sizeof(VideoSample) == 8, "VideoSample is 8 bytes");
static_assert(offsetof(VideoSample, range) == 0, "layout");
static_assert(offsetof(VideoSample, amplitude) == 4, "layout");

static_assert(sizeof(DBankSegment) == kDBankSize, "DBank user area is 288100 bytes");
static_assert(offsetof(DBankSegment, header) == 0, "layout");
static_assert(offsetof(DBankSegment, echoes) == kDBankEchoAreaOffset, "layout");
static_assert(offsetof(DBankSegment, xEchoes) == kDBankXEchoAreaOffset, "layout");
static_assert(offsetof(DBankSegment, video) == kDBankVideoAreaOffset, "layout");

static_assert(sizeof(CommandDatagram) == kCommandDatagramSize, "CommandDatagram is 376 bytes");
static_assert(offsetof(CommandDatagram, name) == 0, "layout");
static_assert(offsetof(CommandDatagram, i0) == 52, "layout");
static_assert(offsetof(CommandDatagram, i1) == 56, "layout");
static_assert(offsetof(CommandDatagram, i2) == 60, "layout");
static_assert(offsetof(CommandDatagram, f0) == 64, "layout");
static_assert(offsetof(CommandDatagram, f1) == 68, "layout");
static_assert(offsetof(CommandDatagram, f2) == 72, "layout");
static_assert(offsetof(CommandDatagram, s0) == 76, "layout");
static_assert(offsetof(CommandDatagram, s1) == 176, "layout");
static_assert(offsetof(CommandDatagram, s2) == 276, "layout");

static_assert(sizeof(EchoDatagram) == kEchoDatagramSize, "EchoDatagram is 68 bytes");
static_assert(offsetof(EchoDatagram, record) == 0, "layout");
static_assert(sizeof(XEchoDatagram) == kXEchoDatagramSize, "XEchoDatagram is 28 bytes");
static_assert(offsetof(XEchoDatagram, record) == 0, "layout");
static_assert(sizeof(EchoListDatagram) == kEchoListDatagramSize, "EchoListDatagram is 6804 bytes");
static_assert(offsetof(EchoListDatagram, count) == 0, "layout");
static_assert(offsetof(EchoListDatagram, records) == 4, "layout");
static_assert(sizeof(XEchoListDatagram) == kXEchoListDatagramSize, "XEchoListDatagram is 2804 bytes");
static_assert(offsetof(XEchoListDatagram, count) == 0, "layout");
static_assert(offsetof(XEchoListDatagram, records) == 4, "layout");
static_assert(sizeof(FrameDatagram) == kFrameDatagramSize, "FrameDatagram is 32 bytes");
static_assert(offsetof(FrameDatagram, stamp) == 20, "layout");
