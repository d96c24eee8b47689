// version_check_test.cpp -- "Check for Updates": the judgement of a reply,
// and the whole check over HTTP against a server of the test's own on
// 127.0.0.1 (each reply kind, an error status, a refused connection, a
// server that never answers).
#include "terux_main.h"

#include "informdlgm.h"
#include "panel_fixture.h"
#include "http_server.h"
#include "test_env.h"
#include "warningdlgm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace {

struct JudgeCase {
    const char* label;
    std::string reply;
    VersionVerdict verdict;
};

// The rows are judged against version 4.3, build 1. A newer version wins whatever its build;
// otherwise a newer build is an update, even under an older version; equal on both counts is up to
// date, and the rest is silent. The byte limit is met exactly in the last row: 95 blanks and
// "4.3\n" make 99 bytes, so the build digit is the 100th and is not seen.
const JudgeCase kJudge[] = {
    {"same version and build", "4.3\n1\n", VersionUpToDate},
    {"a newer build", "4.3\n2\n", VersionNewUpdate},
    {"a newer version", "4.4\n0\n", VersionNewVersion},
    {"an older version with a newer build", "4.2\n5\n", VersionNewUpdate},
    {"same version, older build", "4.3\n0\n", VersionNothingToSay},
    {"older version, same build", "4.2\n1\n", VersionNothingToSay},
    {"CR LF and blanks", " 4.3\r\n1\r\n", VersionUpToDate},
    {"no final line end", "4.3\n1", VersionUpToDate},
    {"text after the build is ignored", "4.3\n1\nnotes\n", VersionUpToDate},
    {"a version token of 7 characters", "4.30000\n1\n", VersionUpToDate},
    {"a version token of 8 characters", "4.300000\n1\n", VersionCheckFailed},
    {"an HTML page", "<html><body>404</body></html>", VersionCheckFailed},
    {"an empty reply", "", VersionCheckFailed},
    {"no build", "4.3\n", VersionCheckFailed},
    {"a build that is not a number", "4.3\nfirst\n", VersionCheckFailed},
    {"a version that is not a number", "four\n1\n", VersionCheckFailed},
    {"an infinite version", "inf\n1\n", VersionCheckFailed},
    {"a huge build is clamped", "4.3\n99999999999999\n", VersionNewUpdate},
    {"only the first 99 bytes count", "4.3\n" + std::string(200, '7') + "\n", VersionNewUpdate},
    {"a build beyond the 99 bytes is missing", std::string(95, ' ') + "4.3\n1\n", VersionCheckFailed},
};

// A plain TEST without the panel fixture, since the judgement takes only the text and needs
// neither a form nor a server.
TEST(VersionJudge, RepliesAndTheirVerdict) {
    for (const JudgeCase& c : kJudge) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MainForm_judgeVersionReply(c.reply), c.verdict);
    }
}

// Steers the check to a server of the test through environment variables, which belong to the
// whole process and so have to be removed again after each test.
class VersionCheck : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        setenv("TERUX_WEB_HOST", "web.test", 1);
        setenv("TERUX_SALES_EMAIL", "sales@web.test", 1);
        // Short, so that the test with the silent server ends in about a second.
        setenv("TERUX_HTTP_TIMEOUT_MS", "800", 1);
    }
    void TearDown() override {
        // Includes the download host, which SetUp does not set but checkAgainst does. Left behind,
        // it would send a later check to a port that no longer answers.
        for (const char* v : {"TERUX_WEB_HOST", "TERUX_SALES_EMAIL", "TERUX_HTTP_TIMEOUT_MS", "TERUX_DOWNLOAD_HOST"})
            unsetenv(v);
        PanelFixture::TearDown();
    }
    // The host must be set before the menu item runs, because the check starts in that call. It is
    // also over when the call returns, so callers look at the dialogs straight away.
    void checkAgainst(int port) {
        setenv("TERUX_DOWNLOAD_HOST", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        menu("MM_CheckUpdate");
    }
};

struct ServedCase {
    const char* label;
    // The HTTP status sent with the body. The timeout test passes 0 to get a server that accepts
    // and stays silent.
    int status;
    const char* body;
    const char* inform;    // the information shown, or null
    bool warning;          // "Cannot access Internet"
};

// The 404 row carries a body that would count as up to date, which shows that the status is judged
// before the text. Nothing to say is the one outcome without a dialog.
const ServedCase kServed[] = {
    {"up to date", 200, "4.3\n1\n", "The product is up to date.", false},
    {"a new version", 200, "4.4\n0\n",
     "A new version is available!\nContact Hollowmere to download it\nat sales@web.test", false},
    {"a new update", 200, "4.2\n5\n", "A new update is available!\nVisit web.test/products/download to upgrade.", false},
    {"nothing to say", 200, "4.3\n0\n", nullptr, false},
    {"an HTML page", 200, "<html><body>moved</body></html>", nullptr, true},
    {"the file is missing", 404, "4.3\n1\n", nullptr, true},
    {"a server error", 500, "", nullptr, true},
};

TEST_F(VersionCheck, AgainstALocalServer) {
    for (const ServedCase& c : kServed) {
        SCOPED_TRACE(c.label);
        // The counts below are meant for one row, so both dialogs are made anew to forget what the
        // row before has shown.
        WarningDlg_create("");
        InformDlg_create("");
        HttpServer server;
        ASSERT_TRUE(server.start(c.status, c.body, installDir));
        checkAgainst(server.port);
        EXPECT_EQ(warnings(), c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_EQ(warningText(), "Cannot access Internet");
            EXPECT_EQ(WarningDlg_form()->caption, "Version Checker");
        }
        EXPECT_EQ(informs(), c.inform ? 1 : 0);
        if (c.inform) {
            EXPECT_EQ(informText(), c.inform);
            EXPECT_EQ(InformDlg_form()->caption, "Version Checker");
        }
    }
}

TEST_F(VersionCheck, TheRequestNamesTheFileAndTheAgent) {
    HttpServer server;
    ASSERT_TRUE(server.start(200, "4.3\n1\n", installDir));
    checkAgainst(server.port);
    const std::string request = TestEnv_readFile(server.requestFile);
    // The first 36 characters end just after "HTTP", which fixes method and path but leaves the
    // protocol version open.
    EXPECT_EQ(request.compare(0, 36, "GET /download/terux_update.html HTTP"), 0) << request;
    // The line end is part of the search, so nothing may follow the agent text in its header.
    EXPECT_NE(request.find("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"), std::string::npos);
    EXPECT_NE(request.find("Accept: text/html, */*\r\n"), std::string::npos);
}

TEST_F(VersionCheck, ARefusedConnectionIsAFailedCheck) {
    checkAgainst(HttpServer_refusedPort());
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(warningText(), "Cannot access Internet");
}

TEST_F(VersionCheck, AServerThatNeverAnswersTimesOut) {
    HttpServer server;
    ASSERT_TRUE(server.start(0, "", installDir));
    // The steady clock is not moved by changes of the system time, which could otherwise spoil the
    // measured wait.
    const auto t0 = std::chrono::steady_clock::now();
    checkAgainst(server.port);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(warningText(), "Cannot access Internet");
    // Just under the 800 ms set in SetUp. A quicker end would mean the check failed for another
    // reason than the timeout.
    EXPECT_GE(seconds, 0.7);
    EXPECT_LT(seconds, 5.0) << "the total timeout bounds the wait";
}

}  // namespace
