// The orchestration client's log over temporary folders, with its clock
// behind the test's seam, and its error texts.
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/support/rud_log.h"
#include "ank/base/rud/rud_log_internal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::readFile;
using testing_util::TempDir;
using testing_util::writeFile;

// The time the log sees through testClock. Tests move it by hand, so stamps and the 600 second
// rule come out the same on each run.
time_t g_now = 0;
time_t testClock() { return g_now; }

// Text after the last newline is dropped, so a log line written without its newline would be
// missing from the result.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// A directory that cannot be opened gives the same empty list as an empty one, and names starting
// with a dot are left out.
std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string logName(const std::string& program) { return program + ".log." + rudLogHostName_() + ".txt"; }

std::string stamp(time_t when) {
    char text[64];
    struct tm local;
    localtime_r(&when, &local);
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S.000 %Z", &local);
    return text;
}

// A log opened into its own folder with the test clock; closed at the end.
class RudLog : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but still runs TearDown. The tzset() call is
    // needed because localtime_r need not read a changed TZ by itself.
    void SetUp() override {
        ASSERT_STRNE(rudLogHostName_(), "") << "the log needs the local host name to resolve";
        setenv("TZ", "UTC", 1);
        tzset();
        g_now = 1700000000;
        rudLogSetClock_(testClock);
    }
    // Some tests have closed the log already, so a second rud_closelog() must do no harm.
    void TearDown() override {
        rud_closelog();
        rudLogSetClock_(nullptr);
        unsetenv("TZ");
        tzset();
    }
    void open(const char* mask) { rud_openlogFile("prog", dir.path().c_str(), 0, mask); }
    // Read while the log is still open, so a message has to be in the file when the logging call
    // returns.
    std::vector<std::string> logged() { return lines(readFile(dir.file(logName("prog")))); }
    std::string prefix(const char* level, time_t when) {
        return stamp(when) + " " + level + " [" + std::to_string(getpid()) + ":" + std::to_string(gettid()) + "] ";
    }

    TempDir dir;
};

