/*
 * Checks the logging set-up from outside and the level handling from inside. The set-up cases run
 * the probe program as a child in a temporary folder, wait for it to end and read the files it
 * left, since initLogging configures a whole process. They steer its choice of folders with
 * KELO_HOME and ANK_TOP. The trace, assertion and level cases run in the test process itself and
 * work on its shared loggers, so what they set can reach later cases.
 */
#include "common/logging/Logging.h"
#include "base/VorAssert.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorUtil.h"

#include "testing/ChildProcess.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include "testing/LogCollector.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using testing_util::ChildProcess;
using testing_util::TempDir;

// initLogging builds its file names from the same call, so the expected names match without fixing
// a machine name.
std::string host() { return vor::getHostName().c_str(); }

// Runs the probe in dir with a clean logging environment and waits for it.
int runProbe(const std::string& dir, const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    // emplace adds a key only when it is absent, so a value given by the caller stays. An empty
    // value counts as unset in initLogging: with both empty the top folder becomes ".", the
    // child's working folder.
    env.emplace("KELO_HOME", "");
    env.emplace("ANK_TOP", "");
    std::vector<std::string> argv{LOG_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess probe(argv, env, dir, dir + "/probe.out");
    probe.closeInput();
    return probe.wait();
}

// The probe turns "-" into an empty application, which leaves only the component and the host in
// the file name.
TEST(LoggingSetupTest, DefaultFileInTheLogsFolderWithTheLinePattern) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    ASSERT_EQ(0, runProbe(dir.path(), {"lum", "-"}));
    std::string log = testing_util::readFile(dir.file("logs/lum." + host() + ".log"));
    // Follows the default pattern piece by piece: date, milliseconds, zone name, level, process id
    // and thread, logger, message. Digits before the colon also show that the process id took the
    // place of ${log4cxx_pid}.
    testing_util::Regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+ INFO \[\d+:[^\]]+\] probe - hello\n)");
    EXPECT_TRUE(testing_util::regexSearch(log, line)) << log;
}

TEST(LoggingSetupTest, WithoutALogsFolderTheFileIsInTheTopFolder) {
    TempDir dir;
    ASSERT_EQ(0, runProbe(dir.path(), {"lum", "-"}));
    // With no logs folder logDir becomes "./.", so the file lands directly in the working folder.
    EXPECT_TRUE(testing_util::fileExists(dir.file("lum." + host() + ".log")));
}

TEST(LoggingSetupTest, InstanceManagersOfOneApplicationGetTheirOwnIndex) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    std::map<std::string, std::string> env{{"KELO_HOME", dir.path()}};
    // With --hold the child reads its input, and so keeps its index, until closeInput below. It
    // prints ready after initLogging has returned; the loop waits for that at most 500 times 10
    // ms, about 5 seconds.
    ChildProcess first({LOG_PROBE, "tep", "A", "--hold"}, env, dir.path(), dir.file("first.out"));
    // Wait until the first holds its index.
    for (int i = 0; i < 500 && testing_util::readFile(dir.file("first.out")).find("ready") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Same component and application as the first, so only the index keeps the two file names
    // apart: 1 is taken and this run gets 2.
    ASSERT_EQ(0, runProbe(dir.path(), {"tep", "A"}, env));
    // End of input stops the first probe's getchar loop, so the wait below can return.
    first.closeInput();
    EXPECT_EQ(0, first.wait());
    EXPECT_TRUE(testing_util::fileExists(dir.file("logs/tep." + host() + ".A.1.log")));
    EXPECT_TRUE(testing_util::fileExists(dir.file("logs/tep." + host() + ".A.2.log")));
    // The logs are their owner's alone; the locks live in the stack's folder.
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(dir.file("logs/tep." + host() + ".A.1.log")).permissions());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("work/locks")));
    // Both have ended, so index 1 is free again.
    ASSERT_EQ(0, runProbe(dir.path(), {"tep", "A"}, env));
    // An index still held by an ended process would have pushed this third run on to 3.
    EXPECT_FALSE(testing_util::fileExists(dir.file("logs/tep." + host() + ".A.3.log")));
}

TEST(LoggingSetupTest, SessionManagerFileNamesTheApplication) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    // Only the component "tep" chooses an index; for "ork" it stays 0, and a 0 is left out of the
    // file name.
    ASSERT_EQ(0, runProbe(dir.path(), {"ork", "App1"}, {{"KELO_HOME", dir.path()}}));
    EXPECT_TRUE(testing_util::fileExists(dir.file("logs/ork." + host() + ".App1.log")));
}

