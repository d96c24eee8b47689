// shm.cpp -- the segment layer: attach, create, detach, the mapping table,
// segment names and keys.
//
// Sections: names and keys, the mapping table, attaching, detaching.
// Attach and create run under a per-key guard lock, so that "is there a live
// segment?" and "make one" are one step for all processes. Lock files are
// opened once per process and kept; no lock is waited on for more than
// kShmGuardWaitMs, since the other holder may be a stopped program. A segment counts
// as live while some process holds it (plat_shm.h); one that nobody holds is
// left over from ended processes and is removed on sight. The table lives in
// s_shm; the system calls are in platform/posix_shm.cpp.

#include "shm.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log.h"
#include "plat_shm.h"

// One lock file of this process, opened at its first use and kept open
// until the process ends.
struct ShmLockRow {
    int  key;            // segment key
    char purpose[12];    // "guard", "post", "engine"; empty marks a free row
    int  handle;         // the open lock file
    int  taken;          // 1 while this process holds the lock
    long owner;          // process that opened it; a forked child opens its own
};

struct ShmState {
    ShmMapping rows[kShmMaxMappings];  // rows 0..count-1 are in use or free (null address)
    int count;                         // rows below this index have been used
    int exitHookSet;                   // 1 once the release at process end is registered
    ShmLockRow locks[kShmMaxLocks];    // lock files opened by this process
};

static ShmState s_shm;

static const char* kGuardPurpose = "guard";

// ---- Names and keys

void Shm_segmentName(int key, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    snprintf(out, outSize, "/%d", key);
}

static void lockName(int key, const char* purpose, char* out, size_t outSize) {
    snprintf(out, outSize, "/%d.%s", key, purpose);
}

static void releaseAllAtExit();

static void ensureExitHook() {
    if (s_shm.exitHookSet) return;
    s_shm.exitHookSet = 1;
    atexit(releaseAllAtExit);
}

// Rows inherited through a fork share their open (and its lock) with the
// parent: the child forgets them, closing only its copy of the descriptor.
static void forgetInheritedLocks() {
    const long self = Plat_processId();
    for (ShmLockRow& row : s_shm.locks) {
        if (!row.purpose[0] || row.owner == self) continue;
        Plat_shmClose(row.handle);
        row = ShmLockRow{};
    }
}

static ShmLockRow* findLockRow(int key, const char* purpose) {
    forgetInheritedLocks();
    for (ShmLockRow& row : s_shm.locks)
        if (row.purpose[0] && row.key == key && strcmp(row.purpose, purpose) == 0) return &row;
    return nullptr;
}

// A full table gives up a lock file this process does not hold at the
// moment: a test program may go through many keys.
static ShmLockRow* freeLockRow() {
    for (ShmLockRow& row : s_shm.locks)
        if (!row.purpose[0]) return &row;
    for (ShmLockRow& row : s_shm.locks) {
        if (row.taken) continue;
        char name[64];
        lockName(row.key, row.purpose, name, sizeof name);
        Plat_lockClose(name, row.handle);
        row = ShmLockRow{};
        return &row;
    }
    return nullptr;
}

static ShmLockRow* openLockRow(int key, const char* purpose) {
    ShmLockRow* row = findLockRow(key, purpose);
    if (row) return row;
    row = freeLockRow();
    if (!row) return nullptr;
    char name[64];
    lockName(key, purpose, name, sizeof name);
    const int handle = Plat_lockOpen(name);
    if (handle < 0) return nullptr;
    *row = ShmLockRow{key, {}, handle, 0, Plat_processId()};
    snprintf(row->purpose, sizeof row->purpose, "%s", purpose);
    ensureExitHook();
    return row;
}

// Closes this process's lock file of (key, purpose) unless it is taken; the
// name goes when nobody holds the lock at this moment.
static void closeLockRow(int key, const char* purpose) {
    ShmLockRow* row = findLockRow(key, purpose);
    if (!row || row->taken) return;
    char name[64];
    lockName(key, purpose, name, sizeof name);
    Plat_lockClose(name, row->handle);
    *row = ShmLockRow{};
}