// The first "same 1" is written and the four at 10 to 40 s are counted. "other" at 50 s brings out
// that count, stamped with the latest repeat, 40 s. The calls at 600 and 1199 s come 550 and 599 s
// after the one before, so both are counted; 1799 is exactly 600 s after 1199, so the count of 2
// and the text are written.
TEST_F(RudLog, RepeatsAreCountedUntilADifferentTextOrSixHundredSecondsPass) {
    open("LOG_WARNING");
    const time_t start = g_now;
    for (int i = 0; i < 5; ++i) {
        g_now = start + 10 * i;
        rud_logMessage(3, "same %d", 1);
    }
    g_now = start + 50;
    rud_logMessage(4, "other");
    // Repeats more often than every 600 s stay suppressed; 600 s after the
    // latest one the text is written again.
    g_now = start + 600;
    rud_logMessage(4, "other");
    g_now = start + 1199;
    rud_logMessage(4, "other");
    g_now = start + 1799;
    rud_logMessage(4, "other");

    // Repeat lines carry no level, so prefix() cannot build them.
    const std::string tid = "[" + std::to_string(getpid()) + ":" + std::to_string(gettid()) + "] ";
    const std::vector<std::string> expected = {
        prefix("ERROR", start) + "same 1",
        stamp(start + 40) + " " + tid + "Last message repeated 4 time(s).",
        prefix("WARN", start + 50) + "other",
        stamp(start + 1199) + " " + tid + "Last message repeated 2 time(s).",
        prefix("WARN", start + 1799) + "other",
    };
    EXPECT_EQ(logged(), expected);
    struct stat info;
    ASSERT_EQ(stat(dir.file(logName("prog")).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// Lower numbers are more severe: LOG_WARNING passes 4 but not 6, LOG_INFO passes both and
// LOG_EMERG neither. A null mask acts like the default without a complaint.
TEST_F(RudLog, ThresholdFromTheMaskAndTheWarningForAnUnknownOne) {
    const struct {
        const char* mask;
        bool infoWritten;
        bool warned;
    } cases[] = {{"LOG_DEBUG1", false, true}, {nullptr, false, false}, {"LOG_INFO", true, false},
                 {"LOG_EMERG", false, false}};
    for (const auto& c : cases) {
        TempDir folder;
        rud_openlogFile("prog", folder.path().c_str(), 0, c.mask);
        rud_logMessage(6, "info line");
        rud_logMessage(4, "warning line");
        rud_closelog();
        const std::string text = readFile(folder.file(logName("prog")));
        // The complaint is itself logged as an ERROR, so it passes the default threshold. It is
        // searched for in two pieces because the process and thread ids stand between them.
        const bool warned =
            text.find("ERROR [") != std::string::npos &&
            text.find("] rud_openlog: Incorrect ANK_LOG_MASK=LOG_DEBUG1 defined, use default LOG_WARNING\n") !=
                std::string::npos;
        EXPECT_EQ(warned, c.warned) << text;
        EXPECT_EQ(text.find("info line") != std::string::npos, c.infoWritten) << text;
        const bool emergOnly = c.mask && std::string(c.mask) == "LOG_EMERG";
        EXPECT_EQ(text.find("warning line") != std::string::npos, !emergOnly) << text;
    }
}

// The kind of conversion decides, not its place: in "%n %m" the later %m is expanded and %n stays
// as text. One occurrence is replaced, so "%m then %m" keeps its second %m.
TEST_F(RudLog, OnlyTheFirstConversionFoundIsExpandedOnce) {
    open("LOG_WARNING");
    // %M takes its text from rud_errno, the other three from errno. For %n, EAFNOSUPPORT has no
    // text and comes out as the Winsock number 10047, while EPERM keeps its own number 1.
    const struct {
        const char* format;
        int rudError;
        int systemError;
        const char* text;
    } cases[] = {
        {"a %M b %m", 43, ENOENT, "a Authentication failed b %m"},
        {"%m then %m", 0, ENOENT, "No such file or directory then %m"},
        {"%n %m", 0, ECONNREFUSED, "%n Connection refused"},
        {"%N %n %M %%m", 43, EACCES, "%N %n Authentication failed %m"},
        {"%N", 0, EACCES, "Permission denied"},
        {"%m", 0, 0, "error 0"},
        {"%N", 0, 0, "GetLastError 0"},
        {"%n", 0, ECONNREFUSED, "Connection refused"},
        {"%n", 0, EWOULDBLOCK, "Operation would block"},
        {"%n", 0, EHOSTUNREACH, "No route to host"},
        {"%n", 0, EAFNOSUPPORT, "WSAGetLastError 10047"},
        {"%n", 0, EPERM, "WSAGetLastError 1"},
        {"%M", 200, 0, "Unknown ANK error"},
    };
    for (const auto& c : cases) {
        // Neighbouring rows must expand to different texts, since a repeat one second later would
        // be counted and not written. The new second also keeps an older line from matching.
        g_now += 1;
        rud_errno = c.rudError;
        errno = c.systemError;
        rud_logMessage(4, c.format, 0);
        // Checked before logged() reads the file, which could change errno itself.
        EXPECT_EQ(errno, c.systemError) << "errno is unchanged";
        const std::vector<std::string> all = logged();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), prefix("WARN", g_now) + c.text) << c.format;
    }
    rud_errno = 0;
}

// Number 31 adds "due to system error" and the text of errno, number 43 just its own text. The
// 20000 characters are cut to 16383, and the count of three lines shows that the rest is not
// carried over.
TEST_F(RudLog, ErrorsNameTheirCauseAndLongTextsAreCut) {
    open("LOG_WARNING");
    errno = EACCES;
    rud_logError(3, 31, "cannot open %s", "f");
    g_now += 1;
    rud_logError(3, 43, "logon of %s", "u");
    g_now += 1;
    rud_logMessage(3, "%s", std::string(20000, 'x').c_str());
    const std::vector<std::string> all = logged();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], prefix("ERROR", g_now - 2) + "cannot open f due to system error, Permission denied");
    EXPECT_EQ(all[1], prefix("ERROR", g_now - 1) + "logon of u, Authentication failed");
    EXPECT_EQ(all[2], prefix("ERROR", g_now) + std::string(16383, 'x'));
}

