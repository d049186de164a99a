// The replay recorder as the instance manager drives it: requests sent to a
// service process go in through the registry, failure events come from the
// error handling, and the test reads the replay logs, scripts and system
// events that come out.
#include "servers/tep/daemon/replay/tests/ReplayTestSupport.h"
#include "servers/tep/daemon/replay/SerlManager.h"

#include "testing/ChildProcess.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"
#include "servers/tep/daemon/replay/SerlMultiManager.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/VorUtil.h"

#include <sys/time.h>
#include <unistd.h>

using namespace replay_test;

namespace {

const int32_t REPLAY_LOG_WRITTEN = 75064;
const int32_t DIRECTORY_FAILED = static_cast<int32_t>(0x8900ea62u);
const ServiceMethod METHOD_INVOKE_NUMBER = static_cast<ServiceMethod>(5);

std::string host() { return vor::getHostName().c_str(); }

int32_t failure(tep::ServiceProperty& property, ServiceMethod method = METHOD_INVOKE_NUMBER,
                DebugAction action = DEBUG_ACTION_WRITE_REPLAY_FILES, bool perform = true) {
    return tep::SerlMultiManager::instance()->notifyServiceEvent("timeout after 5 seconds", method, property, action,
                                                                 perform);
}

class ReplayRecorderTest : public ReplayTest {};

TEST_F(ReplayRecorderTest, FullRecordingAppendsEverySentRequestToOneLogWithItsScript) {
    testing_util::ScopedEnv quoted("KELO_REPLAY_TEST_VALUE", "it's $HOME\nand more");
    testing_util::ScopedEnv credential("ANK_SERVICE_CREDENTIAL", "do-not-copy");
    tep::ServiceProperty& full = property("k1", "A", "S", "4242", "full");
    for (const char* token : {"1", "3"}) ASSERT_EQ(0, send(full, token));
    ASSERT_EQ(0, send(full, "5", 20));

    const std::vector<std::string> logs = logsOf("A", "S");
    ASSERT_EQ(1u, logs.size());
    const std::string directory = home.path() + "/work/serl/A/S/";
    EXPECT_TRUE(testing_util::regexMatch(logs[0], testing_util::Regex(directory + "A\\.S\\." + host() +
                                                     "\\.4242\\.[0-9]{4}-[0-9]{2}-[0-9]{2}\\.[0-9]{2}h\\.[0-9]{2}m\\."
                                                     "[0-9]{2}s\\.[0-9]{3}ms\\.serl")))
        << logs[0];
    const std::vector<Record> records = readLog(logs[0]);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ((std::vector<std::string>{"1", "3", "5"}), tokensOf(records));
    for (const Record& record : records) {
        EXPECT_EQ(1, record.event);
        EXPECT_EQ(1u, record.version);
        EXPECT_TRUE(record.checksumRight);
        EXPECT_EQ(record.message.size(), record.bodysize);
    }
    EXPECT_EQ(requestOf("5", 20), records[2].message);
    EXPECT_EQ("01000000 01000000 01000000 05000000 28000000 80f41972", hex(records[2].header));

    const std::string base = logs[0].substr(0, logs[0].size() - std::string(".serl").size());
    const std::string script = base + ".env.sh";
    ASSERT_TRUE(testing_util::fileExists(script));
    EXPECT_EQ(0600u, modeOf(logs[0]));
    EXPECT_EQ(0600u, modeOf(script));
    EXPECT_EQ(0700u, modeOf(directory));
    EXPECT_EQ(0700u, modeOf(home.path() + "/work/serl"));
    EXPECT_EQ(std::string::npos, testing_util::readFile(script).find("do-not-copy"));

    // Sourced in a shell that has neither variable of its own.
    const std::string out = home.file("sourced");
    testing_util::ChildProcess shell(
        {"/bin/sh", "-c",
         "unset KELO_REPLAY_TEST_VALUE ANK_SERVICE_CREDENTIAL KELO_SERVICE_EVENT_REPLAY_LOG; "
         "script=$1; out=$2; shift 2; . \"$script\" >/dev/null; "
         "printf '%s|%s|%s' \"$KELO_REPLAY_TEST_VALUE\" \"$KELO_SERVICE_EVENT_REPLAY_LOG\" "
         "\"${ANK_SERVICE_CREDENTIAL-unset}\" > \"$out\"",
         "sh", script, out});
    ASSERT_EQ(0, shell.wait());
    EXPECT_EQ("it's $HOME\nand more|" + logs[0] + "|unset", testing_util::readFile(out));

    // A new recorder for the key opens a new log.
    ASSERT_EQ(0, tep::SerlMultiManager::instance()->removeSerlManager(full));
    nextMillisecond();
    ASSERT_EQ(0, send(full, "7"));
    const std::vector<std::string> after = logsOf("A", "S");
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ(3u, readLog(after[0]).size());
    EXPECT_EQ(std::vector<std::string>{"7"}, tokensOf(readLog(after[1])));
    EXPECT_TRUE(events->messagesOf(REPLAY_LOG_WRITTEN).empty());
}

TEST_F(ReplayRecorderTest, CustomizedRecordingWritesWhatAFreshProcessNeedsAfterAFailure) {
    struct Case {
        std::vector<std::string> sent;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        // Updates join one chain; a second invoke replaces the first with its interrupt.
        {{"1", "3", "5", "17a", "17b", "7a", "8", "7b"}, {"1", "3", "5", "17a", "17b", "7b"}},
        {{"7", "8"}, {"7", "8"}},
        {{"17", "8"}, {"17", "8"}},
        // An interrupt before any other request has nothing to follow.
        {{"8", "1"}, {"1"}},
        {{"7", "6"}, {"6"}},
        {{"1", "3", "5a", "17", "7", "6", "5b"}, {"1", "3", "5b"}},
        {{"1", "3", "5", "17", "7", "6", "4"}, {"1", "3", "4"}},
        {{"1", "3a", "5", "17", "7", "3b"}, {"1", "3b"}},
        {{"1a", "3", "5", "2", "0", "1b"}, {"1b"}},
        {{"1", "3", "4", "2", "0"}, {"1", "3", "4", "2", "0"}},
        {{"1", "9", "3"}, {"1", "3"}},
        {{}, {}},
    };
    testing_util::LogCollector log("tep.backend.SerlManager", log4cxx::Level::getDebug());
    int index = 0;
    for (const Case& c : cases) {
        const std::string service = "S" + std::to_string(index++);
        SCOPED_TRACE(service);
        tep::ServiceProperty& customized = property(service, "A", service, "4242", "customized");
        for (const std::string& token : c.sent) ASSERT_EQ(0, send(customized, token));
        EXPECT_TRUE(logsOf("A", service).empty());
        const size_t eventsBefore = events->messagesOf(REPLAY_LOG_WRITTEN).size();
        ASSERT_EQ(0, failure(customized));

        const std::vector<std::string> logs = logsOf("A", service);
        ASSERT_EQ(1u, logs.size());
        const std::vector<Record> records = readLog(logs[0]);
        EXPECT_EQ(c.written, tokensOf(records));
        for (const Record& record : records) EXPECT_EQ(2, record.event);
        EXPECT_TRUE(testing_util::fileExists(logs[0].substr(0, logs[0].size() - 5) + ".env.sh"));
        const std::vector<std::string> raised = events->messagesOf(REPLAY_LOG_WRITTEN);
        ASSERT_EQ(eventsBefore + 1, raised.size());
        for (const std::string& part : {std::string("timeout after 5 seconds"), std::string("invoke"),
                                        std::string("writeServiceEventReplayFiles"), logs[0]})
            EXPECT_NE(std::string::npos, raised.back().find(part)) << raised.back();
    }
    EXPECT_TRUE(log.contains("DEBUG", "SerlManager::interruptService Interrupt doesn't follow a valid state: <-1>."));
}

TEST_F(ReplayRecorderTest, EveryQualifyingFailureWritesANewLogWithWhatIsKept) {
    tep::ServiceProperty& customized = property("k", "A", "S", "4242", "customized");
    ASSERT_EQ(0, send(customized, "1"));
    ASSERT_EQ(0, failure(customized));
    nextMillisecond();
    ASSERT_EQ(0, send(customized, "3"));
    ASSERT_EQ(0, failure(customized));
    nextMillisecond();
    ASSERT_EQ(0, failure(customized));

    const std::vector<std::string> logs = logsOf("A", "S");
    ASSERT_EQ(3u, logs.size());
    EXPECT_EQ(std::vector<std::string>{"1"}, tokensOf(readLog(logs[0])));
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), tokensOf(readLog(logs[1])));
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), tokensOf(readLog(logs[2])));
    EXPECT_EQ(3u, events->messagesOf(REPLAY_LOG_WRITTEN).size());
}

