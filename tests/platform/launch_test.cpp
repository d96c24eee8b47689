// launch_test.cpp -- background programs without a shell: a path is run as
// it stands (blanks and shell characters included), ended children are
// reaped, and the program's folder is the one it was started from.
#include "plat_launch.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Ctx {
    int pid;
};

bool ended(void* ctx) { return !Plat_processRunning(((Ctx*)ctx)->pid); }

void writeScript(const std::string& path, const std::string& body) {
    FILE* f = fopen(path.c_str(), "w");
    fprintf(f, "#!/bin/sh\n%s\n", body.c_str());
    fclose(f);
    chmod(path.c_str(), 0755);
}

TEST(Launch, APathIsNeverReadAsACommand) {
    const std::string dir = TestEnv_scratchDir();
    const std::string odd = dir + "/a b; touch pwned; x";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    writeScript(odd + "/prog", "touch ran");
    // The child works in the caller's folder: both files would land there.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Ctx ctx{Plat_spawn({odd + "/prog"})};
    ASSERT_EQ(chdir(here), 0);
    ASSERT_GT(ctx.pid, 0);
    EXPECT_TRUE(TestEnv_waitFor(ended, &ctx, 10000));
    EXPECT_EQ(access((dir + "/ran").c_str(), F_OK), 0) << "the program ran";
    EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0) << "nothing else did";
}

TEST(Launch, AMissingProgramIsReported) {
    errno = 0;
    EXPECT_EQ(Plat_spawn({"/nonexistent/terux"}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(Plat_spawn({}), -1);
    EXPECT_FALSE(Plat_processRunning(-1));
    EXPECT_FALSE(Plat_processRunning(999999)) << "a pid we never started";
}

TEST(Launch, ARunningChildAndItsEnd) {
    Ctx ctx{Plat_spawn({"/bin/sleep", "30"})};
    ASSERT_GT(ctx.pid, 0);
    EXPECT_TRUE(Plat_processRunning(ctx.pid));
    kill(ctx.pid, SIGTERM);
    EXPECT_TRUE(TestEnv_waitFor(ended, &ctx, 10000));
    EXPECT_NE(kill(ctx.pid, 0), 0) << "reaped, not a zombie";
}

TEST(Launch, TheProgramFolderIsWhereItWasStartedFrom) {
    const std::string dir = TestEnv_scratchDir();
    ASSERT_EQ(symlink("/bin/true", (dir + "/tool").c_str()), 0);
    char real[4096];
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    EXPECT_EQ(Plat_programDir((dir + "/tool").c_str()), real) << "a link counts as the program's place";
    EXPECT_FALSE(Plat_programDir("terux_gui").empty()) << "a bare name falls back to the running program";
}

}  // namespace
