// shm_test.cpp -- shared segments across real processes: create and attach,
// holders and killed holders, concurrent starts, read-only views, private
// areas, the mapping table and foreign segments. Each test uses keys of its
// own; children report through their exit status.
#include "shm.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The segment name already starts with a slash, so it joins straight onto /dev/shm: key 0x2000
// gives /dev/shm/8192, and the suffix ".guard" gives that key's lock file beside it.
std::string shmPath(int key, const char* suffix = "") {
    char name[32];
    Shm_segmentName(key, name, sizeof name);
    return std::string("/dev/shm") + name + suffix;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The header lies directly in front of the user address, so this steps back by its size. It works
// only on an address from Shm_attach that is still mapped; after a detach the read would touch
// unmapped memory.
const ShmHeader& headerOf(const void* user) {
    return *reinterpret_cast<const ShmHeader*>(static_cast<const char*>(user) - sizeof(ShmHeader));
}

bool allZero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i] != 0) return false;
    return true;
}

// A one-way pipe between processes; reads give up after two seconds so a
// broken test fails instead of hanging.
struct Pipe {
    // -1 marks an end that was never opened, so the destructor skips both if pipe() failed.
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        if (fd[0] >= 0) close(fd[0]);
        if (fd[1] >= 0) close(fd[1]);
    }
    // One byte wakes one receiver, so send(8) releases eight waiting processes. A failed write is
    // not reported here; it shows as a timeout in receive.
    void send(int n = 1) {
        for (int i = 0; i < n; i++) {
            char c = 1;
            if (write(fd[1], &c, 1) != 1) return;
        }
    }
    bool receive(int n = 1) {
        for (int i = 0; i < n; i++) {
            // After a fork both processes hold both ends, so a dead writer causes no end of file;
            // the poll timeout is what ends the wait. The two seconds count anew for each byte, so
            // receive(8) may take much longer than two seconds.
            pollfd p = {fd[0], POLLIN, 0};
            char c;
            if (poll(&p, 1, 2000) != 1 || read(fd[0], &c, 1) != 1) return false;
        }
        return true;
    }
};

// Runs fn in a child process; the child ends with fn's result.
pid_t spawn(const std::function<int()>& fn) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and static destructors the child inherited, so a child that
    // returns from fn releases nothing by itself. Tests that need the handlers to run call exit
    // inside fn.
    if (pid == 0) _exit(fn());
    return pid;
}

// Exit status of a child, or 1000 + signal when it was killed.
int waitChild(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // The offset keeps signals clear of exit statuses, which end at 255: a child ended by SIGKILL
    // (9) gives 1009.
    if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int runChild(const std::function<int()>& fn) { return waitChild(spawn(fn)); }

// Differs from the small codes the children return for failed steps, so a fault can't be mistaken
// for one of them.
constexpr int kFaulted = 42;
// Must not return: the faulting write would run again and fault again. _exit may be called from a
// signal handler, exit may not.
void exitOnFault(int) { _exit(kFaulted); }

// Writes one byte through p in this (child) process: kFaulted when the page
// is read-only, 0 when the write went through.
int tryWrite(void* p) {
    // The handlers stay installed after the call, which is why this belongs in a child and not in
    // the test process.
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = exitOnFault;
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
    *static_cast<volatile char*>(p) = 1;
    return 0;
}

}  // namespace