TEST_F(ReplayRecorderTest, ASecondLogWithinTheSameMillisecondGetsANameOfItsOwn) {
    tep::ServiceProperty& customized = property("k", "A", "S", "4242", "customized");
    const auto millisecond = [] {
        timeval now{};
        gettimeofday(&now, nullptr);
        return static_cast<long long>(now.tv_sec) * 1000 + now.tv_usec / 1000;
    };
    // Tried until both names are made within one millisecond of the stamp.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        ACE_CString directory, first, second;
        const long long before = millisecond();
        tep::SerlManager::makeReplayLogPath(customized, directory, first);
        testing_util::writeFile((directory + first + ".serl").c_str(), "");
        tep::SerlManager::makeReplayLogPath(customized, directory, second);
        if (millisecond() != before) continue;
        EXPECT_STRNE(first.c_str(), second.c_str());
        EXPECT_FALSE(testing_util::fileExists((directory + second + ".serl").c_str())) << "a name of its own";
        return;
    }
    GTEST_SKIP() << "no two names were made within one millisecond";
}

TEST_F(ReplayRecorderTest, FailuresThatDoNotAskForReplayFilesWriteNothing) {
    struct Case {
        const char* name;
        const char* setting;
        ServiceMethod method;
        DebugAction action;
        bool perform;
    };
    const Case cases[] = {
        {"method 0", "customized", static_cast<ServiceMethod>(0), DEBUG_ACTION_WRITE_REPLAY_FILES, true},
        {"method 9", "customized", static_cast<ServiceMethod>(9), DEBUG_ACTION_WRITE_REPLAY_FILES, true},
        {"action none", "customized", METHOD_INVOKE_NUMBER, DEBUG_ACTION_NONE, true},
        {"not performed", "customized", METHOD_INVOKE_NUMBER, DEBUG_ACTION_WRITE_REPLAY_FILES, false},
        {"setting none", "none", METHOD_INVOKE_NUMBER, DEBUG_ACTION_WRITE_REPLAY_FILES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tep::ServiceProperty& instance = property(c.name, "A", "S", "4242", c.setting);
        ASSERT_EQ(0, send(instance, "1"));
        ASSERT_EQ(0, failure(instance, c.method, c.action, c.perform));
    }
    EXPECT_TRUE(filesBelow(home.path(), ".serl").empty());
    EXPECT_TRUE(filesBelow(home.path(), ".env.sh").empty());
    EXPECT_TRUE(events->messagesOf(REPLAY_LOG_WRITTEN).empty());
}

TEST_F(ReplayRecorderTest, NamesThatWouldLeaveTheReplayFolderAndUnusableFoldersWriteNothing) {
    struct Case {
        const char* application;
        const char* service;
        const char* pid;
    };
    const Case cases[] = {
        {"..", "S", "1"}, {"a/b", "S", "1"}, {"", "S", "1"}, {".", "S", "1"},
        {"A", "..", "1"}, {"A", "x\ny", "1"}, {"A", "S", "../../1"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.application) + " " + c.service + " " + c.pid);
        const std::string key = "k" + std::to_string(index++);
        tep::ServiceProperty& customized = property(key, c.application, c.service, c.pid, "customized");
        ASSERT_EQ(0, send(customized, "1"));
        EXPECT_EQ(DIRECTORY_FAILED, failure(customized));
        tep::ServiceProperty& full = property(key + "f", c.application, c.service, c.pid, "full");
        EXPECT_EQ(DIRECTORY_FAILED, send(full, "1"));
        // No further attempt: the request is dropped.
        EXPECT_EQ(0, send(full, "3"));
    }
    EXPECT_TRUE(filesBelow(home.path(), ".serl").empty());
    EXPECT_TRUE(filesBelow(home.path(), ".env.sh").empty());
    EXPECT_TRUE(filesBelow(home.path() + "/work/serl", "").empty());
    EXPECT_FALSE(testing_util::fileExists(home.path() + "/work/1"));

    // A replay folder that cannot be made.
    testing_util::writeFile(home.file("plain"), "a file");
    testing_util::ScopedEnv underAFile("KELO_HOME", home.file("plain").c_str());
    tep::TepEnvironment::instance().forgetEnvironment();
    tep::ServiceProperty& blocked = property("blocked", "A", "S", "1", "customized");
    ASSERT_EQ(0, send(blocked, "1"));
    EXPECT_EQ(DIRECTORY_FAILED, failure(blocked));
    EXPECT_TRUE(filesBelow(home.path(), ".serl").empty());
    EXPECT_TRUE(events->messagesOf(REPLAY_LOG_WRITTEN).empty());
}

TEST_F(ReplayRecorderTest, WithoutKeloHomeTheLogGoesBelowTheWorkingDirectory) {
    testing_util::ScopedEnv unset("KELO_HOME", nullptr);
    tep::TepEnvironment::instance().forgetEnvironment();
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    ASSERT_EQ(0, chdir(home.path().c_str()));
    tep::ServiceProperty& full = property("k", "A", "S", "4242", "full");
    const int32_t sent = send(full, "1");
    tep::SerlMultiManager::instance()->removeAllSerlManagers();
    ASSERT_EQ(0, chdir(previous));
    EXPECT_EQ(0, sent);
    const std::vector<std::string> logs = logsOf("A", "S");
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(std::vector<std::string>{"1"}, tokensOf(readLog(logs[0])));
}

}  // namespace