// A lock file removed under us (its last other user ended) is opened again
// by name; twice in a row cannot happen without a fault, so two retries do.
int Shm_lockKey(int key, const char* purpose, int waitMs) {
    ShmLockRow* row = openLockRow(key, purpose);
    if (!row || row->taken) return -1;
    for (int attempt = 0; attempt < 3; attempt++) {
        const int got = Plat_lockTake(row->handle, waitMs);
        if (got == 1) {
            row->taken = 1;
            return row->handle;
        }
        if (got == 0) return -1;
        char name[64];
        lockName(key, purpose, name, sizeof name);
        Plat_shmClose(row->handle);
        row->handle = Plat_lockOpen(name);
        if (row->handle < 0) {
            *row = ShmLockRow{};
            return -1;
        }
    }
    return -1;
}

void Shm_unlockKey(int key, const char* purpose, int handle) {
    ShmLockRow* row = findLockRow(key, purpose);
    if (!row || handle < 0 || row->handle != handle || !row->taken) return;
    Plat_lockRelease(handle);
    row->taken = 0;
}

// Says on the terminal and in the log that a lock stayed held past its
// wait; the caller then goes on without the segment.
static void reportBusyLock(int key, const char* purpose, int waitMs) {
    fprintf(stderr, "Shared segment %d: its %s lock stayed held by another program for %d ms\n",
            key, purpose, waitMs);
    Log_printf("Shared segment %d: its %s lock stayed held by another program for %d ms\n",
               key, purpose, waitMs);
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The key is 32 bits on every side; more significant digits than that is a
// typing error, not a key, so it falls back to 0 like other bad text.
int Shm_keyFromEnv(const char* var, int defaultKey) {
    const char* text = var ? getenv(var) : nullptr;
    if (!text) return defaultKey;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint32_t value = 0;
    int digits = 0;
    bool tooLong = false;
    for (; hexValue(*p) >= 0; ++p, ++digits) {
        if (value > 0x0FFFFFFFu) tooLong = true;
        value = value * 16u + (uint32_t)hexValue(*p);
    }
    if (tooLong) value = 0;
    if (digits == 0 || *p != '\0' || tooLong)
        fprintf(stderr, "Warning: %s=\"%.40s\" is not a hexadecimal key, using key 0x%X\n", var,
                text, (unsigned)value);
    int32_t key;
    memcpy(&key, &value, sizeof key);
    return key;
}

// ---- The mapping table

ShmMapping* Shm_recordMapping(const ShmMapping& row) {
    for (int i = 0; i < s_shm.count; i++) {
        if (!s_shm.rows[i].address) {
            s_shm.rows[i] = row;
            return &s_shm.rows[i];
        }
    }
    if (s_shm.count >= kShmMaxMappings) return nullptr;
    s_shm.rows[s_shm.count] = row;
    return &s_shm.rows[s_shm.count++];
}

ShmMapping* Shm_findMapping(const void* address) {
    if (!address) return nullptr;
    for (int i = 0; i < s_shm.count; i++)
        if (s_shm.rows[i].address == address) return &s_shm.rows[i];
    return nullptr;
}

void Shm_forgetMapping(const void* address) {
    if (!address) return;
    for (int i = 0; i < s_shm.count; i++)
        if (s_shm.rows[i].address == address) s_shm.rows[i].address = nullptr;
    if (s_shm.count != 0 && !s_shm.rows[s_shm.count - 1].address) s_shm.count -= 1;
}

// ---- Attaching

// Removes the segment at `name` when no process holds it any more; true
// when it did. Runs under the key's guard.
static bool removeIfUnheld(const char* name) {
    long long bytes = 0;
    const int fd = Plat_shmOpen(name, false, &bytes);
    if (fd < 0) return false;
    const bool unheld = !Plat_shmHasHolder(fd);
    if (unheld) Plat_shmRemove(name);
    Plat_shmClose(fd);
    return unheld;
}

// Drops this process's hold on a segment and removes the segment when that
// was the last hold, as the system does with a mapping whose last holder ends.
// The key's lock files go with it, once the guard is let go: a program that
// was killed or ended by _exit never closed its own, and with the segment
// gone nobody would.
static void releaseHold(const ShmMapping& row) {
    char name[32];
    Shm_segmentName(row.key, name, sizeof name);
    const int guard = Shm_lockKey(row.key, kGuardPurpose, kShmGuardWaitMs);
    Plat_shmClose(row.handle);
    if (guard < 0) return;
    const bool removed = removeIfUnheld(name);
    Shm_unlockKey(row.key, kGuardPurpose, guard);
    if (!removed) return;
    char prefix[40];
    snprintf(prefix, sizeof prefix, "%s.", name);
    Plat_lockRemoveUnheld(prefix);
}

// No program detaches its segments; at its end each one is released so that
// the last program to end takes the segment with it. A view keeps its
// segment held, so it is swapped for private pages: code that still reads it
// during the exit sees zeros rather than a fault. The row is freed with its
// hold: a detach later in the exit must not close the descriptor again, as
// its number may by then belong to another open.
static void releaseAllAtExit() {
    for (int i = 0; i < s_shm.count; i++) {
        ShmMapping& row = s_shm.rows[i];
        if (!row.address || row.key == 0) continue;
        Plat_pagesReplaceWithPrivate((char*)row.address - sizeof(ShmHeader), row.bytes);
        releaseHold(row);
        row.address = nullptr;
        row.handle = -1;
    }
    forgetInheritedLocks();
    for (ShmLockRow& lock : s_shm.locks) {
        if (!lock.purpose[0]) continue;
        char name[64];
        lockName(lock.key, lock.purpose, name, sizeof name);
        Plat_lockClose(name, lock.handle);
        lock = ShmLockRow{};
    }
}

static void* recordOrUndo(const ShmMapping& row) {
    if (!Shm_recordMapping(row)) return nullptr;
    if (row.key != 0) ensureExitHook();
    return row.address;
}

// Writes the header and leaves the pages as the caller asked: they are
// written read-write and only then made read-only.
static bool initialiseArea(char* base, int size, int handle, bool writable) {
    const size_t total = (size_t)size + sizeof(ShmHeader);
    memset(base, 0, total);
    const ShmHeader header = {kShmMagic, handle, size};
    memcpy(base, &header, sizeof header);
    return writable || Plat_pagesProtect(base, total, false);
}

static void* attachPrivate(int size, bool writable) {
    const size_t total = (size_t)size + sizeof(ShmHeader);
    char* base = (char*)Plat_pagesAlloc(total);
    if (!base) return nullptr;
    const ShmMapping row = {-1, base + sizeof(ShmHeader), total, 0, 1, writable ? 1 : 0};
    if (!initialiseArea(base, size, 0, writable) || !recordOrUndo(row)) {
        Plat_pagesFree(base, total);
        return nullptr;
    }
    return row.address;
}

// Opens the segment of `name` when a live process holds it. A segment nobody
// holds is removed here and reported absent.
static int openLive(const char* name, bool writable, long long* bytes) {
    const int fd = Plat_shmOpen(name, writable, bytes);
    if (fd < 0) return -1;
    if (Plat_shmHasHolder(fd)) return fd;
    Plat_shmClose(fd);
    Plat_shmRemove(name);
    return -1;
}

// A segment whose header is not ours, or whose user area is smaller than
// the caller's, belongs to something else: mapping it would let the caller
// read past its end.
static bool headerFits(const char* base, long long bytes, int size) {
    ShmHeader header;
    memcpy(&header, base, sizeof header);
    return header.magic == kShmMagic && header.size >= size &&
           (long long)header.size + (long long)sizeof(ShmHeader) <= bytes;
}

// Maps a live segment at its own size. Takes over `fd`.
static void* mapExisting(int fd, long long bytes, int size, int key, bool writable) {
    if (bytes < (long long)sizeof(ShmHeader) || (unsigned long long)bytes > SIZE_MAX) {
        Plat_shmClose(fd);
        return nullptr;
    }
    const size_t total = (size_t)bytes;
    char* base = (char*)Plat_shmMap(fd, total, writable);
    if (!base) {
        Plat_shmClose(fd);
        return nullptr;
    }
    const ShmMapping row = {fd, base + sizeof(ShmHeader), total, key, 0, writable ? 1 : 0};
    if (!headerFits(base, bytes, size) || !Plat_shmHold(fd) || !recordOrUndo(row)) {
        Plat_pagesFree(base, total);
        Plat_shmClose(fd);
        return nullptr;
    }
    return row.address;
}

static void* createNew(const char* name, int size, int key, bool writable) {
    const size_t total = (size_t)size + sizeof(ShmHeader);
    const int fd = Plat_shmCreate(name, total);
    if (fd < 0) return nullptr;
    char* base = (char*)Plat_shmMap(fd, total, true);
    if (base) {
        const ShmMapping row = {fd, base + sizeof(ShmHeader), total, key, 1, writable ? 1 : 0};
        if (initialiseArea(base, size, fd, writable) && Plat_shmHold(fd) && recordOrUndo(row))
            return row.address;
        Plat_pagesFree(base, total);
    }
    Plat_shmRemove(name);
    Plat_shmClose(fd);
    return nullptr;
}

static void* attachShared(int size, int flags, int key, bool writable) {
    char name[32];
    Shm_segmentName(key, name, sizeof name);
    const int guard = Shm_lockKey(key, kGuardPurpose, kShmGuardWaitMs);
    if (guard < 0) {
        reportBusyLock(key, kGuardPurpose, kShmGuardWaitMs);
        return nullptr;
    }
    void* user = nullptr;
    long long bytes = 0;
    const int fd = openLive(name, writable, &bytes);
    if (fd >= 0) {
        if (flags & ShmCreate) Plat_shmClose(fd);
        else user = mapExisting(fd, bytes, size, key, writable);
    } else if (flags & ShmCreate) {
        user = createNew(name, size, key, writable);
    }
    Shm_unlockKey(key, kGuardPurpose, guard);
    // A key without a segment keeps no lock file of ours: a client polling
    // for a segment that never comes, and then killed, would leave one.
    if (fd < 0 && !user) closeLockRow(key, kGuardPurpose);
    return user;
}

void* Shm_attach(int size, int flags, int key) {
    bool writable;
    if (flags & ShmReadOnly) writable = false;
    else if (flags & ShmReadWrite) writable = true;
    else return nullptr;
    if (size < 0 || size > INT_MAX - (int)sizeof(ShmHeader)) return nullptr;
    if (key == 0) return attachPrivate(size, writable);
    return attachShared(size, flags, key, writable);
}

// Under the guard, attach and create see each other, so when the create
// fails because another program made the segment first, the second attach
// finds it.
void* Shm_attachOrCreate(int size, int key) {
    void* p = Shm_attach(size, ShmReadWrite, key);
    if (!p) p = Shm_attach(size, ShmCreate | ShmReadWrite, key);
    if (!p) p = Shm_attach(size, ShmReadWrite, key);
    return p;
}

// ---- Detaching

int Shm_detach(void* address) {
    ShmMapping* found = Shm_findMapping(address);
    if (!found) return -1;
    const ShmMapping row = *found;
    char* base = (char*)address - sizeof(ShmHeader);
    if (row.key != 0 && row.createdHere && row.writable)
        memset(address, 0, row.bytes - sizeof(ShmHeader));
    if (!Plat_pagesFree(base, row.bytes)) return -1;
    if (row.key != 0) releaseHold(row);
    Shm_forgetMapping(address);
    return 0;
}
