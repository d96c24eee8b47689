// exposure_test.cpp -- what the system shows to the rest of the machine:
// the engine's datagram socket is bound to 127.0.0.1 only, its segments
// and lock files are readable by their owner only, no launch goes through
// a shell, and no command makes the engine write outside Data/RawData or
// its log, whatever names and paths it is given.
#include "commands.h"
#include "commands_list.h"
#include "engine_process.h"
#include "log.h"
#include "plat_launch.h"
#include "rcontrol.h"
#include "shm.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The inodes of the sockets a process holds, from its descriptor links.
std::set<std::string> socketInodes(pid_t pid) {
    std::set<std::string> out;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fdDir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char target[256];
        const ssize_t n = readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = 0;
        if (strncmp(target, "socket:[", 8) == 0) out.insert(std::string(target + 8, strlen(target) - 9));
    }
    closedir(d);
    return out;
}

// "local_address" of each socket of a /proc/net table whose inode is in `inodes`.
std::vector<std::string> boundAddresses(const char* table, const std::set<std::string>& inodes) {
    std::vector<std::string> out;
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);   // the column titles
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
        words >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
        if (inodes.count(inode)) out.push_back(local);
    }
    return out;
}

int modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

// Every file under `dir` (relative names), links and folders not counted.
void listFiles(const std::string& dir, const std::string& prefix, std::vector<std::string>* out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) listFiles(path, prefix + name + "/", out);
        else out->push_back(prefix + name);
    }
    closedir(d);
}

void writeText(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

}  // namespace

// ---- The socket and the segments of a running engine

TEST(Exposure, TheEnginesSocketsAreBoundToLoopbackOnlyAndItsSegmentsAreOwnerOnly) {
    EngineProcess engine;
    engine.size = 200;
    ASSERT_TRUE(engine.start());
    const std::set<std::string> inodes = socketInodes(engine.pid);
    char expected[32];
    snprintf(expected, sizeof expected, "0100007F:%04X", engine.port);
    const std::vector<std::string> v4 = boundAddresses("/proc/net/udp", inodes);
    ASSERT_EQ(v4.size(), 1u) << "one datagram socket";
    EXPECT_EQ(v4[0], expected);
    EXPECT_TRUE(boundAddresses("/proc/net/udp6", inodes).empty());
    EXPECT_TRUE(boundAddresses("/proc/net/tcp", inodes).empty());
    EXPECT_TRUE(boundAddresses("/proc/net/tcp6", inodes).empty());

    // The bank is laid out during the first frames.
    for (int key : {engine.ringKey, engine.bankKey}) {
        SCOPED_TRACE(key);
        std::string path = "/dev/shm/" + std::to_string(key);
        auto exists = [](void* p) { return access(static_cast<std::string*>(p)->c_str(), F_OK) == 0; };
        ASSERT_TRUE(TestEnv_waitFor(exists, &path, 15000));
        EXPECT_EQ(modeOf(path), 0600);
    }
    // The engine's own lock files (one engine per ring, the guards).
    int locks = 0;
    DIR* d = opendir("/dev/shm");
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        for (int key : {engine.ringKey, engine.bankKey}) {
            if (n.rfind(std::to_string(key) + ".", 0) != 0) continue;
            EXPECT_EQ(modeOf("/dev/shm/" + n), 0600) << n;
            locks++;
        }
    }
    closedir(d);
    EXPECT_GT(locks, 0);
    EXPECT_EQ(engine.stop(), 0);
}

// Lock files are examined while held here, also under a umask that would
// let anyone in.
TEST(Exposure, LockFilesAreOwnerOnlyWhateverTheUmask) {
    const int key = TestEnv_uniqueKey();
    const mode_t old = umask(0);
    for (const char* purpose : {"post", "guard"}) {
        SCOPED_TRACE(purpose);
        const int handle = Shm_lockKey(key, purpose, 1000);
        ASSERT_GE(handle, 0);
        EXPECT_EQ(modeOf("/dev/shm/" + std::to_string(key) + "." + purpose), 0600);
        Shm_unlockKey(key, purpose, handle);
    }
    void* segment = Shm_attach(64, ShmCreate | ShmReadWrite, key);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(modeOf("/dev/shm/" + std::to_string(key)), 0600);
    Shm_detach(segment);
    umask(old);
}

// ---- Launches

