/*
 * Drives the process-wide notifier through the event library and compares its two outputs: the log
 * lines caught by an appender and the lines a plug-in writes to a file in a temporary folder.
 * Settings reach the code as environment variables held by scoped objects, so a test sets them
 * before it calls init. The notifier outlives each test, which is why the fixture ends the
 * library's use afterwards. The last tests call the level step through a derived class and check
 * the event table directly.
 */
#include "common/events/EventErrors.h"
#include "common/events/EventNotification.h"
#include "common/events/EventTable.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

// Holds copies of the level name and message, so it stays valid after the logging event is gone.
struct LogLine {
    std::string level;
    std::string text;
};

class CollectingAppender : public log4cxx::AppenderSkeleton {
public:
    std::vector<LogLine> lines;
    void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
        lines.push_back({event->getLevel()->toString(), event->getMessage()});
    }
    void close() override {}
    // The raw message is stored, so no layout is needed. This also keeps the expected texts free
    // of formatting.
    bool requiresLayout() const override { return false; }
};

// Splits at line ends, and a final line end adds no empty entry. The mask test counts on a file
// that was never written giving no lines.
std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> result;
    std::istringstream in(testing_util::readFile(path));
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Takes ownership of the thread's last error, so the caller need not delete it. Places that call
// takeLastError directly delete the result themselves.
std::unique_ptr<IVorErrorInfo> lastError() { return std::unique_ptr<IVorErrorInfo>(vor::takeLastError()); }

