// shm.h -- shared segments named by a numeric key, and private areas.
//
// A segment is the POSIX shared memory object "/" + the key in signed
// decimal. Whoever comes first creates it zeroed; it lives while any process
// holds it and is treated as absent once every holder has ended, so a killed
// program leaves nothing a later start inherits. Key 0 gives private memory
// of the same shape. Every area starts with a 12-byte ShmHeader; callers get
// the address after it. Each process keeps a table of what it has attached.
#pragma once
#include <cstddef>
#include <cstdint>

struct ShmHeader {
    int32_t magic;           // kShmMagic, written by the creator
    int32_t mappingHandle;   // the creator's descriptor of the segment; 0 for a private area
    int32_t size;            // bytes of the user area, the header not counted
};
static_assert(sizeof(ShmHeader) == 12, "the header is 12 bytes on every side of a segment");

constexpr int32_t kShmMagic = 652344;
constexpr int kShmMaxMappings = 10;
constexpr int kShmMaxLocks = 16;       // lock files kept open; a few per key in use
// Longest wait for a segment's guard lock: another program holds it only
// for the few system calls of an attach, so a longer hold is a program
// that stopped while holding it.
constexpr int kShmGuardWaitMs = 300;

// Flags of Shm_attach. ShmReadOnly wins when both 2 and 4 are given.
enum ShmFlags {
    ShmCreate    = 1,   // make a new segment; refuse one that exists
    ShmReadOnly  = 2,   // read-only view
    ShmReadWrite = 4,   // read-write view
};

// One row of the process's mapping table.
struct ShmMapping {
    int    handle;        // descriptor that holds the segment; -1 for a private area
    void*  address;       // user address handed out; null marks a free row
    size_t bytes;         // length of the whole view, header included
    int    key;           // segment key; 0 for a private area
    int    createdHere;   // 1 when this process created the segment
    int    writable;      // 1 when the view is read-write
};

// Attaches (flags 4 or 2), creates (flags 5 or 3) or, for key 0, makes a
// private area. Null when the protection flags are missing, the size is
// negative, the segment is absent (attach) or present (create), its header
// is not ours or its user area is smaller than `size`, or the table is full.
// A new segment or area is zeroed and gets its header; an attached one is
// mapped at its own size and left as it is.
void* Shm_attach(int size, int flags, int key);
// What every program does at start: attach read-write, else create, else
// attach once more (another program may have created it in between).
void* Shm_attachOrCreate(int size, int key);
// Unmaps an area of this table; 0 done, -1 not in the table or failed. A
// segment this process created has its user area zeroed first (when the view
// is writable); the segment is removed when no holder is left.
int   Shm_detach(void* address);

// Enters a row: the lowest free row, else a new one at the end. Returns the
// row, or null when all kShmMaxMappings rows are in use.
ShmMapping* Shm_recordMapping(const ShmMapping& row);
// The first row holding `address`, or null.
ShmMapping* Shm_findMapping(const void* address);
// Frees every row of `address`; a free last row is dropped from the count.
void        Shm_forgetMapping(const void* address);

// The segment name of a key ("/" and the signed decimal), into out.
void Shm_segmentName(int key, char* out, size_t outSize);
// A key from a hexadecimal environment variable: optional "0x" or "0X", then
// hexadecimal digits read as an unsigned 32-bit value taken as int32. Unset
// gives defaultKey; no digit gives 0. A value that is set but not entirely
// hexadecimal (or too long for 32 bits) prints one warning line on stderr
// and gives its leading digits (0 when none or too long).
int  Shm_keyFromEnv(const char* var, int defaultKey);

// A lock between processes, one per key and purpose (e.g. "guard", "post").
// Its lock file is opened once per process and kept until the process ends,
// when it is removed unless another program still holds it. Tries for at
// most waitMs (0: once; < 0: without limit). Returns a handle >= 0, or -1
// when the lock is held elsewhere past the wait (or this process holds it
// already) or its file cannot be made.
int  Shm_lockKey(int key, const char* purpose, int waitMs);
void Shm_unlockKey(int key, const char* purpose, int handle);
