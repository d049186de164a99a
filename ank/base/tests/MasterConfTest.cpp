// The configuration fetched from the master, against the fake
// load-information daemon: local values win, the two Ank modes must agree,
// and a silent daemon is asked the configured number of times.
#include "testing/fakelim/FakeLim.h"
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using testing_util::FakeLim;
using testing_util::TempDir;
using testing_util::writeFile;

// Counts calls to countPause. Only the silent-daemon test installs that function, inside its
// forked process, and it reads the count there too, so the count starts at 0.
int g_pauses = 0;
// Stands in for the real pause between attempts, so the test checks the requested length, 10000
// milliseconds, without spending it.
void countPause(int milliseconds) {
    EXPECT_EQ(milliseconds, 10000);
    ++g_pauses;
}

// Names are collected first and removed afterwards, because unsetenv changes the very array that
// environ points to while it is being walked. An entry such as QRT_MOX_PORT=5 is cut at its first
// equals sign, leaving QRT_MOX_PORT.
void clearSettings() {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("QRT_", 0) == 0 || entry.rfind("ANK_", 0) == 0) names.push_back(entry.substr(0, entry.find('=')));
    }
    for (const auto& n : names) unsetenv(n.c_str());
}

// qrt.conf asking for the master's configuration from the fake daemon.
void writeConf(const TempDir& dir, int port, const std::string& ankConf) {
    writeFile(dir.file("qrt.conf"), "QRT_CONFDIR=/c\nQRT_SERVERDIR=/s\nQRT_GET_CONF=MOX\nQRT_SERVER_HOSTS=\"localhost\"\n"
                                    "QRT_API_CONNTIMEOUT=1\n"
                                    "QRT_MOX_PORT=" + std::to_string(port) + "\n");
    writeFile(dir.file("ank.conf"), ankConf);
    // Both directories must be set before initenv_ runs. KELO_SYSCONF and HOME are pointed at
    // names inside the temporary directory too, which keeps the settings of the account running
    // the test out of the result.
    setenv("QRT_ENVDIR", dir.path().c_str(), 1);
    setenv("ANK_ENVDIR", dir.path().c_str(), 1);
    setenv("KELO_SYSCONF", dir.file("sys").c_str(), 1);
    setenv("HOME", dir.file("home").c_str(), 1);
}

TEST(MasterConf, LocalValuesWinOverTheMasters) {
    // In the reply, %0A stands for a line end, so the master supplies two settings. The fake is
    // built in the parent, before the child runs, so its port is known for qrt.conf and its
    // recorded requests can be read after the child is gone.
    FakeLim fake("19 1 19 s:ANK_TMPDIR=/master/tmp%0AANK_LOGDIR=/master/log%0A\n");
    ankbase_test::runInChild([&] {
        clearSettings();
        TempDir dir;
        writeConf(dir, fake.port(), "ANK_TMPDIR=/local/tmp\n");
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qserrno;
        EXPECT_STREQ(qrtParams[ANK_TMPDIR_].paramValue, "/local/tmp");
        EXPECT_STREQ(qrtParams[ANK_LOGDIR_].paramValue, "/master/log");
    });
    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].opCode, 19);
    std::string body(requests[0].body.begin(), requests[0].body.end());
    EXPECT_NE(body.find("ank.conf"), std::string::npos) << "Ank mode asks for ank.conf";
}

TEST(MasterConf, EmptyTextInQrtModeGives83) {
    FakeLim fake("19 1 19 s:\n");
    ankbase_test::runInChild([&] {
        clearSettings();
        TempDir dir;
        writeConf(dir, fake.port(), "");
        // The file is read in full and written back with one more line, so the settings from
        // writeConf stay and only the mode changes.
        writeFile(dir.file("qrt.conf"), testing_util::readFile(dir.file("qrt.conf")) + "QRT_ENABLE_ANK=n\n");
        qserrno = 0;
        EXPECT_EQ(initenv_(nullptr, nullptr), -1);
        EXPECT_EQ(qserrno, 83);
    });
    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string body(requests[0].body.begin(), requests[0].body.end());
    EXPECT_NE(body.find("qrt.conf"), std::string::npos) << "Qrt mode asks for qrt.conf";
}

TEST(MasterConf, MasterWithoutAnkAgainstLocalAnkFails) {
    FakeLim fake("19 1 19 s:QRT_ENABLE_ANK=N%0A\n");
    ankbase_test::runInChild([&] {
        clearSettings();
        TempDir dir;
        writeConf(dir, fake.port(), "");
        // Declared outside the inner block so that the text outlives the capture of standard error
        // and can be checked after it.
        std::string logText;
        {
            ankbase_test::StderrToFile log(dir.file("log"));
            EXPECT_EQ(initenv_(nullptr, nullptr), -1);
            logText = log.text();
        }
        EXPECT_NE(logText.find("readmoxconfenv(): The administrator has disabled ANK for this cluster. You cannot "
                               "enable ANK on a compute host only."),
                  std::string::npos)
            << logText;
        EXPECT_NE(logText.find("(QRT_ENABLE_ANK=N)."), std::string::npos);
    });
}

TEST(MasterConf, SilentDaemonIsAskedTheConfiguredNumberOfTimes) {
    FakeLim fake("19 silent\n");
    ankbase_test::runInChild([&] {
        clearSettings();
        TempDir dir;
        writeConf(dir, fake.port(), "ANK_GETCONF_MAX=2\n");
        // Must be installed before initenv_, which does the fetching. With ANK_GETCONF_MAX=2 the
        // pause falls between attempts only: ask, pause, ask, give up.
        setConfFetchPause_(countPause);
        qserrno = 0;
        EXPECT_EQ(initenv_(nullptr, nullptr), -1);
        EXPECT_EQ(qserrno, 109);
        EXPECT_EQ(g_pauses, 1) << "two attempts, one pause between them";
    });
}

TEST(MasterConf, NoMasterNamedGivesTheModesError) {
    ankbase_test::runInChild([] {
        clearSettings();
        qserrno = 0;
        // Called directly, with no configuration read beforehand, so there is no master to ask.
        // The same call gives 109 before setAnkDaemon_ and 116 after it. That switch stays on in
        // the process, which is why the 109 check comes first and the whole test runs in a child.
        EXPECT_EQ(readmoxconfenv(qrtParams, nullptr, nullptr), -1);
        EXPECT_EQ(qserrno, 109);
        setAnkDaemon_();
        EXPECT_EQ(readmoxconfenv(qrtParams, nullptr, nullptr), -1);
        EXPECT_EQ(qserrno, 116);
    });
}

}  // namespace