// The process's notifier with its log lines collected, a temporary library
// folder holding the reference plug-in as "modA" and "modB", and the event
// settings cleared; every test ends the library's use again.
class EventNotificationTest : public ::testing::Test {
protected:
    // The message catalogue is loaded once for the suite, since the first test compares a text
    // filled from it.
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        appender = std::make_shared<CollectingAppender>();
        logger->addAppender(appender);
        // Debug level is needed because several tests look for the notifier's trace lines, not
        // only for event lines.
        logger->setLevel(log4cxx::Level::getDebug());
        // Keeps the lines from also going to the appenders of parent loggers.
        logger->setAdditivity(false);
        // The same plug-in is copied under two names so that the trace lines and the load order
        // can tell the modules apart.
        std::filesystem::copy_file(EVENT_FILE_PLUGIN, dir.file("modA"));
        std::filesystem::copy_file(EVENT_FILE_PLUGIN, dir.file("modB"));
    }

    void TearDown() override {
        // Also runs after tests that never called init or already called fini, which is fine
        // because fini then does nothing but return 0.
        notifier->fini();
        // The logger is shared by the whole process, so an appender left here would go on
        // collecting during later tests.
        logger->removeAppender(appender);
    }

    // The collected lines that begin with the text.
    std::vector<LogLine> logged(const std::string& prefix) const {
        std::vector<LogLine> found;
        // A reverse search from position 0 can match only at the start of the line, so a prefix
        // found further inside does not count.
        for (const LogLine& line : appender->lines)
            if (line.text.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    // Plug-ins modA[p1]modB[p2] from the temporary folder.
    void configurePlugins(const char* plugins = "modA[p1]modB[p2]") {
        // emplace destroys the old holder before it makes the new one, so the end of the old one
        // cannot undo the new value.
        libDir.emplace("ANK_LIBDIR", dir.path().c_str());
        pluginText.emplace("ANK_EVENT_PLUGIN", plugins);
    }

    vor::EventNotification* notifier = vor::EventNotificationSingleton::instance();
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("kelo.common.EventAgent");
    std::shared_ptr<CollectingAppender> appender;
    // Must stay ahead of eventFile and the variables below: members are initialised in the order
    // of declaration, and the file path is built from this folder.
    TempDir dir;
    std::string eventFile = dir.file("events.log");
    ScopedEnv fileVariable{"KELO_EVENT_FILE", eventFile.c_str()};
    ScopedEnv mask{"ANK_EVENT_MASK", nullptr};
    // Optional so that configurePlugins can replace the holder within a test. The null value
    // leaves the variable unset.
    std::optional<ScopedEnv> libDir{std::in_place, "ANK_LIBDIR", nullptr};
    std::optional<ScopedEnv> pluginText{std::in_place, "ANK_EVENT_PLUGIN", nullptr};
};

TEST_F(EventNotificationTest, PluginsLoadFromTheLibraryFolderAndSeeTheEvent) {
    configurePlugins();
    ASSERT_EQ(0, notifier->init(""));
    EXPECT_EQ(1u, logged("EventNotification::loadPlugins Loading plugin module <" + dir.file("modA") +
                         "> with parameter <p1>").size());
    EXPECT_EQ(1u, logged("EventNotification::loadPlugins Loading plugin module <" + dir.file("modB") +
                         "> with parameter <p2>").size());

    // Only two of the five texts are given. They fill the process and address places of the
    // catalogue message.
    ASSERT_EQ(0, notifier->triggerEventInterface(vor::EventInfo(75003, "4242", "tranzo:tcp||127.0.0.1:7000")));

    const std::string message = "A session manager went down (process 4242, address tranzo:tcp||127.0.0.1:7000).";
    std::vector<LogLine> lines = logged("Code[S");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("ERROR", lines[0].level);
    EXPECT_EQ("Code[S75003]: " + message, lines[0].text);
    std::vector<std::string> written = fileLines(eventFile);
    // One event gives one line for each loaded plug-in, in the order of the plug-in setting: p1
    // first, then p2.
    ASSERT_EQ(2u, written.size());
    const char* parameters[] = {"[p1]", "[p2]"};
    for (size_t i = 0; i < 2; ++i) {
        // Only the end of the line is compared, so whatever the plug-in writes in front is left
        // open. The 2 behind the name is the event's level, which the log shows as ERROR.
        std::string expected = std::string(" eventtest VOR 75003 EVENT_SYS_ORK_DOWN 2 ") + parameters[i] + " " + message;
        // Stops the test on a line that is too short. Without it the unsigned subtraction below
        // would wrap round and substr would throw.
        ASSERT_GT(written[i].size(), expected.size());
        EXPECT_EQ(expected, written[i].substr(written[i].size() - expected.size())) << written[i];
    }
}

TEST_F(EventNotificationTest, PluginTextsWithoutAWholeItemLoadNothing) {
    // The texts cover a missing closing bracket, no brackets, nothing at all, and a closing
    // bracket ahead of the opening one. In each case the loop in loadPlugins ends on its first
    // pass and init succeeds.
    for (const char* text : {"modA[p1", "modA", "", "modA]p1["}) {
        configurePlugins(text);
        appender->lines.clear();
        EXPECT_EQ(0, notifier->init("")) << text;
        EXPECT_TRUE(logged("EventNotification::loadPlugins Loading").empty()) << text;
        // The library is in use here but has no plug-in, so raising succeeds without the event
        // file appearing.
        EXPECT_EQ(0, notifier->raiseEvent(75003, "m"));
        EXPECT_FALSE(testing_util::fileExists(eventFile)) << text;
        // Ends the library's use so that the next text starts with a fresh init.
        notifier->fini();
    }
}

// The first case fails at the first item, the second after modA has loaded, and the third on
// length alone. Each must name the item that failed, not the whole setting.
TEST_F(EventNotificationTest, AModuleThatDoesNotLoadFailsInitWithItsPathAndParameter) {
    const std::string missingDir = dir.file("d");
    // 300 characters exceed the limit of 259 whatever the length of the temporary folder's path.
    // The error must still carry the path uncut.
    const std::string longName(300, 'x');
    struct Case {
        std::string libDir;
        std::string plugins;
        std::string failedPath;
        std::string failedParameter;
    } cases[] = {
        {missingDir, "modA[p1]modB[p2]", missingDir + "/modA", "p1"},
        {dir.path(), "modA[p1]gone[p2]", dir.file("gone"), "p2"},
        {dir.path(), longName + "[p3]", dir.file(longName), "p3"},
    };
    for (const Case& c : cases) {
        // These holders override the fixture's unset variables for one pass only.
        ScopedEnv libDirVariable("ANK_LIBDIR", c.libDir.c_str());
        ScopedEnv pluginVariable("ANK_EVENT_PLUGIN", c.plugins.c_str());
        EXPECT_EQ(vor::EVENT_PLUGIN_NOT_LOADED, notifier->init("")) << c.plugins;
        std::unique_ptr<IVorErrorInfo> error = lastError();
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(vor::EVENT_PLUGIN_NOT_LOADED, error->getCode());
        ASSERT_EQ(2u, error->getArguments().size());
        EXPECT_EQ(c.failedPath, error->getArguments()[0].c_str());
        EXPECT_EQ(c.failedParameter, error->getArguments()[1].c_str());
        // Not initialised: the event is logged, never handed on.
        EXPECT_EQ(0, notifier->raiseEvent(75003, "m"));
        EXPECT_FALSE(testing_util::fileExists(eventFile));
    }
    // The failure of modA ended the list, so modB was not even attempted.
    EXPECT_TRUE(logged("EventNotification::loadPlugins Loading plugin module <" + missingDir + "/modB>").empty());
}

// The three codes stand for the three levels: 75001 is information (4), 75004 a warning (3) and
// 75003 an error (2). LOG_WARNING gives threshold 3, so only 75004 and 75003 are written.
TEST_F(EventNotificationTest, MaskSetsTheThreshold) {
    configurePlugins("modA[p]");
    struct Case {
        const char* mask;  // null: unset
        std::vector<int32_t> written;
    } cases[] = {
        {"LOG_INFO", {75001, 75004, 75003}},
        {"LOG_WARNING", {75004, 75003}},
        {"LOG_ERR", {75003}},
        {"log_info", {}},
        {"anything", {}},
        {nullptr, {75001, 75004, 75003}},
    };
    for (const Case& c : cases) {
        ScopedEnv maskVariable("ANK_EVENT_MASK", c.mask);
        // Each case counts the file's lines from zero. Removing a file that does not exist is no
        // error.
        std::filesystem::remove(eventFile);
        appender->lines.clear();
        ASSERT_EQ(0, notifier->init(""));
        // An event held back by the threshold still returns 0, so only the file shows the
        // difference.
        for (int32_t code : {75001, 75004, 75003}) ASSERT_EQ(0, notifier->raiseEvent(code, "m"));
        std::vector<std::string> lines = fileLines(eventFile);
        ASSERT_EQ(c.written.size(), lines.size()) << (c.mask ? c.mask : "(unset)");
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(std::string::npos, lines[i].find(" VOR " + std::to_string(c.written[i]) + " "));
        // An unset mask leaves initEventFramework by its early return, which writes a different
        // closing line.
        std::string leave = c.mask ? std::string("EventNotification::initEventFramework Leave with event mask ") + c.mask
                                   : std::string("EventNotification::initEventFramework Leave:...");
        EXPECT_EQ(1u, logged(leave).size()) << leave;
        notifier->fini();
    }
}

// 75026 and 75027 are reserved, 75000 and 75066 lie just outside the numbered events, and 0 and
// the negative code check that nothing is taken by its digits alone.
TEST_F(EventNotificationTest, RefusedCodesAnswerTheErrorAndLogNothing) {
    for (int32_t code : {75026, 75027, 75000, 75066, 0, -75003}) {
        EXPECT_EQ(vor::EVENT_CODE_NOT_ACCEPTED, notifier->raiseEvent(code, "m")) << code;
        std::unique_ptr<IVorErrorInfo> error = lastError();
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(vor::EVENT_CODE_NOT_ACCEPTED, error->getCode());
        ASSERT_EQ(1u, error->getArguments().size());
        EXPECT_EQ(std::to_string(code), error->getArguments()[0].c_str());
        // The same refusal must come through the record form, although it formats a message before
        // raiseEvent checks the code.
        EXPECT_EQ(vor::EVENT_CODE_NOT_ACCEPTED, notifier->triggerEventInterface(vor::EventInfo(code, "a")));
        delete vor::takeLastError();
    }
    EXPECT_TRUE(logged("Code[S").empty());
}

// Nothing is initialised here, so raiseEvent has to find the level without the library's help.
// 75009 stands twice in the table and must still give a single line.
TEST_F(EventNotificationTest, WithoutInitEventsAreLoggedAtTheirLevel) {
    struct Case {
        int32_t code;
        const char* level;
    } cases[] = {{75001, "INFO"}, {75004, "WARN"}, {75003, "ERROR"}, {75009, "ERROR"}, {75065, "ERROR"}};
    for (const Case& c : cases) {
        appender->lines.clear();
        EXPECT_EQ(0, notifier->raiseEvent(c.code, "text"));
        std::vector<LogLine> lines = logged("Code[S");
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(c.level, lines[0].level) << c.code;
        EXPECT_EQ("Code[S" + std::to_string(c.code) + "]: text", lines[0].text);
    }
}

TEST_F(EventNotificationTest, AfterFiniEventsAreOnlyLogged) {
    configurePlugins("modA[p]");
    ASSERT_EQ(0, notifier->init(""));
    ASSERT_EQ(0, notifier->raiseEvent(75003, "before"));
    ASSERT_EQ(0, notifier->fini());
    EXPECT_EQ(0, notifier->raiseEvent(75003, "after"));
    // Only "before" reached the plug-in. "after" is found in the log alone.
    EXPECT_EQ(1u, fileLines(eventFile).size());
    EXPECT_EQ(1u, logged("Code[S75003]: after").size());
    // A second fini still answers 0.
    EXPECT_EQ(0, notifier->fini());
}

// The codes are written as plain numbers, so a changed constant makes this test fail. In the
// second row "/opt" only has to be present, because the missing plug-in setting is reported before
// a path is built.
TEST_F(EventNotificationTest, MissingSettingsAreReportedWithoutTheErrorBit) {
    struct Case {
        const char* libDir;
        const char* plugins;
        int32_t expected;
        const char* argument;
        const char* trace;
    } cases[] = {
        {nullptr, "modA[p]", 62007, "ANK_LIBDIR",
         "EventNotification::loadPlugins failed to get ANK_LIBDIR from RUDAPI rud_getconfparam."},
        {"/opt", nullptr, 62008, "ANK_EVENT_PLUGIN",
         "EventNotification::loadPlugins failed to get ANK_EVENT_PLUGIN from RUDAPI rud_getconfparam."},
    };
    for (const Case& c : cases) {
        ScopedEnv libDirVariable("ANK_LIBDIR", c.libDir);
        ScopedEnv pluginVariable("ANK_EVENT_PLUGIN", c.plugins);
        EXPECT_EQ(c.expected, notifier->init(""));
        std::unique_ptr<IVorErrorInfo> error = lastError();
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(c.expected, error->getCode());
        ASSERT_EQ(1u, error->getArguments().size());
        EXPECT_STREQ(c.argument, error->getArguments()[0].c_str());
        EXPECT_EQ(1u, logged(c.trace).size());
    }
}

TEST_F(EventNotificationTest, APluginThatFailsAnEventMakesRaiseFailAfterTheLogLine) {
    configurePlugins("modA[p]");
    // The folder is never created, so the plug-in cannot open its file there. The variable is set
    // before init, so it is in place when the module loads.
    std::string unwritable = dir.file("no-such-folder/events.log");
    ScopedEnv elsewhere("KELO_EVENT_FILE", unwritable.c_str());
    ASSERT_EQ(0, notifier->init(""));
    EXPECT_EQ(vor::EVENT_TRIGGER_FAILED, notifier->raiseEvent(75003, "lost"));
    std::unique_ptr<IVorErrorInfo> error = lastError();
    ASSERT_NE(nullptr, error);
    ASSERT_EQ(1u, error->getArguments().size());
    EXPECT_STREQ("lost", error->getArguments()[0].c_str());
    // The line is there despite the failure because raiseEvent logs before it triggers.
    EXPECT_EQ(1u, logged("Code[S75003]: lost").size());
}

// Four threads raise 50 events each, so 200 lines are expected. The mutex in raiseEvent keeps the
// calls apart, and a lost or broken line would show in the count or in the text check.
TEST_F(EventNotificationTest, ConcurrentRaisersEachWriteOneWholeLine) {
    configurePlugins("modA[p]");
    ASSERT_EQ(0, notifier->init(""));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t]() {
            for (int i = 0; i < 50; ++i)
                notifier->triggerEventInterface(vor::EventInfo(75017, "app", std::to_string(t * 100 + i).c_str(), "r"));
        });
    // The file is read only after the last thread has ended.
    for (std::thread& thread : threads) thread.join();
    std::vector<std::string> lines = fileLines(eventFile);
    ASSERT_EQ(200u, lines.size());
    for (const std::string& line : lines) EXPECT_NE(std::string::npos, line.find(" of application app was aborted: r"));
}

