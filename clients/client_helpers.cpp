// client_helpers.cpp -- the helpers every console client shares.
//
// Sections: environment, DBank records, RControl, text, UDP sender, log.
// The DBank helpers work on the segment handed in and keep no state; the
// UDP sender and the client log are the process's own, in s_client.

#include "client_helpers.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "num.h"
#include "plat.h"
#include "plat_udp.h"
#include "rcontrol.h"

struct ClientState {
    FILE*    log;         // "terux_out.txt" while open; null: log writes are dropped
    int      socket;      // datagram socket of Udp_openSender; -1 until opened
    uint32_t destAddr;    // destination IPv4 address, host byte order
    uint16_t destPort;    // destination port, host byte order
    double   sleepSpeed;  // --speed: every sleep is divided by it; 1 plays real time
};

static ClientState s_client = {nullptr, -1, 0, 0, 1.0};

static const char* kClientLogFile = "terux_out.txt";

// ---- Environment

// Every wait of a client is cut into slices; between them a stop signal
// (Ctrl+C, a kill) is seen, and the client ends through exit, so that its
// segments are released as at a normal end.
constexpr int kClientSleepSliceMs = 20;
// A poll that waits on a segment word sleeps this long between looks
// instead of spinning a core.
constexpr int kClientPollMs = 1;

static void endIfStopped() {
    if (!Plat_stopRequested()) return;
    ClientLog_close();
    exit(128 + Plat_stopSignal());
}

static void sleepSliced(int ms) {
    endIfStopped();
    while (ms > 0) {
        const int slice = ms < kClientSleepSliceMs ? ms : kClientSleepSliceMs;
        g_platClock.sleepMs(slice);
        ms -= slice;
        endIfStopped();
    }
}

static void realSleepMs(int ms) { sleepSliced(ms); }
static void pollPause() { sleepSliced(kClientPollMs); }

ClientEnv ClientEnv_default() {
    Plat_watchStopSignals();
    ClientEnv env;
    env.sleepMs = realSleepMs;
    env.pause = pollPause;
    env.out = stdout;
    env.batchLimit = 0;
    env.waitLimit = 0;
    env.port = kClientUdpPort;
    return env;
}

// Sleeps shortened by --speed: a demonstration or a test can play a scene
// faster than real time; 1 keeps every wait as the scene gives it.
static void scaledSleepMs(int ms) { sleepSliced(Num_toInt((double)ms / s_client.sleepSpeed)); }