TEST(Shm, SegmentNamesAreTheSignedDecimalKey) {
    struct Case { const char* name; int key; const char* expected; };
    // The name prints the key as a signed int: 0x2000 is 8192, and 0x80000001 wraps to -2147483647
    // and keeps its minus sign.
    const Case cases[] = {
        {"ring default key", 0x2497F4F7, "/613938423"},
        {"bank default key", 0x1000A0A0, "/268476576"},
        {"small key", 0x2000, "/8192"},
        {"negative key", (int)0x80000001u, "/-2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char name[32];
        Shm_segmentName(c.key, name, sizeof name);
        EXPECT_STREQ(name, c.expected);
    }
}

TEST(Shm, AttachWithoutSegmentFailsAndLeavesNothing) {
    const int key = TestEnv_uniqueKey();
    EXPECT_EQ(Shm_attach(64, ShmReadWrite, key), nullptr);
    EXPECT_EQ(Shm_attach(64, ShmReadOnly, key), nullptr);
    EXPECT_FALSE(pathExists(shmPath(key)));
    // The guard's lock file is kept open while a program runs and goes with
    // the last program that used it.
    const int other = TestEnv_uniqueKey();
    // exit, not a plain return into spawn's _exit, so that the child's exit handlers run and can
    // remove the guard. The return behind it is never reached and only gives the lambda its type.
    EXPECT_EQ(runChild([other] { exit(Shm_attach(64, ShmReadWrite, other) ? 1 : 0); return 0; }), 0);
    EXPECT_FALSE(pathExists(shmPath(other)));
    EXPECT_FALSE(pathExists(shmPath(other, ".guard")));
}

// Children that end by _exit or a signal never close their lock files;
// when the segment's last holder lets go, they go with the segment.
TEST(Shm, LockFilesOfEndedProgramsGoWithTheLastHolder) {
    const int key = TestEnv_uniqueKey();
    void* p = Shm_attach(64, ShmCreate | ShmReadWrite, key);
    ASSERT_NE(p, nullptr);
    // Three ways to leave a lock file behind: "post" is unlocked before the child ends, "other" is
    // still locked at _exit, and "killed" belongs to a process that gets no chance to clean up.
    EXPECT_EQ(runChild([key] {
        const int h = Shm_lockKey(key, "post", 1000);
        if (h < 0) return 1;
        Shm_unlockKey(key, "post", h);
        return Shm_lockKey(key, "other", 1000) >= 0 ? 0 : 2;
    }), 0);
    const pid_t killed = spawn([key] {
        if (Shm_lockKey(key, "killed", 1000) < 0) return 1;
        for (;;) pause();
    });
    // Waits about two seconds at most for the child's lock file. A kill before the file exists
    // would leave nothing for the checks below to find.
    for (int i = 0; i < 2000 && !pathExists(shmPath(key, ".killed")); i++) usleep(1000);
    kill(killed, SIGKILL);
    EXPECT_EQ(waitChild(killed), 1000 + SIGKILL);
    for (const char* suffix : {".post", ".other", ".killed"}) {
        SCOPED_TRACE(suffix);
        EXPECT_TRUE(pathExists(shmPath(key, suffix))) << "left while the segment lives";
    }
    EXPECT_EQ(Shm_detach(p), 0);
    EXPECT_FALSE(pathExists(shmPath(key)));
    for (const char* suffix : {".post", ".other", ".killed", ".guard"}) {
        SCOPED_TRACE(suffix);
        EXPECT_FALSE(pathExists(shmPath(key, suffix)));
    }
    // A client that looked for a segment that is not there, and then ended
    // by _exit, leaves no guard behind.
    const int absent = TestEnv_uniqueKey();
    EXPECT_EQ(runChild([absent] { return Shm_attach(64, ShmReadWrite, absent) ? 1 : 0; }), 0);
    EXPECT_FALSE(pathExists(shmPath(absent, ".guard")));
}

TEST(Shm, CreateZeroesAndWritesTheHeader) {
    const int key = TestEnv_uniqueKey();
    void* p = Shm_attach(7544, ShmCreate | ShmReadWrite, key);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(headerOf(p).magic, kShmMagic);
    EXPECT_EQ(headerOf(p).size, 7544);
    EXPECT_TRUE(allZero(p, 7544));
    struct stat st;
    ASSERT_EQ(stat(shmPath(key).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file holds the 12-byte header plus the user area, while the size field in the header
    // counts the user bytes alone.
    EXPECT_EQ(st.st_size, 7544 + 12);
    EXPECT_EQ(Shm_detach(p), 0);
}

TEST(Shm, SecondCreateFailsAndAttachSharesThePages) {
    const int key = TestEnv_uniqueKey();
    char* p = static_cast<char*>(Shm_attach(256, ShmCreate | ShmReadWrite, key));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Shm_attach(256, ShmCreate | ShmReadWrite, key), nullptr) << "same process";
    strcpy(p, "from parent");
    const int rc = runChild([key] {
        if (Shm_attach(256, ShmCreate | ShmReadWrite, key)) return 1;
        char* q = static_cast<char*>(Shm_attach(256, ShmReadWrite, key));
        if (!q) return 2;
        if (strcmp(q, "from parent") != 0) return 3;
        // Offset 100 lies well past the parent's text, which takes 12 bytes with its terminator,
        // so both strings can be checked independently.
        strcpy(q + 100, "from child");
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_STREQ(p + 100, "from child");
    EXPECT_EQ(Shm_detach(p), 0);
}

TEST(Shm, KilledHolderLeavesNothingForTheNextStart) {
    const int key = TestEnv_uniqueKey();
    Pipe ready;
    const pid_t holder = spawn([&] {
        char* p = static_cast<char*>(Shm_attach(128, ShmCreate | ShmReadWrite, key));
        if (!p) return 1;
        memset(p, 0x77, 128);
        // Sent only after the fill, so the kill hits a process that holds a segment full of 0x77.
        // Zeroes found later must then come from a new segment.
        ready.send();
        pause();
        return 0;
    });
    ASSERT_TRUE(ready.receive());
    kill(holder, SIGKILL);
    EXPECT_EQ(waitChild(holder), 1000 + SIGKILL);

    // SIGKILL lets no handler run, so the file outlives its holder. This attach finds that nobody
    // holds it, returns null and takes the file away, which is why the path is checked afterwards.
    EXPECT_EQ(Shm_attach(128, ShmReadWrite, key), nullptr) << "a segment nobody holds is absent";
    EXPECT_FALSE(pathExists(shmPath(key)));
    void* fresh = Shm_attach(128, ShmCreate | ShmReadWrite, key);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(allZero(fresh, 128)) << "the killed holder's data must not come back";
    EXPECT_EQ(Shm_detach(fresh), 0);
}

TEST(Shm, SegmentLivesWhileAnyHolderLives) {
    const int key = TestEnv_uniqueKey();
    Pipe created, attached;
    const pid_t creator = spawn([&] {
        char* p = static_cast<char*>(Shm_attach(64, ShmCreate | ShmReadWrite, key));
        if (!p) return 1;
        strcpy(p, "kept");
        created.send();
        pause();
        return 0;
    });
    ASSERT_TRUE(created.receive());
    const pid_t user = spawn([&] {
        if (!Shm_attach(64, ShmReadWrite, key)) return 1;
        attached.send();
        pause();
        return 0;
    });
    ASSERT_TRUE(attached.receive());
    kill(creator, SIGKILL);
    // Waiting for the child makes sure its descriptors are closed before the next attach, so the
    // creator no longer counts as a holder.
    waitChild(creator);

    // Has to come before the second child is killed: from creator to user to this process, at
    // least one holder is alive at each moment, and the text survives.
    char* p = static_cast<char*>(Shm_attach(64, ShmReadWrite, key));
    ASSERT_NE(p, nullptr) << "the second holder still holds it";
    EXPECT_STREQ(p, "kept");
    kill(user, SIGKILL);
    waitChild(user);
    EXPECT_EQ(Shm_detach(p), 0);
    EXPECT_FALSE(pathExists(shmPath(key))) << "the last holder's detach removes it";
}

// Eight processes released at once all attach or create the same key; every
// one must end on the one segment. The race is rare per round, so several
// rounds run, each on a fresh key.
TEST(Shm, EightProcessesStartingTogetherShareOneSegment) {
    constexpr int kProcs = 8;
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; round++) {
        SCOPED_TRACE(round);
        const int key = TestEnv_uniqueKey();
        // go starts the children together, done counts those that have written, and release lets
        // them end.
        Pipe go, done, release;
        pid_t pids[kProcs];
        for (int i = 0; i < kProcs; i++) {
            pids[i] = spawn([&, i] {
                if (!go.receive()) return 1;
                int* words = static_cast<int*>(Shm_attachOrCreate(64, key));
                if (!words) return 2;
                // Each child writes only its own slot, so no lock is needed; eight ints fit well
                // within the 64 bytes. A child that landed on a separate segment would leave its
                // slot here without its pid.
                words[i] = (int)getpid();
                done.send();
                // Holds the segment until the parent has attached. If the children ended earlier,
                // the last one would leave it without a holder.
                return release.receive() ? 0 : 3;
            });
        }
        go.send(kProcs);
        const bool allDone = done.receive(kProcs);
        // Attach first, release second: from here on the parent's own hold keeps the words alive
        // after the children have ended.
        const int* words = static_cast<const int*>(Shm_attach(64, ShmReadWrite, key));
        release.send(kProcs);
        int failed = 0;
        // The children are released and collected before the first ASSERT, since an ASSERT leaves
        // the test at once and would leave processes behind.
        for (int i = 0; i < kProcs; i++) failed += waitChild(pids[i]) != 0;
        ASSERT_TRUE(allDone);
        ASSERT_EQ(failed, 0) << "every process connects";
        ASSERT_NE(words, nullptr);
        for (int i = 0; i < kProcs; i++)
            EXPECT_EQ(words[i], (int)pids[i]) << "every process wrote into this one segment";
        EXPECT_EQ(Shm_detach(const_cast<int*>(words)), 0);
    }
}

TEST(Shm, ReadOnlyViewsCannotBeWritten) {
    const int key = TestEnv_uniqueKey();
    char* rw = static_cast<char*>(Shm_attach(64, ShmCreate | ShmReadWrite, key));
    ASSERT_NE(rw, nullptr);
    strcpy(rw, "visible");
    struct Case { const char* name; int flags; bool privateArea; bool fresh; };
    const Case cases[] = {
        {"attach with 6 (read-only wins)", ShmReadOnly | ShmReadWrite, false, false},
        {"attach with 2", ShmReadOnly, false, false},
        {"create with 3", ShmCreate | ShmReadOnly, false, true},
        {"private with 2", ShmReadOnly, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Key 0 asks for a private area. A create needs a key of its own, because the segment
        // under the shared key is still held and a second create would be refused.
        const int useKey = c.privateArea ? 0 : (c.fresh ? TestEnv_uniqueKey() : key);
        const int rc = runChild([&] {
            char* p = static_cast<char*>(Shm_attach(64, c.flags, useKey));
            if (!p) return 1;
            if (headerOf(p).magic != kShmMagic || headerOf(p).size != 64) return 2;
            // A fresh area must read as zeroes, an attached one must show the parent's text;
            // either way the read-only view has to be readable before the write is tried.
            if (c.fresh ? !allZero(p, 64) : strcmp(p, "visible") != 0) return 3;
            return tryWrite(p);
        });
        EXPECT_EQ(rc, kFaulted) << "a write through a read-only view must fault";
        if (c.fresh && !c.privateArea) {
            EXPECT_EQ(Shm_attach(64, ShmReadWrite, useKey), nullptr) << "its creator has ended";
            EXPECT_FALSE(pathExists(shmPath(useKey)));
        }
    }
    // The counter-check: the same write through a read-write view goes through, so the faults
    // above come from the protection. It overwrites the first byte of "visible", so it must follow
    // the loop that compares that text.
    EXPECT_EQ(runChild([&] { return tryWrite(Shm_attach(64, ShmReadWrite, key)); }), 0);
    EXPECT_EQ(Shm_attach(64, ShmCreate, key), nullptr) << "no protection flag";
    EXPECT_EQ(Shm_detach(rw), 0);
}

TEST(Shm, PrivateAreasAreDistinctWithTheirOwnHeader) {
    char* a = static_cast<char*>(Shm_attach(100, ShmReadWrite, 0));
    // With key 0 the create flag makes no difference: both calls give a new area.
    char* b = static_cast<char*>(Shm_attach(100, ShmCreate | ShmReadWrite, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    for (const char* p : {a, b}) {
        EXPECT_EQ(headerOf(p).magic, kShmMagic);
        EXPECT_EQ(headerOf(p).mappingHandle, 0);
        EXPECT_EQ(headerOf(p).size, 100);
        EXPECT_TRUE(allZero(p, 100));
    }
    memset(a, 0x11, 100);
    EXPECT_TRUE(allZero(b, 100));
    EXPECT_EQ(Shm_findMapping(a)->key, 0);
    EXPECT_EQ(Shm_detach(a), 0);
    EXPECT_EQ(Shm_detach(a), -1) << "a detached area is no longer in the table";
    EXPECT_EQ(Shm_detach(b), 0);
    // An address that never came from Shm_attach is refused like one already detached.
    int local = 0;
    EXPECT_EQ(Shm_detach(&local), -1);
}

TEST(Shm, FreedRowIsReusedFirst) {
    void* p1 = Shm_attach(16, ShmReadWrite, 0);
    void* p2 = Shm_attach(16, ShmReadWrite, 0);
    void* p3 = Shm_attach(16, ShmReadWrite, 0);
    ASSERT_TRUE(p1 && p2 && p3);
    // Kept only to compare addresses after the detach; what the row holds by then is not read.
    ShmMapping* row2 = Shm_findMapping(p2);
    ASSERT_NE(row2, nullptr);
    ASSERT_EQ(Shm_detach(p2), 0);
    EXPECT_EQ(Shm_findMapping(p2), nullptr);
    void* p4 = Shm_attach(16, ShmReadWrite, 0);
    ASSERT_NE(p4, nullptr);
    EXPECT_EQ(Shm_findMapping(p4), row2) << "the fourth attach takes the second's row";
    for (void* p : {p1, p3, p4}) EXPECT_EQ(Shm_detach(p), 0);
}

TEST(Shm, ForeignHeaderOrSmallerSegmentIsRefused) {
    const int key = TestEnv_uniqueKey();
    char* p = static_cast<char*>(Shm_attach(100, ShmCreate | ShmReadWrite, key));
    ASSERT_NE(p, nullptr);
    struct Case { const char* name; int size; bool breakMagic; bool accepted; };
    const Case cases[] = {
        {"same size", 100, false, true},
        {"caller wants less", 64, false, true},
        {"caller wants more", 200, false, false},
        {"magic not ours", 100, true, false},
    };
    // The parent edits the header through its own mapping. The pages are shared, so the child's
    // attach sees the changed magic.
    ShmHeader& header = *reinterpret_cast<ShmHeader*>(p - sizeof(ShmHeader));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        header.magic = c.breakMagic ? 12345 : kShmMagic;
        // Attaching in a child keeps this process's table unchanged. A caller may ask for less
        // than the segment holds (64 of 100) but not for more (200 of 100).
        const int rc = runChild([&] { return Shm_attach(c.size, ShmReadWrite, key) ? 0 : 1; });
        EXPECT_EQ(rc, c.accepted ? 0 : 1);
    }
    // The last case leaves 12345 in place; the real magic goes back before the detach.
    header.magic = kShmMagic;
    EXPECT_EQ(Shm_detach(p), 0);
}

TEST(Shm, FullTableUndoesTheMapping) {
    void* rows[kShmMaxMappings];
    int n = 0;
    while (n < kShmMaxMappings && (rows[n] = Shm_attach(16, ShmReadWrite, 0))) n++;
    // Holds only if the table was empty at the start, so tests that ran earlier in this process
    // must have detached what they attached.
    ASSERT_EQ(n, kShmMaxMappings);
    const int key = TestEnv_uniqueKey();
    EXPECT_EQ(Shm_attach(16, ShmReadWrite, 0), nullptr);
    EXPECT_EQ(Shm_attach(16, ShmCreate | ShmReadWrite, key), nullptr);
    EXPECT_FALSE(pathExists(shmPath(key))) << "a refused create leaves no segment";
    // Freeing one row lets the same create succeed, which shows that the full table, not the key,
    // caused the refusal.
    ASSERT_EQ(Shm_detach(rows[n - 1]), 0);
    void* shared = Shm_attach(16, ShmCreate | ShmReadWrite, key);
    EXPECT_NE(shared, nullptr);
    EXPECT_EQ(Shm_detach(shared), 0);
    // Stops at n - 1 because the last row was detached above.
    for (int i = 0; i < n - 1; i++) EXPECT_EQ(Shm_detach(rows[i]), 0);
}

TEST(Shm, CreatorDetachZeroesButOtherHoldersKeepTheSegment) {
    const int key = TestEnv_uniqueKey();
    char* p = static_cast<char*>(Shm_attach(32, ShmCreate | ShmReadWrite, key));
    ASSERT_NE(p, nullptr);
    strcpy(p, "data");
    Pipe attached, detached;
    const pid_t user = spawn([&] {
        char* q = static_cast<char*>(Shm_attach(32, ShmReadWrite, key));
        if (!q) return 1;
        attached.send();
        // Waits for the parent's detach, otherwise the child could still read "data". Its own
        // mapping stays valid, and it must now see zeroes.
        if (!detached.receive()) return 2;
        return allZero(q, 32) ? 0 : 3;
    });
    ASSERT_TRUE(attached.receive());
    EXPECT_EQ(Shm_detach(p), 0);
    EXPECT_TRUE(pathExists(shmPath(key))) << "the other holder keeps it";
    detached.send();
    EXPECT_EQ(waitChild(user), 0);
    // The child ended by _exit and was the last holder, so this attach finds nobody and the file
    // goes.
    EXPECT_EQ(Shm_attach(32, ShmReadWrite, key), nullptr);
    EXPECT_FALSE(pathExists(shmPath(key)));
}

// ---- Detaching after the exit release
//
// A program's handler registered before its first attach runs after the
// layer's own release at exit. A detach from there must find nothing left
// to release: the descriptor the segment had may by then stand for
// something else. The check needs a process whose handlers are in that
// order, so the test below runs this one in a fresh copy of the program.

static int   s_lateHandle = -1;        // the segment's descriptor while it was held
// Kept at file scope because an atexit handler takes no arguments.
static void* s_lateUser   = nullptr;   // the segment's user address

static void detachAfterTheExitRelease() {
    const int other = open("/dev/null", O_RDONLY);
    // Puts /dev/null on the number the segment's descriptor had, standing in for something the
    // program opened later. If open already returned that number, dup2 just gives it back.
    if (other < 0 || dup2(other, s_lateHandle) != s_lateHandle) _exit(2);
    Shm_detach(s_lateUser);
    // F_GETFD gives -1 once the descriptor is closed, so 3 means the detach closed it and 0 that
    // it is still open. This status replaces the one given to exit.
    _exit(fcntl(s_lateHandle, F_GETFD) == -1 ? 3 : 0);
}

TEST(ShmExitChild, DISABLED_DetachAfterTheExitRelease) {
    const char* key = getenv("TERUX_TEST_SHM_KEY");
    ASSERT_NE(key, nullptr);
    // Exit handlers run in reverse order of registration. Registered ahead of the first attach,
    // this one runs after the layer's own; an earlier attach in the same process would turn that
    // order round.
    atexit(detachAfterTheExitRelease);
    s_lateUser = Shm_attach(64, ShmCreate | ShmReadWrite, atoi(key));
    ASSERT_NE(s_lateUser, nullptr);
    // Noted while the mapping is in the table, since the handler runs after the release and could
    // not look it up.
    s_lateHandle = Shm_findMapping(s_lateUser)->handle;
    exit(0);
}

TEST(Shm, DetachAfterTheExitReleaseClosesNothing) {
    const int key = TestEnv_uniqueKey();
    const pid_t pid = fork();
    if (pid == 0) {
        // The key travels in the environment because execl replaces the child's memory. It is
        // written in decimal, and atoi reads it back, sign included.
        setenv("TERUX_TEST_SHM_KEY", std::to_string(key).c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        // Sends the inner run's test report to /dev/null so it does not mix with this program's
        // output.
        if (quiet >= 0) dup2(quiet, 1);
        execl("/proc/self/exe", "shm_test", "--gtest_filter=ShmExitChild.DISABLED_DetachAfterTheExitRelease",
              "--gtest_also_run_disabled_tests", (char*)nullptr);
        // Reached only if execl fails; 127 differs from the handler's 0, 2 and 3.
        _exit(127);
    }
    EXPECT_EQ(waitChild(pid), 0) << "3: the late detach closed a descriptor it no longer owned";
    EXPECT_FALSE(pathExists(shmPath(key))) << "the exit released the only hold";
}