// The two configurations write to different files, so the file that exists tells which one was
// read. initLogging looks for the ".xml" name first and reads just one of them.
TEST(LoggingSetupTest, XmlConfigurationWinsOverProperties) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("conf"));
    testing_util::writeFile(dir.file("conf/lum.log4j.properties"),
                            "log4j.rootLogger=INFO, F\nlog4j.appender.F=org.apache.log4j.FileAppender\n"
                            "log4j.appender.F.File=" + dir.file("from-properties.log") +
                                "\nlog4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                "log4j.appender.F.layout.ConversionPattern=%m%n\n");
    testing_util::writeFile(dir.file("conf/lum.log4j.properties.xml"),
                            "<?xml version=\"1.0\"?>\n<log4j:configuration xmlns:log4j=\"http://jakarta.apache.org/log4j/\">\n"
                            "<appender name=\"F\" class=\"org.apache.log4j.FileAppender\">\n"
                            "<param name=\"File\" value=\"" + dir.file("from-xml.log") + "\"/>\n"
                            "<layout class=\"org.apache.log4j.PatternLayout\"><param name=\"ConversionPattern\" value=\"%m%n\"/></layout>\n"
                            "</appender>\n<root><priority value=\"info\"/><appender-ref ref=\"F\"/></root>\n</log4j:configuration>\n");
    ASSERT_EQ(0, runProbe(dir.path(), {"lum", "-"}, {{"KELO_HOME", dir.path()}}));
    // The %m%n layout adds nothing to the message, so the whole file can be compared and a second
    // line would show.
    EXPECT_EQ("hello\n", testing_util::readFile(dir.file("from-xml.log")));
    EXPECT_FALSE(testing_util::fileExists(dir.file("from-properties.log")));
}

TEST(LoggingSetupTest, RepositoryWithTheSameTopUsesTheOrdinaryFolders) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    // This folder exists too, so the outcome rests on the two variables alone: equal values turn
    // the orchestration folders off.
    std::filesystem::create_directories(dir.file("wardo/bax/log"));
    ASSERT_EQ(0, runProbe(dir.path(), {"bax", "-"}, {{"KELO_HOME", dir.path()}, {"ANK_TOP", dir.path()}}));
    EXPECT_TRUE(testing_util::fileExists(dir.file("logs/bax." + host() + ".log")));

    // Now ANK_TOP differs from KELO_HOME, and the log goes to the orchestration folder although
    // dir still has a logs folder.
    TempDir top;
    std::filesystem::create_directories(top.file("wardo/bax/log"));
    ASSERT_EQ(0, runProbe(dir.path(), {"bax", "-"}, {{"KELO_HOME", dir.path()}, {"ANK_TOP", top.path()}}));
    EXPECT_TRUE(testing_util::fileExists(top.file("wardo/bax/log/bax." + host() + ".log")));
}

TEST(LoggingSetupTest, ErrorLineCarriesTheCatalogueText) {
    TempDir dir;
    ASSERT_EQ(0, runProbe(dir.path(), {"lum", "-", "--error"}));
    std::string log = testing_util::readFile(dir.file("lum." + host() + ".log"));
    // The low half of the probe's code 0x8d00ea62 is ea62, 60002 in decimal, the number after the
    // S. The probe's two arguments, "/nowhere" and "denied", must both be filled into the text.
    testing_util::Regex line(R"(ERROR \[\d+:[^\]]+\] probe - Code\[S60002\]: LogProbe\.cpp:\d+  probeName The directory /nowhere could not be created or is not readable and writable: denied)");
    EXPECT_TRUE(testing_util::regexSearch(log, line)) << log;
}

