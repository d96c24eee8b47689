// killed_peers_test.cpp -- feeders, scenes and the panel killed with -9 at
// random moments next to a running engine, then started again: the engine
// runs on and obeys, the next start of a feeder is imported as usual, and
// once the engine and the test let go no segment or lock file of their keys
// is left in /dev/shm. scripts/killed_peers.sh does the long run of this.
#include "engine_process.h"
#include "records.h"
#include "shm.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRoundsPerPeer = 2;

struct Peer {
    const char* program;
    bool takesPort;   // the UDP feeders take the engine's port as their first argument
};

// Every program that talks to a running engine; those not built in this
// tree (scenes land later) are skipped.
const Peer kPeers[] = {
    {"shm_random_feed", false}, {"shm_table_feed", false}, {"shm_terrain_feed", false},
    {"udp_command_feed", true}, {"udp_echo_feed", true},   {"udp_list_feed", true},
    {"rawfeed", false},         {"harbor_coast", false},   {"harbor_transit", false},
    {"vostrel", false},         {"terux_gui", false},
};

void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

bool alive(pid_t pid) {
    int status;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Names in /dev/shm that belong to `key`: the segment and its lock files.
std::vector<std::string> leftovers(int key) {
    std::vector<std::string> out;
    const std::string name = std::to_string(key);
    DIR* d = opendir("/dev/shm");
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == name || n.rfind(name + ".", 0) == 0) out.push_back(n);
    }
    closedir(d);
    return out;
}

}  // namespace

TEST(KilledPeers, TheEngineRunsOnAndTheNextStartInheritsNothing) {
    std::mt19937 rng(9);
    int ringKey = 0, bankKey = 0, rounds = 0;
    {
        EngineProcess engine;
        engine.size = 200;
        ASSERT_TRUE(engine.start());
        ringKey = engine.ringKey;
        bankKey = engine.bankKey;
        for (const Peer& p : kPeers) {
            const std::string program = TestEnv_program(p.program);
            if (access(program.c_str(), X_OK) != 0) continue;
            for (int r = 0; r < kRoundsPerPeer; r++) {
                SCOPED_TRACE(std::string(p.program) + " round " + std::to_string(r));
                std::vector<std::string> args;
                if (p.takesPort) args.push_back(std::to_string(engine.port));
                const pid_t pid = TestEnv_spawn(program, engine.clientEnv(), args,
                                                engine.dir + "/" + p.program + ".txt");
                ASSERT_GT(pid, 0);
                napMs(20 + (int)(rng() % 400));   // the random moment of the kill
                kill(pid, SIGKILL);
                int status;
                waitpid(pid, &status, 0);
                ASSERT_TRUE(alive(engine.pid)) << TestEnv_readFile(engine.dir + "/console.txt");
                EXPECT_TRUE(engine.post("Runtime_showInfos", (int)(r & 1))) << "the engine stopped taking commands";
                rounds++;
            }
        }
        EXPECT_GE(rounds, 6 * kRoundsPerPeer) << "the feeders are built with the tests";

        // A feeder started after all the kills is imported to its last batch.
        DBankHeader* bank = static_cast<DBankHeader*>(Shm_attach(kDBankSize, ShmReadWrite, bankKey));
        ASSERT_NE(bank, nullptr);
        const pid_t feeder = TestEnv_spawn(TestEnv_program("shm_table_feed"), engine.clientEnv(),
                                           {"--batches", "3", "--speed", "4"}, engine.dir + "/last_feed.txt");
        EXPECT_EQ(TestEnv_waitExit(feeder, 60000), 0) << TestEnv_readFile(engine.dir + "/last_feed.txt");
        for (int waited = 0; waited < 20000 && DBank_loadWord(&bank->echoesReady) != 0; waited += 10) napMs(10);
        EXPECT_EQ(DBank_loadWord(&bank->echoesReady), 0) << "the last batch was not imported";
        EXPECT_GE(bank->echoStamp, 3);
        Shm_detach(bank);
        EXPECT_TRUE(alive(engine.pid));
        EXPECT_EQ(engine.stop(), 0) << TestEnv_readFile(engine.dir + "/console.txt");
    }
    // The engine has ended and the test has let go of both segments: with
    // the last holder gone, the segments and every lock file of their keys
    // (also those the killed peers had open) are gone too.
    for (int key : {ringKey, bankKey}) {
        SCOPED_TRACE(key);
        const std::vector<std::string> left = leftovers(key);
        EXPECT_TRUE(left.empty()) << "left in /dev/shm: " << left.size() << " names, the first " << left[0];
    }
}
