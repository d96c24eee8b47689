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
#include <cstring>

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

int DBank_keyFromEnv() { return Shm_keyFromEnv("TRX_BANK_SHMKEY", kDBankDefaultKey); }

DBankHeader* DBank_openFromEnv() { return DBank_connect(DBank_keyFromEnv()); }
