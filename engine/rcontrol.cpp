// rcontrol.cpp -- the RControl ring: connect, post, and the engine's
// consuming helpers.
//
// Sections: poster lock, connecting, header words, posting, consuming.
// The ring's words are shared with other processes: `pending` changes only
// by atomic add (posters, release order) and subtract (engine); the engine
// reads it with acquire order before it reads a slot. Posters hold a lock per
// key around claim, write and publish. The engine never waits on that lock
// in a frame (a client may have stopped while holding it) and only briefly
// at start. State: s_rcontrol.

#include "rcontrol.h"

#include <cstdio>
#include <cstring>

#include "log.h"
#include "num.h"
#include "shm.h"

struct RControlState {
    RControlHeader* ring;   // the process's ring; null until RControl_open succeeds
    int key;                // key of the ring's segment; 0 for a private ring (no poster lock)
    int side;               // RControlSide of the last RControl_open
    int claimedKey;         // key this process runs the engine of; 0 when none
};

static RControlState s_rcontrol;

static const char* kPostPurpose = "post";
static const char* kEnginePurpose = "engine";
static const char* kEnvVar = "TRX_CTRL_SHMKEY";

// Poster-lock waits. A post holds the lock for a few stores, so a longer
// hold is a poster that was stopped in the middle: the engine does not wait
// in a frame at all, a client gives up after half a second, and the
// engine's reset at start waits a little before going on without it.
constexpr int kEnginePostWaitMs = 0;
constexpr int kClientPostWaitMs = 500;
constexpr int kStartResetWaitMs = 300;

static RControlSlot* slotsOf(RControlHeader* h) { return reinterpret_cast<RControlSlot*>(h + 1); }

static bool inRange(int index) { return index >= 0 && index < kRControlSlots; }

// ---- Poster lock

// A private ring is seen by this process only; it needs no lock.
static bool lockPosters(int key, int waitMs, int* handle) {
    *handle = -1;
    if (key == 0) return true;
    *handle = Shm_lockKey(key, kPostPurpose, waitMs);
    return *handle >= 0;
}

static void unlockPosters(int key, int handle) {
    if (handle >= 0) Shm_unlockKey(key, kPostPurpose, handle);
}

// ---- Connecting

int RControl_slotSize() { return (int)sizeof(RControlSlot); }

// Taken under the poster lock, so a post in progress either lands before the
// reset or starts after it. A lock still held after a short wait belongs to
// a poster that stopped half-way: the reset then goes on without it.
static void resetRing(RControlHeader* h, int key) {
    int lock;
    const bool locked = lockPosters(key, kStartResetWaitMs, &lock);
    if (!locked && key != 0) {
        fprintf(stderr, "RControl: the poster lock of ring %d stayed held by another program for %d ms; "
                        "resetting the ring without it\n", key, kStartResetWaitMs);
        Log_printf("RControl: the poster lock of ring %d stayed held by another program for %d ms; "
                   "resetting the ring without it\n", key, kStartResetWaitMs);
    }
    __atomic_store_n(&h->readIndex, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&h->writeIndex, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&h->pending, 0, __ATOMIC_RELEASE);
    if (locked) unlockPosters(key, lock);
}

RControlHeader* RControl_connect(int key, RControlSide side) {
    RControlHeader* h = (RControlHeader*)Shm_attachOrCreate(kRControlSegmentSize, key);
    if (!h) {
        fputs("Warning: RControl cannot connect to shared-memory!\n", stdout);
        fflush(stdout);
        return nullptr;
    }
    if (side == RControlEngine) resetRing(h, key);
    return h;
}

static int envKey() { return Shm_keyFromEnv(kEnvVar, kRControlDefaultKey); }

int RControl_keyFromEnv() { return envKey(); }

RControlHeader* RControl_openFromEnv(RControlSide side) { return RControl_connect(envKey(), side); }

int RControl_open(int key, RControlSide side) {
    const int k = key != 0 ? key : envKey();
    s_rcontrol.ring = RControl_connect(k, side);
    s_rcontrol.key = k;
    s_rcontrol.side = side;
    return s_rcontrol.ring != nullptr;
}

int RControl_claimEngine(int key) {
    const int k = key != 0 ? key : envKey();
    if (k == 0 || s_rcontrol.claimedKey == k) return 1;
    if (Shm_lockKey(k, kEnginePurpose, 0) < 0) return 0;
    s_rcontrol.claimedKey = k;
    return 1;
}

int RControl_openDefault(RControlSide side) { return RControl_open(0, side); }

int RControl_usePrivateRing() {
    if (s_rcontrol.ring) return 1;
    void* p = Shm_attach(kRControlSegmentSize, ShmReadWrite, 0);
    if (!p) return 0;
    s_rcontrol.ring = (RControlHeader*)p;
    s_rcontrol.key = 0;
    return 1;
}

RControlHeader* RControl_header() { return s_rcontrol.ring; }

