// The base logger over a temporary folder and a fixed host name: files and
// their fallbacks, the line format, repeat suppression, masks, error
// tokens and error texts.
#include "ank/base/tests/InChild.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A system text holding conversions, for the error-token tests: this
// definition takes the C library's place in the test program.
extern "C" const char* strerrordesc_np(int code) {
    if (code == 200) return "planted %s%n text";
    return code > 0 && code < 134 ? strerror(code) : nullptr;
}

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;
using testing_util::writeFile;

time_t g_fakeNow = 1700000000;
time_t fakeClock() { return g_fakeNow; }

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "<Mon DD hh:mm:ss YYYY> <pid>:<tid> " of this process.
std::string stampPattern() {
    return "[A-Z][a-z]{2} [ 0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} " + std::to_string(getpid()) + ":[0-9]+ ";
}

mode_t modeOf(const std::string& path) {
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A log folder and the host name the file is named after.
struct LogFixture {
    TempDir dir;
    TempDir tmp;
    ScopedEnv host{"VIRTUAL_HOSTNAME", "testhost:7"};
    ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
    std::string file(const std::string& folder) const { return folder + "/prog.log.testhost.7.txt"; }
    // The configuration is read before the log opens, as a program's
    // start-up does, so its own notices stay out of the files under test.
    LogFixture() { initenv_(nullptr, nullptr); }
    ~LogFixture() { setLogClock_(nullptr); }
};

TEST(Logger, LineFormatAndRepeatSuppression) {
    g_fakeNow = 1700000000;  // as an earlier run of the case left it otherwise
    LogFixture f;
    openLog_("prog", f.dir.path().c_str(), 0, "LOG_INFO");
    ASSERT_EQ(getLogState_(), 1);
    EXPECT_EQ(getLogFileName_(), f.file(f.dir.path()));
    setLogClock_(fakeClock);
    for (int i = 0; i < 5; ++i) {
        logMessage_(LOG_ERR, "same text %d", 1);
        g_fakeNow += 10;
    }
    logMessage_(LOG_DEBUG, "not at this mask");
    logMessage_(LOG_WARNING, "other text");
    g_fakeNow += 600;
    logMessage_(LOG_WARNING, "other text");
    const auto lines = linesOf(f.file(f.dir.path()));
    ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
    const std::string stamp = stampPattern();
    EXPECT_TRUE(testing_util::regexMatch(lines[0], testing_util::Regex(stamp + "3 7\\.02 same text 1"))) << lines[0];
    EXPECT_TRUE(testing_util::regexMatch(lines[1], testing_util::Regex(stamp + "Last message repeated 4 time\\(s\\)\\."))) << lines[1];
    EXPECT_TRUE(testing_util::regexMatch(lines[2], testing_util::Regex(stamp + "4 7\\.02 other text"))) << lines[2];
    EXPECT_TRUE(testing_util::regexMatch(lines[3], testing_util::Regex(stamp + "4 7\\.02 other text"))) << "600 s later: written again";
    // The repeat line carries the time of the last repeat, the lines their own.
    const time_t lastRepeat = 1700000000 + 40;
    EXPECT_EQ(lines[1].substr(0, 20), formatLogTime_(0, 2, &lastRepeat));
    EXPECT_EQ(lines[3].substr(0, 20), formatLogTime_(0, 2, &g_fakeNow));
}

TEST(Logger, MaskNamesAndTheirWarnings) {
    const struct {
        const char* name;
        uint32_t mask;
    } cases[] = {{"LOG_EMERG", 0x1},    {"LOG_ALERT", 0x3},   {"LOG_CRIT", 0x7},    {"LOG_ERR", 0xf},
                 {"LOG_WARNING", 0x1f}, {"LOG_NOTICE", 0x3f}, {"LOG_INFO", 0x7f},   {"LOG_DEBUG", 0xff},
                 {"LOG_DEBUG1", 0x1ff}, {"LOG_DEBUG2", 0x3ff}, {"LOG_DEBUG3", 0x7ff}, {nullptr, 0x1f}, {"", 0x1f}};
    for (const auto& c : cases) {
        char* warning = reinterpret_cast<char*>(1);
        EXPECT_EQ(getLogMask_(&warning, c.name), c.mask) << (c.name ? c.name : "(none)");
        EXPECT_EQ(warning, nullptr);
    }
    char* warning = nullptr;
    EXPECT_EQ(getLogMask_(&warning, "LOG_TRACE"), 0xffu);
    EXPECT_STREQ(warning,
                 "Mox not supported the log mask setting of LOG_TRACE. The log mask has now been automatically set to "
                 "LOG_DEBUG.");
    ankbase_test::runInChild([] {
        // Qrt mode: qrt.conf turns the orchestration layer off.
        TempDir conf;
        writeFile(conf.file("qrt.conf"), "QRT_CONFDIR=/c\nQRT_SERVERDIR=/s\nQRT_ENABLE_ANK=n\n");
        ScopedEnv qrt("QRT_ENVDIR", conf.path().c_str());
        char* bogus = nullptr;
        EXPECT_EQ(getLogMask_(&bogus, "BOGUS"), 0x1fu);
        EXPECT_STREQ(bogus,
                     "Invalid log mask BOGUS defined in the qrt.conf file, system will default to LOG_WARNING. To "
                     "change the log mask, modify the QRT_LOG_MASK setting in the qrt.conf file.");
    });
    ankbase_test::runInChild([] {
        char* bogus = nullptr;  // Ank mode, the default
        getLogMask_(&bogus, "log_debug");
        EXPECT_STREQ(bogus,
                     "Invalid log mask log_debug defined in the ank.conf file, system will default to LOG_WARNING. To "
                     "change the log mask, modify the ANK_LOG_MASK setting in the ank.conf file.");
    });
}

TEST(Logger, OpeningLogsTheMaskWarningInTheFile) {
    LogFixture f;
    openLog_("prog", f.dir.path().c_str(), 0, "LOG_TRACE");
    const auto lines = linesOf(f.file(f.dir.path()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("3 7.02 Mox not supported the log mask setting of LOG_TRACE."), std::string::npos);
    logMessage_(LOG_DEBUG, "debug line");
    logMessage_(LOG_DEBUG1, "beyond the mask");
    EXPECT_EQ(linesOf(f.file(f.dir.path())).size(), 2u);
}

TEST(Logger, OnlyTheFirstErrorTokenIsReplacedAndItsTextNeverFormats) {
    LogFixture f;
    openLog_("prog", f.dir.path().c_str(), 0, "LOG_DEBUG");
    const struct {
        int error;
        int systemError;
        const char* format;
        const char* text;
    } cases[] = {
        {46, ENOENT, "M then m: %M and %m", "M then m: Bad host name and %m"},
        {46, ENOENT, "m alone: %m", "m alone: No such file or directory"},
        {46, ECONNREFUSED, "k before M: %k, %M", "k before M: %k, Bad host name"},
        {46, ECONNREFUSED, "k: %k, %m", "k: error 111: Connection refused, %m"},
        {46, 10061, "N: %N", "N: Connection refused"},
        {46, 200, "planted: %m %d", "planted: planted %s%n text 7"},
        {46, 200, "escaped %%M then %M", "escaped %M then Bad host name"},
    };
    for (const auto& c : cases) {
        qserrno = c.error;
        errno = c.systemError;
        logMessage_(LOG_INFO, c.format, 7);
        EXPECT_EQ(errno, c.systemError);
        const auto lines = linesOf(f.file(f.dir.path()));
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back();
        EXPECT_EQ(last.substr(last.find(" 7.02 ") + 6), c.text) << c.format;
    }
    qserrno = 0;
}

TEST(Logger, UnusableFolderFallsBackToTheTemporaryFolder) {
    // The fallback folder is TMPDIR as the process first read it: a fresh
    // process, so that it is this case's.
    ankbase_test::runInFreshChild([] {
        LogFixture f;
        openLog_("prog", "/nonexistent-log-folder/below", 0, "LOG_INFO");
        EXPECT_EQ(getLogState_(), 1);
        EXPECT_EQ(getLogFileName_(), f.file(f.tmp.path())) << "the fallback keeps \".txt\"";
        logMessage_(LOG_ERR, "fallback line");
        EXPECT_EQ(linesOf(f.file(f.tmp.path())).size(), 1u);
    });
}

TEST(Logger, LinksAreNeverFollowed) {
    // The fallback folder is TMPDIR as the process first read it: a fresh
    // process, so that it is this case's.
    ankbase_test::runInFreshChild([] {
        LogFixture f;
        const std::string target = f.dir.file("target");
        testing_util::writeFile(target, "untouched\n");

        // Planted before opening: the fallback file without ".txt" is used.
        ASSERT_EQ(symlink(target.c_str(), f.file(f.dir.path()).c_str()), 0);
        openLog_("prog", f.dir.path().c_str(), 0, "LOG_INFO");
        EXPECT_EQ(getLogFileName_(), f.tmp.path() + "/prog.log.testhost.7");
        ASSERT_EQ(unlink(f.file(f.dir.path()).c_str()), 0);

        // Planted between messages: the logger moves to the system log.
        openLog_("prog", f.dir.path().c_str(), 0, "LOG_INFO");
        ASSERT_EQ(getLogFileName_(), f.file(f.dir.path()));
        logMessage_(LOG_ERR, "into the file");
        ASSERT_EQ(unlink(f.file(f.dir.path()).c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), f.file(f.dir.path()).c_str()), 0);
        logMessage_(LOG_ERR, "never through the link");
        EXPECT_EQ(testing_util::readFile(target), "untouched\n");
        EXPECT_EQ(getLogState_(), 0);

        // A second hard link is refused as well.
        ASSERT_EQ(unlink(f.file(f.dir.path()).c_str()), 0);
        ASSERT_EQ(link(target.c_str(), f.file(f.dir.path()).c_str()), 0);
        logMessage_(LOG_ERR, "never into a linked file");
        EXPECT_EQ(testing_util::readFile(target), "untouched\n");
    });
}

TEST(Logger, NewFilesAre0644AndExistingModesStay) {
    LogFixture f;
    const mode_t saved = umask(0);
    openLog_("prog", f.dir.path().c_str(), 0, "LOG_DEBUG");  // a debug mask
    EXPECT_EQ(modeOf(f.file(f.dir.path())), 0644u);
    umask(saved);

    TempDir other;
    const std::string existing = other.path() + "/prog.log.testhost.7.txt";
    testing_util::writeFile(existing, "");
    chmod(existing.c_str(), 0600);
    openLog_("prog", other.path().c_str(), 0, "LOG_DEBUG3");
    logMessage_(LOG_ERR, "kept private");
    EXPECT_EQ(modeOf(existing), 0600u);
    EXPECT_EQ(linesOf(existing).size(), 1u);
}

TEST(Logger, NewFilesOfRootTakeTheConfigurationFileOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root changes owners";
    LogFixture f;
    TempDir conf;
    testing_util::writeFile(conf.file("qrt.conf"), "");
    ASSERT_EQ(chown(conf.file("qrt.conf").c_str(), 4321, 4322), 0);
    ScopedEnv envdir("QRT_ENVDIR", conf.path().c_str());
    ScopedEnv ankdir("ANK_CONFDIR", nullptr);
    openLog_("prog", f.dir.path().c_str(), 0, "LOG_INFO");
    struct stat st{};
    ASSERT_EQ(stat(f.file(f.dir.path()).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

TEST(Logger, StandardErrorAndStreams) {
    TempDir dir;
    std::string text;
    {
        ankbase_test::StderrToFile capture(dir.file("stderr"));
        openLog_("prog", nullptr, 1, "LOG_ERR");
        EXPECT_EQ(getLogState_(), 2);
        logMessage_(LOG_ERR, "to standard error");
        logMessage_(LOG_WARNING, "above the mask");
        logToStream_(stderr, "no level %d", 5);
        qserrno = 46;
        qrtPerror_("prefix");
        qrtPerror_(nullptr);
        text = capture.text();
    }
    const std::string stamp = stampPattern();
    EXPECT_TRUE(testing_util::regexMatch(text, testing_util::Regex(stamp + "3 7\\.02 to standard error\n" + stamp +
                                                  "7\\.02 no level 5\nprefix: Bad host name\nBad host name\n")))
        << text;
    qserrno = 0;
}

TEST(Logger, ErrorTexts) {
    const struct {
        int error;
        bool masterDown;
        int systemError;
        const char* text;
    } cases[] = {
        {5, false, 0, "MOX is down; try later"},
        {5, true, 0, "Master MOX is down; try later"},
        {7, false, ECONNREFUSED, "A socket operation has failed: error 111: Connection refused"},
        {70, false, 10061, "A connect sys call failed: Connection refused"},
        {23, true, 0, "Memory allocation failed"},
        {124, false, 0, "Error 124"},
        {-1, false, 0, "Error -1"},
        {65, false, 0, "Error 65"},
    };
    for (const auto& c : cases) {
        setMasterDown_(c.masterDown);
        qserrno = c.error;
        errno = c.systemError;
        EXPECT_STREQ(qrtSysMsg_(), c.text) << c.error;
        EXPECT_EQ(errno, c.systemError);
    }
    setMasterDown_(0);
    qserrno = 0;

    const struct {
        int code;
        const char* text;
    } codes[] = {{10061, "Connection refused"}, {10099, "winsock error 10099"}, {10035, "Operation would block"},
                 {0, "error 0"},                {2, "error 2: No such file or directory"}, {9999, "error 9999"}};
    for (const auto& c : codes) EXPECT_STREQ(winErrorText_(c.code), c.text) << c.code;
}

TEST(Logger, ClassesAndTimingLevel) {
    EXPECT_EQ(getLogClass_("LC_TRACE  LC_COMM BOGUS lc_xdr LC_MEMORY LC_XDRVERSION", "12"), 0);
    EXPECT_EQ(logclass, LC_TRACE | LC_COMM | LC_KUG | LC_XDRVERSION);
    EXPECT_EQ(timinglevel, 12);
    getLogClass_(nullptr, "12x");
    EXPECT_EQ(logclass, 0u);
    EXPECT_EQ(timinglevel, 0);
}

TEST(Logger, TimeForms) {
    ScopedEnv tz("TZ", "UTC");
    tzset();
    const time_t t = 86400 * 365 + 3723;  // Fri Jan  1 01:02:03 1971
    const struct {
        int form;
        const char* text;
    } cases[] = {{1, "Fri Jan  1 01:02:03 1971"}, {2, "Jan  1 01:02:03 1971"}, {3, "Fri Jan  1 01:02:03"},
                 {4, "Jan  1 01:02"},             {5, "01/01/1971"},           {6, "01:02:03"},
                 {0, "Fri Jan  1 01:02:03 1971\n"}};
    for (const auto& c : cases) EXPECT_STREQ(formatLogTime_(0, c.form, &t), c.text) << c.form;
    initTimeFormats_();
    EXPECT_STREQ(qrtTimeFormats[1], "%a %b %d %T %Y");
    EXPECT_STREQ(qrtTimeFormats[6], "%H:%M:%S");
    EXPECT_NE(qrtTimeFormats[7], nullptr);
}

}  // namespace