static bool parseCount(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = text ? strtol(text, &end, 10) : 0;
    if (!text || end == text || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

static bool parseSpeed(const char* text, double* out) {
    char* end = nullptr;
    const double v = text ? strtod(text, &end) : 0.0;
    if (!text || end == text || *end != '\0' || !(v >= 0.01 && v <= 1000.0)) return false;
    *out = v;
    return true;
}

static const char* programName(const char* argv0) {
    if (!argv0 || !*argv0) return "feeder";
    const char* slash = strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

static void printUsage(FILE* out, const char* name, bool takesPort, const char* batchesMeaning) {
    fprintf(out, "usage: %s%s [--batches N] [--speed F]\n", name, takesPort ? " [port]" : "");
    if (takesPort)
        fprintf(out, "  port          UDP port of the engine, 1..65535 (default %d)\n", kClientUdpPort);
    fprintf(out, "  --batches N   %s\n", batchesMeaning ? batchesMeaning : "end after N batches");
    fprintf(out, "  --speed F     play F times faster: every wait is divided by F (0.01..1000)\n");
    fprintf(out, "  --help        print this and exit\n");
}

bool ClientEnv_fromArgs(int argc, char** argv, bool takesPort, ClientEnv* env, const char* batchesMeaning) {
    const char* name = programName(argc > 0 ? argv[0] : nullptr);
    for (int i = 1; i < argc; i++) {
        long n = 0;
        double speed = 1.0;
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printUsage(env->out, name, takesPort, batchesMeaning);
            fflush(env->out);
            exit(0);
        } else if (strcmp(argv[i], "--batches") == 0 && i + 1 < argc && parseCount(argv[i + 1], 1, INT_MAX, &n)) {
            env->batchLimit = (int)n;
            i++;
        } else if (strcmp(argv[i], "--speed") == 0 && i + 1 < argc && parseSpeed(argv[i + 1], &speed)) {
            s_client.sleepSpeed = speed;
            env->sleepMs = scaledSleepMs;
            i++;
        } else if (takesPort && argv[i][0] != '-' && parseCount(argv[i], 1, 65535, &n)) {
            env->port = (int)n;
        } else {
            fprintf(env->out, "%s: cannot use the argument \"%.60s\"\n", name, argv[i]);
            printUsage(env->out, name, takesPort, batchesMeaning);
            return false;
        }
    }
    return true;
}

int ClientEnv_batchCount(const ClientEnv& env, int ownCount) {
    if (env.batchLimit <= 0) return ownCount;
    if (ownCount <= 0) return env.batchLimit;
    return env.batchLimit < ownCount ? env.batchLimit : ownCount;
}

// Without a limit nothing is counted: a feeder polling an engine that has
// stopped spins for ever, and a count would overflow within minutes.
bool ClientEnv_mayWait(const ClientEnv& env, int* polls) {
    if (env.waitLimit <= 0) return true;
    if (*polls >= env.waitLimit) return false;
    *polls += 1;
    return true;
}

int ClientEnv_fail(const ClientEnv& env, const char* message) {
    fputs(message, env.out);
    fflush(env.out);
    ClientLog_close();
    return -1;
}

// ---- DBank records

// The count of an area as the segment holds it, or the whole area when the
// count is outside 0..capacity: a broken count must neither index outside
// the area nor let anything be appended past it.
static int usableCount(const int32_t* word, int capacity) {
    const int32_t n = __atomic_load_n(word, __ATOMIC_RELAXED);
    return (n >= 0 && n <= capacity) ? n : capacity;
}

static EchoRecord* findIn(EchoRecord* area, int count, int id) {
    for (int i = 0; i < count; i++)
        if (area[i].id == id) return &area[i];
    return nullptr;
}

EchoRecord* DBank_findEcho(DBankHeader* bank, int id) {
    if (!bank) return nullptr;
    return findIn(DBank_echoArea(bank), usableCount(&bank->echoCount, kDBankMaxEchoes), id);
}

// The count is read once and raised before the record is filled, as the
// hand-over expects; the engine reads the area only after the ready word is
// set.
EchoRecord* DBank_findOrAppendEcho(DBankHeader* bank, int id) {
    if (!bank) return nullptr;
    EchoRecord* area = DBank_echoArea(bank);
    const int count = usableCount(&bank->echoCount, kDBankMaxEchoes);
    EchoRecord* found = findIn(area, count, id);
    if (found) return found;
    if (count >= kDBankMaxEchoes) return nullptr;
    __atomic_store_n(&bank->echoCount, count + 1, __ATOMIC_RELAXED);
    return &area[count];
}

XEchoRecord* DBank_appendXEcho(DBankHeader* bank, int limit) {
    if (!bank) return nullptr;
    if (limit > kDBankMaxXEchoes) limit = kDBankMaxXEchoes;
    const int count = usableCount(&bank->xEchoCount, kDBankMaxXEchoes);
    if (count >= limit) return nullptr;
    __atomic_store_n(&bank->xEchoCount, count + 1, __ATOMIC_RELAXED);
    return &DBank_xEchoArea(bank)[count];
}

void DBank_setEchoGeodetic(EchoRecord* rec, float latitude, float longitude, float altitude) {
    if (!rec) return;
    rec->azimuth = latitude;
    rec->coordKind = kCoordGeodetic;
    rec->elevation = longitude;
    rec->range = altitude;
}

void DBank_setEchoPolar(EchoRecord* rec, float azimuth, float elevation, float range) {
    if (!rec) return;
    rec->azimuth = azimuth;
    rec->elevation = elevation;
    rec->coordKind = kCoordPolar;
    rec->range = range;
}

void DBank_setEchoName(EchoRecord* rec, const char* name) {
    if (!rec) return;
    int i = 0;
    for (; name && name[i] && i < kDBankNameSize - 1; i++) rec->name[i] = name[i];
    rec->name[i] = '\0';
}

void DBank_commitEchoes(DBankHeader* bank, int stamp) {
    if (!bank) return;
    DBank_storeWord(&bank->echoStamp, stamp);
    DBank_storeWord(&bank->echoesReady, 1);
    DBank_storeWord(&bank->watchdog, 0);
}

void DBank_commitXEchoes(DBankHeader* bank, int stamp) {
    if (!bank) return;
    DBank_storeWord(&bank->xEchoStamp, stamp);
    DBank_storeWord(&bank->xEchoesReady, 1);
    DBank_storeWord(&bank->watchdog, 0);
}

void DBank_commitVideoLine(DBankHeader* bank, int stamp) {
    if (!bank) return;
    DBank_storeWord(&bank->videoStamp, stamp);
    DBank_storeWord(&bank->videoLineReady, 1);
    DBank_storeWord(&bank->watchdog, 0);
}

void DBank_clearWatchdog(DBankHeader* bank) {
    if (bank) DBank_storeWord(&bank->watchdog, 0);
}

void DBank_setClearRequest(DBankHeader* bank, short request) {
    if (bank) DBank_storeShort(&bank->clearRequest, request);
}

void DBank_setExternalSweepAngle(DBankHeader* bank, float angle) {
    if (bank) __atomic_store(&bank->externalSweepAngle, &angle, __ATOMIC_RELEASE);
}

float DBank_bankTime(const DBankHeader* bank) {
    float t = 0.0f;
    if (bank) __atomic_load(&bank->bankTime, &t, __ATOMIC_ACQUIRE);
    return t;
}

// ---- RControl

int RControl_isSettingsDone() {
    RControlHeader* ring = RControl_header();
    return ring ? __atomic_load_n(&ring->settingsDone, __ATOMIC_ACQUIRE) : 0;
}

// ---- Text

constexpr int kLatLonMaxText = 51;

static bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// atoi over [p, end): blanks, a sign, digits. Saturates where atoi would
// overflow.
static int leadingInt(const char* p, const char* end) {
    while (p < end && isBlank(*p)) p++;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    long long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; p++)
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    return (int)Num_clamp<long long>(value, INT_MIN, INT_MAX);
}

// Degrees, then the minutes up to the next ':' of `rest` and the seconds
// after it (or the minutes only). Each partial sum is rounded to a float,
// and the sign is applied last.
static float combine(bool negative, int degrees, const char* rest) {
    const char* colon = strchr(rest, ':');
    const int minutes = leadingInt(rest, colon ? colon : rest + strlen(rest));
    float total = (float)(degrees + minutes / 60.0);
    if (colon) total = total + (float)(strtod(colon + 1, nullptr) / 3600.0);
    if (!Num_isFinite(total)) return 0.0f;
    return negative ? -total : total;
}

static bool isSouthOrWest(char c) { return c == 'S' || c == 's' || c == 'W' || c == 'w'; }

float LatLon_parse(const char* input) {
    if (!input) return 0.0f;
    char text[kLatLonMaxText + 1];
    snprintf(text, sizeof text, "%s", input);
    if (isAsciiLetter(text[0])) {
        const char* colon = strchr(text + 1, ':');
        if (!colon) return 0.0f;
        return combine(isSouthOrWest(text[0]), leadingInt(text + 1, colon), colon + 1);
    }
    const char* letter = text;
    while (*letter && !isAsciiLetter(*letter)) letter++;
    if (!*letter) return 0.0f;
    return combine(isSouthOrWest(*letter), leadingInt(text, letter), letter + 1);
}

// ---- UDP sender

// A dotted IPv4 address of four numbers 0..255, read without any look-up.
static bool parseDotted(const char* text, uint32_t* addr) {
    uint32_t value = 0;
    const char* p = text;
    for (int part = 0; part < 4; part++) {
        if (part > 0 && *p++ != '.') return false;
        if (*p < '0' || *p > '9') return false;
        int n = 0;
        for (int digits = 0; *p >= '0' && *p <= '9'; p++, digits++) {
            if (digits >= 3) return false;
            n = n * 10 + (*p - '0');
        }
        if (n > 255) return false;
        value = value << 8 | (uint32_t)n;
    }
    if (*p != '\0') return false;
    *addr = value;
    return true;
}

// A name is looked up; a numeric text is converted only. *shown gets the
// converted address for the failure line (-1 for text that is no address,
// 0 for a name).
static bool resolveHost(const char* host, uint32_t* addr, int32_t* shown) {
    *shown = 0;
    if (host && isAsciiLetter(host[0])) return Plat_udpResolve(host, addr);
    if (host && parseDotted(host, addr)) return true;
    *shown = -1;
    return false;
}

static bool isLoopback(uint32_t addr) { return (addr >> 24) == 127; }

int Udp_openSender(const char* host, int port) {
    if (port < 1 || port > 65535) {
        ClientLog_printf("Problem interpreting port: %d\n", port);
        return 0;
    }
    uint32_t addr = 0;
    int32_t shown = 0;
    if (!resolveHost(host, &addr, &shown)) {
        ClientLog_printf("error#:%ld\n", (long)errno);
        ClientLog_printf("Problem interpreting host: %d\n", shown);
        return 0;
    }
    if (s_client.socket >= 0) Plat_udpClose(s_client.socket);
    s_client.socket = Plat_udpCreate();
    if (s_client.socket < 0) {
        ClientLog_printf("cannot create listen socket\n");
        return 0;
    }
    // A loopback destination is reached from a loopback address; any other
    // gets its local address and port from the system at the first send.
    if (isLoopback(addr) && !Plat_udpBindLoopback(s_client.socket, 0)) {
        ClientLog_printf("cannot bind socket\n");
        Plat_udpClose(s_client.socket);
        s_client.socket = -1;
        return 0;
    }
    s_client.destAddr = addr;
    s_client.destPort = (uint16_t)port;
    return 1;
}

int Udp_send(const void* data, int length) {
    const int sent = (s_client.socket >= 0 && data && length >= 0)
                         ? Plat_udpSendTo(s_client.socket, data, length, s_client.destAddr,
                                          s_client.destPort)
                         : -1;
    if (sent < 0) {
        ClientLog_printf("cannot send data!\n");
        return 0;
    }
    if (sent < length) {
        ClientLog_printf("data partially sent!\n");
        return 0;
    }
    return 1;
}

// ---- Client log

bool ClientLog_open() {
    ClientLog_close();
    s_client.log = fopen(kClientLogFile, "w");
    return s_client.log != nullptr;
}

void ClientLog_close() {
    if (s_client.log) fclose(s_client.log);
    s_client.log = nullptr;
}

bool ClientLog_isOpen() { return s_client.log != nullptr; }

void ClientLog_printf(const char* fmt, ...) {
    if (!s_client.log) return;
    va_list args;
    va_start(args, fmt);
    vfprintf(s_client.log, fmt, args);
    va_end(args);
    fflush(s_client.log);
}