// The level step on its own: the table never holds the levels 0, 1 or 5.
class ExposedNotification : public vor::EventNotification {
public:
    using vor::EventNotification::logEvent;
};

// Uses its own object instead of the singleton, never initialised, since logEvent needs neither
// the library nor the flag. VOR_GUARDED stands in for the public operation and turns the thrown
// error into a code.
TEST_F(EventNotificationTest, LogLevelsOfTheEventLevels) {
    ExposedNotification exposed;
    struct Case {
        int32_t level;
        int32_t expected;
        const char* logLevel;  // null: no line
    } cases[] = {{0, 0, nullptr},
                 {1, 0, "FATAL"},
                 {4, 0, "INFO"},
                 {5, vor::EVENT_LEVEL_INVALID, nullptr},
                 {-1, vor::EVENT_LEVEL_INVALID, nullptr}};
    for (const Case& c : cases) {
        appender->lines.clear();
        EXPECT_EQ(c.expected, VOR_GUARDED([&]() -> int32_t {
                      exposed.logEvent(c.level, 75001, "m");
                      return 0;
                  })) << c.level;
        // Discards the error a refused level leaves behind, so it is not carried into the next
        // case.
        delete vor::takeLastError();
        std::vector<LogLine> lines = logged("Code[S");
        ASSERT_EQ(c.logLevel ? 1u : 0u, lines.size()) << c.level;
        if (c.logLevel) {
            EXPECT_EQ(c.logLevel, lines[0].level);
        }
    }
}