// A trace line needs a filter entry with its category and its name. "all" matches from either
// side: forC1 passes the name "all", and forAll passes "c2".
TEST_F(RudLog, TraceNeedsTheTraceThresholdAndTheFilter) {
    static char container[] = "container", alloc[] = "alloc", c1[] = "c1", all[] = "all";
    const rud_debugfilter_t forC1[] = {{container, c1}};
    const rud_debugfilter_t forAll[] = {{container, all}};
    const rud_debugfilter_t otherCategory[] = {{alloc, c1}};
    // The row without a filter stands before those that set one, as the loop has no step that
    // clears it.
    const struct {
        const char* mask;
        const rud_debugfilter_t* filter;
        const char* name;
        bool written;
    } cases[] = {
        {"LOG_TRACE", nullptr, "c1", false},      {"LOG_TRACE", otherCategory, "c1", false},
        {"LOG_TRACE", forC1, "c1", true},         {"LOG_TRACE", forC1, "c2", false},
        {"LOG_TRACE", forC1, "all", true},        {"LOG_TRACE", forAll, "c2", true},
        {"LOG_DEBUG", forC1, "c1", false},        {"LOG_TRACE", forC1, nullptr, false},
    };
    for (const auto& c : cases) {
        TempDir folder;
        rud_openlogFile("prog", folder.path().c_str(), 0, c.mask);
        if (c.filter) {
            EXPECT_EQ(rud_setdebugfilter(1, c.filter), 0);
        }
        rud_logTrace(RUD_DEBUG_CONTAINER, c.name, "traced");
        // This line passes whatever the filter is, so a missing trace line cannot be blamed on a
        // log that failed to open.
        rud_logFiltered(3, RUD_DEBUG_NONE, nullptr, "always");
        rud_closelog();
        const std::string text = readFile(folder.file(logName("prog")));
        EXPECT_EQ(text.find("TRACE [") != std::string::npos && text.find("] traced\n") != std::string::npos,
                  c.written)
            << c.mask << " " << (c.name ? c.name : "(none)") << "\n" << text;
        EXPECT_NE(text.find("] always\n"), std::string::npos);
    }
    EXPECT_EQ(rud_setdebugfilter(0, forC1), -1);
    EXPECT_EQ(rud_setdebugfilter(1, nullptr), -1);
}

TEST_F(RudLog, ADirectoryStartingWithZeroIsNoneAndTheFileGoesToTheTemporaryFolder) {
    TempDir temporary;
    setenv("TMPDIR", temporary.path().c_str(), 1);
    rud_openlogFile("prog", "0", 0, "LOG_WARNING");
    rud_logMessage(3, "to the temporary folder");
    rud_closelog();
    unsetenv("TMPDIR");
    EXPECT_NE(readFile(temporary.file(logName("prog"))).find("to the temporary folder"), std::string::npos);
}

// The linked file must keep exactly its one line, so neither an append nor a truncation may reach
// it through the link.
TEST_F(RudLog, APlantedLinkIsNeverFollowedNorAFileWithTwoLinks) {
    TempDir temporary;
    setenv("TMPDIR", temporary.path().c_str(), 1);
    for (bool symbolic : {true, false}) {
        TempDir folder, victim;
        writeFile(victim.file("owned"), "keep\n");
        const std::string path = folder.file(logName("prog"));
        ASSERT_EQ(symbolic ? symlink(victim.file("owned").c_str(), path.c_str())
                           : link(victim.file("owned").c_str(), path.c_str()),
                  0);
        rud_openlogFile("prog", folder.path().c_str(), 0, "LOG_WARNING");
        // The bool prints as 1 or 0, which tells the two rounds apart in the fallback folder they
        // share.
        rud_logMessage(3, "planted %d", symbolic);
        rud_closelog();
        EXPECT_EQ(readFile(victim.file("owned")), "keep\n");
        // The log goes to the fallback folder instead.
        EXPECT_NE(readFile(temporary.file(logName("prog"))).find(symbolic ? "planted 1" : "planted 0"),
                  std::string::npos);
    }
    unsetenv("TMPDIR");
}

