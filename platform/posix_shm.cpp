// posix_shm.cpp -- shm_open, mmap and flock behind plat_shm.h.
//
// Holders of an object keep a shared flock on their own descriptor of it;
// the kernel drops that lock when the open is released: its last descriptor
// closed and its last view unmapped (a view keeps the open alive), also when
// the process is killed. flock locks belong to the open file
// description, not to the process, so two opens in one process exclude each
// other as two processes do.

#include "plat_shm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// flock with EINTR retried.
static int flockRetry(int fd, int op) {
    int rc;
    do {
        rc = flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// ---- Named locks

int Plat_lockOpen(const char* name) { return shm_open(name, O_RDWR | O_CREAT, 0600); }

// A file whose last name is gone has no links: a closer removed it while
// nobody held it, and later takers use a new file under the name.
static bool stillNamed(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_nlink > 0;
}

static void napOneMs() {
    timespec ts{0, 1000000L};
    nanosleep(&ts, nullptr);
}

int Plat_lockTake(int handle, int waitMs) {
    if (handle < 0) return -1;
    if (waitMs < 0) {
        if (flockRetry(handle, LOCK_EX) != 0) return -1;
    } else {
        for (int tries = 0;; tries++) {
            if (flockRetry(handle, LOCK_EX | LOCK_NB) == 0) break;
            if (errno != EWOULDBLOCK) return -1;
            if (tries >= waitMs) return 0;
            napOneMs();
        }
    }
    if (stillNamed(handle)) return 1;
    flockRetry(handle, LOCK_UN);
    return -1;
}

void Plat_lockRelease(int handle) {
    if (handle >= 0) flockRetry(handle, LOCK_UN);
}

long Plat_processId() { return (long)getpid(); }

void Plat_lockClose(const char* name, int handle) {
    if (handle < 0) return;
    if (flockRetry(handle, LOCK_EX | LOCK_NB) == 0 && stillNamed(handle)) shm_unlink(name);
    close(handle);
}

// Shared memory objects are the files of /dev/shm on Linux.
void Plat_lockRemoveUnheld(const char* prefix) {
    if (!prefix || prefix[0] != '/') return;
    DIR* d = opendir("/dev/shm");
    if (!d) return;
    const size_t n = strlen(prefix + 1);
    while (dirent* e = readdir(d)) {
        if (strncmp(e->d_name, prefix + 1, n) != 0) continue;
        char name[300];
        snprintf(name, sizeof name, "/%s", e->d_name);
        const int fd = shm_open(name, O_RDWR, 0);
        if (fd >= 0) Plat_lockClose(name, fd);
    }
    closedir(d);
}

// ---- Shared objects

int Plat_shmOpen(const char* name, bool writable, long long* bytes) {
    const int fd = shm_open(name, writable ? O_RDWR : O_RDONLY, 0);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    *bytes = (long long)st.st_size;
    return fd;
}

int Plat_shmCreate(const char* name, size_t bytes) {
    const int fd = shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return -1;
    // The umask may have taken bits off; the mode is exactly owner read-write.
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, (off_t)bytes) != 0) {
        shm_unlink(name);
        close(fd);
        return -1;
    }
    return fd;
}

void Plat_shmRemove(const char* name) { shm_unlink(name); }

void Plat_shmClose(int handle) {
    if (handle >= 0) close(handle);
}

// A test that fails for another reason than a conflicting lock counts as
// held: a segment is never removed on a doubt.
bool Plat_shmHasHolder(int handle) {
    if (flockRetry(handle, LOCK_EX | LOCK_NB) != 0) return true;
    flockRetry(handle, LOCK_UN);
    return false;
}

bool Plat_shmHold(int handle) { return flockRetry(handle, LOCK_SH) == 0; }

void* Plat_shmMap(int handle, size_t bytes, bool writable) {
    const int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* p = mmap(nullptr, bytes, prot, MAP_SHARED, handle, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// ---- Pages

void* Plat_pagesAlloc(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool Plat_pagesProtect(void* base, size_t bytes, bool writable) {
    return mprotect(base, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ) == 0;
}

bool Plat_pagesFree(void* base, size_t bytes) { return munmap(base, bytes) == 0; }

bool Plat_pagesReplaceWithPrivate(void* base, size_t bytes) {
    void* p = mmap(base, bytes, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == base;
}