// Stands outside the fixture, so it loads the catalogue itself. The 68 rows are the 65 accepted
// codes, the two reserved ones and the second row of 75009.
TEST(EventTableTest, RowsCodesAndCatalogueTexts) {
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    ASSERT_EQ(68, vor::eventDefinitionCount());
    int runaways = 0;
    for (int i = 0; i < vor::eventDefinitionCount(); ++i) {
        const event_def& row = vor::eventDefinitions()[i];
        EXPECT_STREQ("VOR", row.component);
        EXPECT_TRUE(row.level >= 2 && row.level <= 4) << row.code;
        EXPECT_EQ(1, row.reserved1);
        EXPECT_EQ(1, row.reserved2);
        EXPECT_STREQ("", row.description);
        if (row.code == 75009) ++runaways;
    }
    EXPECT_EQ(2, runaways);
    // Every code the system raises: the numbered events, the client
    // listener's 31017 (an error) and the minimum-services policy's 32053 (a
    // warning).
    std::vector<int32_t> codes{31016, 31017, 31018, 32052, 32053, 32054};
    // Runs past both ends of the numbered events, so the codes just outside 75001 to 75065 are
    // checked as refused too.
    for (int32_t code = 74990; code <= 75070; ++code) codes.push_back(code);
    for (int32_t code : codes) {
        bool accepted = (code >= 75001 && code <= 75065 && code != 75026 && code != 75027) || code == 31017 || code == 32053;
        EXPECT_EQ(accepted, vor::isAcceptedEvent(code)) << code;
        if (accepted) {
            EXPECT_NE(0, vor::definedEventLevel(code)) << code;
            EXPECT_FALSE(vor::messageText(code).empty()) << "no catalogue text for event " << code;
        }
    }
    // A reserved code still has a level in the table. Only isAcceptedEvent keeps it from being
    // raised.
    EXPECT_EQ(2, vor::definedEventLevel(75026));
    EXPECT_EQ(2, vor::definedEventLevel(31017));
    EXPECT_EQ(3, vor::definedEventLevel(32053));
}

}  // namespace