// Opening alone creates the file, so one empty file remains. In the silent half, LOG_TRACE and
// level 0 rule out the threshold as the cause, and a fallback file would show up under TMPDIR.
TEST_F(RudLog, NothingIsWrittenWithoutAnOpenLogOrWhenSilent) {
    open("LOG_WARNING");
    rud_closelog();
    rud_logMessage(3, "after close");
    EXPECT_EQ(filesIn(dir.path()).size(), 1u);
    EXPECT_EQ(readFile(dir.file(logName("prog"))), "");

    TempDir temporary;
    setenv("TMPDIR", temporary.path().c_str(), 1);
    rud_openlogSilent("quiet", "LOG_TRACE");
    rud_logMessage(0, "silent");
    rud_closelog();
    unsetenv("TMPDIR");
    EXPECT_TRUE(filesIn(temporary.path()).empty());
}

// A third argument of 1 sends the lines to standard error in place of the file, so no log file may
// appear.
TEST_F(RudLog, StandardErrorGetsTheSameLines) {
    ankbase_test::StderrToFile capture(dir.file("stderr"));
    rud_openlogFile("prog", dir.path().c_str(), 1, "LOG_WARNING");
    rud_logMessage(4, "on standard error");
    rud_closelog();
    EXPECT_EQ(capture.text(), prefix("WARN", g_now) + "on standard error\n");
    EXPECT_FALSE(testing_util::fileExists(dir.file(logName("prog"))));
}

// White space of several kinds separates names, and case matters. LC_BOGUS is skipped by
// rud_setlogclass but makes rud_checklogclass answer -1. LC_CONTAINER is known yet adds no bit:
// with LC_ACTIVITY the mask is just 0x0100.
TEST(RudLogClasses, NamesAddTheirBitsAndUnknownOnesAreSkippedOrRefused) {
    const struct {
        const char* list;
        uint32_t mask;
        int check;
    } cases[] = {
        {"LC_TRACE\tLC_COMM\nLC_BOGUS LC_ACTIVITY", 0x0103, -1},
        {"LC_CONTAINER LC_ACTIVITY", 0x0100, 0},
        {"  LC_CONF\r\fLC_RECOVER\v", 0x6000, 0},
        {"", 0, 0},
        {"lc_trace", 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rud_setlogclass(c.list), c.mask) << c.list;
        EXPECT_EQ(rud_logclass, c.mask) << c.list;
        EXPECT_EQ(rud_checklogclass(c.list), c.check) << c.list;
    }
    rud_setlogclass("");
}

// An unknown number gets one fixed text from rud_strerror, while rud_perror prints the number too.
// A null or empty prefix also drops the colon.
TEST(RudErrorTexts, TextsAndPerror) {
    const struct {
        int number;
        const char* text;
    } texts[] = {{0, ""},
                 {58, "No execution user defined "},
                 {94, "The resource requirement contains invalid (dynamic resource) requirements for resource group."},
                 {95, "Unknown ANK error"},
                 {-1, "Unknown ANK error"}};
    for (const auto& t : texts) EXPECT_STREQ(rud_strerror(t.number), t.text) << t.number;

    TempDir dir;
    const struct {
        const char* prefix;
        int number;
        const char* printed;
    } cases[] = {{"x", 43, "x: Authentication failed\n"},
                 {"x", 200, "x: Unknown RUD error 200\n"},
                 {"", 1, "Bad arguments for APIs\n"},
                 {nullptr, -1, "Unknown RUD error -1\n"}};
    for (const auto& c : cases) {
        ankbase_test::StderrToFile capture(dir.file("stderr"));
        rud_errno = c.number;
        rud_perror(c.prefix);
        EXPECT_EQ(capture.text(), c.printed);
    }
    rud_errno = 0;
}

// The 7 set in the thread must not replace the 43 set here. Joining first makes the read of other
// well ordered.
TEST(RudErrorTexts, EachThreadKeepsItsOwnNumber) {
    rud_errno = 43;
    int other = -1;
    std::thread thread([&] {
        rud_errno = 7;
        other = rud_errno;
    });
    thread.join();
    EXPECT_EQ(other, 7);
    EXPECT_EQ(rud_errno, 43);
    rud_errno = 0;
}

}  // namespace