TEST(LogLevelTest, NumbersAndTexts) {
    // Goes one step past both ends, with -1 and 8, and through the gap at 4: such numbers are not
    // valid, yet they still give a level, OFF.
    const struct {
        int32_t number;
        log4cxx::LevelPtr level;
        bool valid;
    } cases[] = {{0, log4cxx::Level::getFatal(), true}, {1, log4cxx::Level::getError(), true},
                 {2, log4cxx::Level::getWarn(), true},  {3, log4cxx::Level::getInfo(), true},
                 {4, log4cxx::Level::getOff(), false},  {5, log4cxx::Level::getDebug(), true},
                 {6, log4cxx::Level::getAll(), true},   {7, log4cxx::Level::getAll(), true},
                 {8, log4cxx::Level::getOff(), false},  {-1, log4cxx::Level::getOff(), false}};
    for (const auto& c : cases) {
        // Levels are compared by their numeric value, so the case does not ask for the same level
        // object back.
        EXPECT_EQ(c.level->toInt(), vor::levelFromNumber(c.number)->toInt()) << c.number;
        EXPECT_EQ(c.valid, vor::isValidLevel(c.number)) << c.number;
    }
    EXPECT_EQ(5, vor::levelFromText("log_debug"));
    // Both 6 and 7 stand for ALL; the text gives 7.
    EXPECT_EQ(7, vor::levelFromText("LOG_ALL"));
    // Case does not matter but the LOG_ prefix does: "log_debug" is taken, a bare "DEBUG" is not.
    EXPECT_EQ(-1, vor::levelFromText("DEBUG"));
    EXPECT_STREQ("com_corvane_log4cxx_097::Level::getWarn()", vor::levelText(5).c_str());
    EXPECT_STREQ("com_corvane_log4cxx_097::Level::getOff()", vor::levelText(4).c_str());
    EXPECT_TRUE(vor::isKnownCategory("ork.frontend"));
    EXPECT_FALSE(vor::isKnownCategory("tranzo.Channel"));
}

// A trace line passes two gates: the tracer's inline check for TRACE, which decides whether it
// keeps a logger, and the level ALL of the line itself. DEBUG stops at the first, TRACE passes it
// and stops at the second.
TEST(TraceTest, TraceDebuggerWritesOnlyAtAll) {
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("trace.test");
    // TRACE lets the cheap threshold through, not the line at ALL.
    for (const log4cxx::LevelPtr& below : {log4cxx::Level::getDebug(), log4cxx::Level::getTrace()}) {
        testing_util::LogCollector log(logger, below);
        { VorTraceDebugger trace(logger, "scope"); }
        EXPECT_TRUE(log.lines().empty()) << below->toString();
    }
    testing_util::LogCollector log(logger, log4cxx::Level::getAll());
    { VorTraceDebugger trace(logger, "scope"); }
    // The logger handed in may be a temporary: the tracer keeps its own for the leaving line.
    { VorTraceDebugger trace(log4cxx::Logger::getLogger("trace.test"), "other"); }
    // Each tracer ends at its closing brace, so its leaving line comes before the next tracer's
    // entering line.
    EXPECT_EQ((std::vector<std::string>{"Entered scope", "Leaving scope", "Entered other", "Leaving other"}),
              log.messagesAt("ALL"));
}

TEST(TraceTest, SoftAssertionLogsWhateverTheLevelAndGoesOn) {
    testing_util::LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getOff());
    int x = 1;
    // The first check fails and must let the next statement run; the second holds and adds
    // nothing, so exactly one line is expected.
    VOR_ASSERT(x == 2);
    VOR_ASSERT(x == 1);
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_EQ("ERROR", log.lines()[0].level);
    // A find result of 0 means the message begins with this text, not merely that it contains it.
    EXPECT_EQ(0u, log.lines()[0].message.find("VOR_ASSERT: <x == 2> failed File: "));
    EXPECT_NE(std::string::npos, log.lines()[0].message.find("LoggingTest.cpp Line: "));
}

TEST(LogLevelTest, SetLogLevelByLoweredPrefix) {
    log4cxx::LoggerPtr a = log4cxx::Logger::getLogger("Ork.Front");
    log4cxx::LoggerPtr b = log4cxx::Logger::getLogger("lum.Registry");
    // Levels are the process's: an earlier run of the case set them.
    a->setLevel(nullptr);
    b->setLevel(nullptr);
    // The prefix is matched against the lowered logger name, so "ork" reaches "Ork.Front" and
    // passes over "lum.Registry".
    vor::setLogLevel("ork", 5);
    EXPECT_EQ(log4cxx::Level::getDebug()->toInt(), a->getLevel()->toInt());
    // A null level means the logger inherits from its parents, so this shows b was left alone, not
    // given some level of its own.
    EXPECT_EQ(nullptr, b->getLevel());
    vor::setAllLogLevels(1);
    EXPECT_EQ(log4cxx::Level::getError()->toInt(), b->getLevel()->toInt());
    vor::disableAllLogging();
    EXPECT_EQ(log4cxx::Level::getOff()->toInt(), log4cxx::Logger::getRootLogger()->getLevel()->toInt());
    // Goes back to INFO, because the calls above left the root logger at OFF and levels outlast
    // the case.
    vor::setAllLogLevels(3);
}

}  // namespace
