// plat_shm.h -- named shared objects, private pages and named locks.
//
// POSIX shared memory objects (shm_open, mode 0600), mmap views and flock.
// Only the system calls live here; which object to open, when one counts as
// absent, the header and the mapping table are the segment layer's
// (engine/shm.cpp). Names are POSIX shm names: "/" and no other slash.
#pragma once
#include <cstddef>

// ---- Named locks
// An exclusive lock between processes, named like a shm object. The lock
// file is opened (made when missing) once and kept open; -1 when it cannot
// be made.
int  Plat_lockOpen(const char* name);
// Takes the lock, trying for at most waitMs (0: one try; < 0: no limit).
// 1 taken; 0 still held by another open when the time ran out; -1 the file
// was removed from its name meanwhile (open the name again) or the call
// failed. Never blocks longer than waitMs when waitMs >= 0.
int  Plat_lockTake(int handle, int waitMs);
void Plat_lockRelease(int handle);
// Closes the handle; when no other open holds the lock at this moment the
// name is removed first, so a lock file does not outlive its programs. A
// process that still has the removed file open finds out at its next take.
void Plat_lockClose(const char* name, int handle);
// Removes every lock file whose name starts with `prefix` (a shm name such
// as "/12.") that no open holds locked at this moment, as Plat_lockClose
// does: the lock files a program killed or ended by _exit left behind.
void Plat_lockRemoveUnheld(const char* prefix);
// The calling process's id. A lock file opened before a fork is shared with
// the child (one open, one lock), so each process opens its own.
long Plat_processId();

// ---- Shared objects
// Opens an existing object read-write or read-only; *bytes gets its length.
// -1 when there is none or it cannot be opened.
int  Plat_shmOpen(const char* name, bool writable, long long* bytes);
// Makes a new object of `bytes` zero bytes, mode 0600, opened read-write;
// -1 when the name exists already or the object cannot be made.
int  Plat_shmCreate(const char* name, size_t bytes);
void Plat_shmRemove(const char* name);
void Plat_shmClose(int handle);
// True when some other open of the object holds it (Plat_shmHold): a live
// process still uses it. An object nobody holds belonged to processes that
// have ended.
bool Plat_shmHasHolder(int handle);
// Marks this process as a holder for as long as `handle` stays open or a
// view made from it stays mapped. A process that ends, however it ends,
// drops the mark.
bool Plat_shmHold(int handle);
// Maps the first `bytes` of the object, shared; null on failure.
void* Plat_shmMap(int handle, size_t bytes, bool writable);

// ---- Pages (shared views and private areas)
// Zeroed private read-write pages; null on failure.
void* Plat_pagesAlloc(size_t bytes);
bool  Plat_pagesProtect(void* base, size_t bytes, bool writable);
bool  Plat_pagesFree(void* base, size_t bytes);
// Puts zeroed private pages in place of a shared view: the address stays
// valid for late readers while the view no longer keeps the object held.
bool  Plat_pagesReplaceWithPrivate(void* base, size_t bytes);