// Shell syntax in a program path or an argument is text, never a command:
// the launcher hands the words to the program as they are.
TEST(Exposure, LaunchesTakeWordsAsTheyAreWithoutAShell) {
    Plat_useRealLauncher();
    const std::string dir = TestEnv_scratchDir();
    const std::string mark = dir + "/ran";
    struct Case { const char* name; std::vector<std::string> argv; bool starts; };
    const Case cases[] = {
        {"a command after a semicolon in the program", {"/bin/true; touch " + mark}, false},
        {"a substitution in the program", {"$(touch " + mark + ")"}, false},
        {"a substitution in an argument", {"/bin/echo", "$(touch " + mark + ")"}, true},
        {"a pipe and a semicolon in arguments", {"/bin/echo", "x", ";", "touch", mark, "|", "sh"}, true},
        {"back quotes in an argument", {"/bin/echo", "`touch " + mark + "`"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int pid = Plat_spawn(c.argv);
        EXPECT_EQ(pid > 0, c.starts);
        if (pid > 0) {
            EXPECT_EQ(TestEnv_waitExit(pid, 10000), 0);
        }
        EXPECT_NE(access(mark.c_str(), F_OK), 0) << "a shell ran the text";
    }
}

// The programs themselves import no function that runs a shell.
TEST(Exposure, NoProgramImportsAShellRunner) {
    const std::string dir = TestEnv_scratchDir();
    for (const char* program : {"terux", "terux_gui", "shm_random_feed", "shm_table_feed",
                                "shm_terrain_feed", "udp_command_feed", "udp_echo_feed", "udp_list_feed"}) {
        SCOPED_TRACE(program);
        const std::string path = TestEnv_program(program);
        if (access(path.c_str(), X_OK) != 0) continue;   // not built in this tree
        const std::string out = dir + "/" + program + ".txt";
        const pid_t pid = TestEnv_spawn("/usr/bin/nm", {}, {"-D", "--undefined-only", path}, out);
        ASSERT_EQ(TestEnv_waitExit(pid, 30000), 0);
        std::istringstream lines(TestEnv_readFile(out));
        std::string line;
        int symbols = 0;
        while (std::getline(lines, line)) {
            const std::string sym = line.substr(line.find_last_of(' ') + 1);
            const std::string bare = sym.substr(0, sym.find('@'));
            symbols++;
            for (const char* bad : {"system", "popen", "execl", "execlp", "execle", "wordexp"})
                EXPECT_NE(bare, bad) << program << " imports " << sym;
        }
        EXPECT_GT(symbols, 10) << "nm listed the imports";
    }
}

// ---- Writes by commands

// Every command runs with texts that name other places (climbing out of
// the data root, absolute paths, the working folder), and the files the
// engine writes from come with hostile names of their own. Afterwards the
// only new files are the log and files in Data/RawData.
TEST(Exposure, NoCommandWritesOutsideRawDataOrTheLog) {
    const std::string top = TestEnv_scratchDir();
    const std::string root = top + "/root";
    const std::string cwd = top + "/cwd";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(cwd.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/Data").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/Data/RawData").c_str(), 0700), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    setenv("TERUX_DIR", root.c_str(), 1);
    Log_close();
    ASSERT_TRUE(Log_open((root + "/fout.txt").c_str()));
    ASSERT_EQ(RControl_open(0, RControlEngine), 1);

    // A library whose name climbs out, and a map the extracts are cut from.
    writeText(top + "/evil.rglib", "../../../escape/evil\n0.0\t1\n0\t\n2\t1\t0\t100\n10\t20\t\n0.0\t-5.0\t-6.0\t\n");
    writeText(top + "/map", "a\nb\nc\n10\t20\n0.0\t0\t0\t0\t0\t1\t2\t3\t4\t1\t2\t3\t4\n");
    const std::vector<std::string> before = [&] { std::vector<std::string> v; listFiles(top, "", &v); return v; }();

    const std::string texts[] = {"../../escape", top + "/escape", "/tmp/../" + top.substr(1) + "/escape",
                                 "escape", "..\\..\\escape", top + "/evil.rglib", top + "/map",
                                 "Data/RawData/../../../escape"};
    // The commands that empty the layers run last, so that the saving
    // commands find a loaded map and library to write from.
    int count = 0;
    const CommandListEntry* list = CommandList_entries(&count);
    for (bool emptying : {false, true}) {
        for (int round = 0; round < 2; round++) {
            for (const std::string& text : texts) {
                for (int i = 0; i < count; i++) {
                    const std::string name = list[i].name;
                    const bool empties = name == "Runtime_reset" || name.find("_freeMem") != std::string::npos;
                    if (empties != emptying) continue;
                    RControl_post(list[i].name, round ? 3 : 0, 100, 0, -1000.0f, 1000.0f, 0.0f,
                                  text.c_str(), text.c_str(), text.c_str());
                    RControl_process();
                }
            }
        }
    }
    Log_close();
    RControl_close();
    ASSERT_EQ(chdir(here), 0);

    std::vector<std::string> after;
    listFiles(top, "", &after);
    const std::set<std::string> old(before.begin(), before.end());
    int rawData = 0;
    for (const std::string& f : after) {
        if (old.count(f)) continue;
        const bool allowed = f == "root/fout.txt" || f.rfind("root/Data/RawData/", 0) == 0;
        EXPECT_TRUE(allowed) << "written outside Data/RawData and the log: " << f;
        if (f.rfind("root/Data/RawData/", 0) == 0) rawData++;
    }
    EXPECT_GT(rawData, 0) << "the saving commands wrote nothing at all; the check proves little";
}
