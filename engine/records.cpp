// records.cpp -- the DBank connect routine, linked by the engine programs
// and by every feeder.
//
// Whoever connects first lays out the header of a fresh segment; every
// connector then publishes its sweep sector and range. A segment of another
// layout or size is refused untouched, so a bank of some other build is
// never overwritten.

#include "records.h"

#include "shm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* const kDBankKeyVar = "TRX_BANK_SHMKEY";

// The size written by the segment's creator, from the ShmHeader in front of
// the user area.
static int32_t userSize(const void* user) {
    ShmHeader header;
    memcpy(&header, static_cast<const char*>(user) - sizeof(ShmHeader), sizeof header);
    return header.size;
}

static void refuseLayout() {
    printf("Error: MAX_EXTERNAL_... differs! Cannot connect to shared-mem!\n");
    fflush(stdout);
}

// A live segment too small for the bank cannot be attached at the bank's
// size; a probe at size 0 tells it apart from a missing segment, so that it
// gets the layout message rather than the connect warning.
static bool isForeignSegment(int key) {
    if (key == 0) return false;
    void* probe = Shm_attach(0, ShmReadOnly, key);
    if (!probe) return false;
    Shm_detach(probe);
    return true;
}

// Fresh segment: the fields every reader expects, in the order that the
// hand-over words come last.
static void layOut(DBankHeader* bank) {
    bank->sweepAngle = 0.0f;
    bank->signature = kDBankSignature;
    bank->resolution = 100.0f;
    bank->echoCount = 0;
    bank->xEchoCount = 0;
    bank->externalSweepAngle = 0.0f;
    DBank_storeWord(&bank->echoesReady, 0);
    DBank_storeWord(&bank->xEchoesReady, 0);
    bank->showXEchos = 1;
    bank->externalSweep = 0;
    bank->turnDone = 0;
}

DBankHeader* DBank_connectWith(int key, const DBankPublish& publish) {
    void* user = Shm_attachOrCreate(kDBankSize, key);
    if (!user) {
        if (isForeignSegment(key)) refuseLayout();
        else {
            printf("Warning: Engine cannot connect to shared memory!\n");
            fflush(stdout);
        }
        return nullptr;
    }
    DBankHeader* bank = static_cast<DBankHeader*>(user);
    const int32_t signature = DBank_loadWord(&bank->signature);
    if (userSize(user) != kDBankSize || (signature != 0 && signature != kDBankSignature)) {
        refuseLayout();
        return nullptr;
    }
    if (signature == 0) layOut(bank);
    bank->sectorStart = publish.sectorStart;
    bank->sectorEnd = publish.sectorEnd;
    bank->range = publish.range;
    return bank;
}

DBankHeader* DBank_connect(int key) {
    const DBankPublish feeder = {kDBankFeederSectorStart, kDBankFeederSectorEnd, kDBankFeederRange};
    return DBank_connectWith(key, feeder);
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bank key is read as an unsigned 32-bit hexadecimal number taken as
// int32: leading blanks, a sign and "0x" may come first, and reading stops
// at the first other character, so a value typed with a blank or a sign
// still names the shared bank instead of a private one. A minus negates
// modulo 2^32; more than 32 bits of digits is no key (0), as the segment
// layer reads the other key. Text that is not all key prints one warning.
int DBank_keyFromEnv() {
    const char* text = getenv(kDBankKeyVar);
    if (!text) return kDBankDefaultKey;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') p++;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2]) >= 0) p += 2;
    uint32_t value = 0;
    int digits = 0;
    bool tooLong = false;
    for (; hexDigit(*p) >= 0; p++, digits++) {
        if (value > 0x0FFFFFFFu) tooLong = true;
        value = value * 16u + (uint32_t)hexDigit(*p);
    }
    if (tooLong) value = 0;
    if (negative) value = 0u - value;
    if (digits == 0 || *p != '\0' || tooLong)
        fprintf(stderr, "Warning: %s=\"%.40s\" is not a hexadecimal key, using key 0x%X\n",
                kDBankKeyVar, text, (unsigned)value);
    int32_t key;
    memcpy(&key, &value, sizeof key);
    return key;
}

DBankHeader* DBank_openFromEnv() { return DBank_connect(DBank_keyFromEnv()); }