void RControl_close() {
    if (s_rcontrol.ring) Shm_detach(s_rcontrol.ring);
    const int claimed = s_rcontrol.claimedKey;
    s_rcontrol = RControlState{};
    s_rcontrol.claimedKey = claimed;
}

// ---- Header words

void RControl_setEngineRunning(int value) {
    if (s_rcontrol.ring) __atomic_store_n(&s_rcontrol.ring->engineRunning, value, __ATOMIC_RELAXED);
}

int RControl_engineRunning() {
    return s_rcontrol.ring ? __atomic_load_n(&s_rcontrol.ring->engineRunning, __ATOMIC_RELAXED) : 0;
}

void RControl_setSettingsDone(int value) {
    if (s_rcontrol.ring) __atomic_store_n(&s_rcontrol.ring->settingsDone, value, __ATOMIC_RELAXED);
}

// ---- Posting

// Bounded copy: reads at most size - 1 bytes of src and never past its
// terminator; the rest of the field is zeroed.
static void copyText(char* dst, size_t size, const char* src) {
    const size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    memset(dst + n, 0, size - n);
}

// The slot at writeIndex when the ring has room, else -1. Words out of range
// (a broken ring) refuse the post; the engine resynchronises them.
static int claimSlot(RControlHeader* h) {
    const int w = __atomic_load_n(&h->writeIndex, __ATOMIC_RELAXED);
    const int r = __atomic_load_n(&h->readIndex, __ATOMIC_ACQUIRE);
    const int pending = __atomic_load_n(&h->pending, __ATOMIC_ACQUIRE);
    if (!inRange(w) || (w + 1) % kRControlSlots == r) return -1;
    if (pending < 0 || pending >= kRControlMaxPending) return -1;
    return w;
}

// Everything written before the release add is visible to the engine once
// it sees the new count.
static void publishSlot(RControlHeader* h, int w) {
    __atomic_store_n(&h->writeIndex, (w + 1) % kRControlSlots, __ATOMIC_RELAXED);
    __atomic_add_fetch(&h->pending, 1, __ATOMIC_RELEASE);
}

struct PostArgs {
    const char* name;
    int32_t i0, i1, i2;
    float f0, f1, f2;
    const char* s[3];
    bool clearSettingsDone;   // clear settingsDone once the slot is claimed
};

// 1 posted, 0 refused (no ring, no name, a full or broken ring), -1 the
// poster lock stayed held past the side's wait.
static int postWith(const PostArgs& a) {
    RControlHeader* h = s_rcontrol.ring;
    if (!h || !a.name) return 0;
    // Cleared before the slot can be seen, and also when the post is
    // refused: a waiter must never take a stale 1 for its batch.
    if (a.clearSettingsDone) __atomic_store_n(&h->settingsDone, 0, __ATOMIC_RELEASE);
    const int waitMs = s_rcontrol.side == RControlEngine ? kEnginePostWaitMs : kClientPostWaitMs;
    int lock;
    if (!lockPosters(s_rcontrol.key, waitMs, &lock)) return -1;
    const int w = claimSlot(h);
    if (w >= 0) {
        RControlSlot* slot = slotsOf(h) + w;
        copyText(slot->name, sizeof slot->name, a.name);
        slot->i0 = a.i0;
        slot->i1 = a.i1;
        slot->i2 = a.i2;
        slot->f0 = a.f0;
        slot->f1 = a.f1;
        slot->f2 = a.f2;
        char* fields[3] = {slot->s0, slot->s1, slot->s2};
        for (int i = 0; i < 3; i++)
            if (a.s[i]) copyText(fields[i], kRControlTextSize, a.s[i]);
        publishSlot(h, w);
    }
    unlockPosters(s_rcontrol.key, lock);
    return w >= 0 ? 1 : 0;
}

int RControl_post(const char* name, int i0, int i1, int i2, float f0, float f1, float f2,
                  const char* s0, const char* s1, const char* s2) {
    const PostArgs a = {name, i0, i1, i2, f0, f1, f2, {s0, s1, s2}, false};
    return postWith(a) == 1;
}

int RControl_postImage(const RControlSlot& image) {
    const PostArgs a = {image.name, image.i0, image.i1, image.i2, image.f0, image.f1, image.f2,
                        {image.s0, image.s1, image.s2}, false};
    return postWith(a);
}

int RControl_postClearingSettingsDone(const char* name) {
    const PostArgs a = {name, 0, 0, 0, 0.0f, 0.0f, 0.0f, {nullptr, nullptr, nullptr}, true};
    return postWith(a) == 1;
}

// ---- Consuming

RControlSlot* RControl_slot(int i) {
    if (!s_rcontrol.ring || !inRange(i)) return nullptr;
    return slotsOf(s_rcontrol.ring) + i;
}

// A resync runs under the poster lock so that no post is half done while
// the words are set; the engine does not wait for it: while a poster holds
// the lock the resync waits for a later frame.
static bool lockForResync(int* lock) { return lockPosters(s_rcontrol.key, 0, lock); }

// Words out of range: nothing in the ring can be trusted, so what it held
// is dropped (writeIndex := 0 when it was the bad word, readIndex := it).
static void resyncRing(RControlHeader* h, const char* word, int badValue) {
    int lock;
    if (!lockForResync(&lock)) return;
    Log_printf("RControl_process: %s %d out of range, ring resynchronised\n", word, badValue);
    int w = __atomic_load_n(&h->writeIndex, __ATOMIC_RELAXED);
    if (!inRange(w)) {
        w = 0;
        __atomic_store_n(&h->writeIndex, 0, __ATOMIC_RELAXED);
    }
    __atomic_store_n(&h->readIndex, w, __ATOMIC_RELAXED);
    __atomic_store_n(&h->pending, 0, __ATOMIC_RELEASE);
    unlockPosters(s_rcontrol.key, lock);
}

static int slotsBetween(int r, int w) { return (w - r + kRControlSlots) % kRControlSlots; }

// Indexes in range that do not span the pending count (a broken segment: a
// full ring that refuses every post, or a read index that runs stale slots).
// Posters publish the write index and the count as one locked step, so with
// the lock free the words must agree; then the pending count is believed,
// as the one word both sides keep by atomic steps, and the read index is
// set that many slots behind the write index, so that what was posted last
// still runs. With the lock held a post is in progress: the count is used
// as it stands.
static int resyncDisagreement(RControlHeader* h, int pending) {
    int lock;
    if (!lockForResync(&lock)) return pending;
    const int w = __atomic_load_n(&h->writeIndex, __ATOMIC_RELAXED);
    const int r = __atomic_load_n(&h->readIndex, __ATOMIC_RELAXED);
    const int p = __atomic_load_n(&h->pending, __ATOMIC_ACQUIRE);
    if (inRange(w) && p >= 0 && p <= kRControlMaxPending && (!inRange(r) || slotsBetween(r, w) != p)) {
        Log_printf("RControl_process: read index %d, write index %d and pending count %d disagree, "
                   "ring resynchronised\n", r, w, p);
        __atomic_store_n(&h->readIndex, (w - p + kRControlSlots) % kRControlSlots, __ATOMIC_RELEASE);
    }
    unlockPosters(s_rcontrol.key, lock);
    return Num_clamp(p, 0, kRControlMaxPending);
}

// A writeIndex out of range makes every poster refuse, while pending may
// still look sound; left alone, the ring would take no command again until
// the engine restarts. Posters only ever store indexes in range, so such a
// value is a broken segment, not a post in progress.
int RControl_checkPending() {
    RControlHeader* h = s_rcontrol.ring;
    if (!h) return 0;
    const int w = __atomic_load_n(&h->writeIndex, __ATOMIC_RELAXED);
    if (!inRange(w)) {
        resyncRing(h, "write index", w);
        return 0;
    }
    const int pending = __atomic_load_n(&h->pending, __ATOMIC_ACQUIRE);
    if (pending < 0 || pending > kRControlMaxPending) {
        resyncRing(h, "pending count", pending);
        return 0;
    }
    const int r = __atomic_load_n(&h->readIndex, __ATOMIC_RELAXED);
    if (inRange(r) && slotsBetween(r, w) == pending) return pending;
    return resyncDisagreement(h, pending);
}

// Only the engine writes readIndex; a value out of range comes from a broken
// segment and restarts at slot 0.
static int readIndexFixed(RControlHeader* h) {
    int r = __atomic_load_n(&h->readIndex, __ATOMIC_RELAXED);
    if (!inRange(r)) {
        r = 0;
        __atomic_store_n(&h->readIndex, 0, __ATOMIC_RELAXED);
    }
    return r;
}

// The slot is the engine's until it is consumed, so terminating its texts in
// place cannot race with a poster.
RControlSlot* RControl_peekSlot() {
    RControlHeader* h = s_rcontrol.ring;
    if (!h) return nullptr;
    RControlSlot* slot = slotsOf(h) + readIndexFixed(h);
    slot->name[kRControlNameSize - 1] = '\0';
    slot->s0[kRControlTextSize - 1] = '\0';
    slot->s1[kRControlTextSize - 1] = '\0';
    slot->s2[kRControlTextSize - 1] = '\0';
    return slot;
}

// readIndex moves on before pending drops: a poster that sees the lower
// count also sees the slot freed.
void RControl_consumeSlot() {
    RControlHeader* h = s_rcontrol.ring;
    if (!h || __atomic_load_n(&h->pending, __ATOMIC_ACQUIRE) <= 0) return;
    const int r = readIndexFixed(h);
    __atomic_store_n(&h->readIndex, (r + 1) % kRControlSlots, __ATOMIC_RELEASE);
    __atomic_sub_fetch(&h->pending, 1, __ATOMIC_ACQ_REL);
}
