#include "servers/ork/persistence/JournalingManager.h"
#include "servers/ork/persistence/PagingManager.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/tests/RecoveryDoubles.h"
#include "profile/SessionMetadataConfig.h"
#include "testing/StoreProfile.h"
#include "servers/ork/persistence/SwimCookie.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace {

using persist_test::ARMDouble;
using persist_test::CallLog;
using persist_test::RecordingJournalable;

const char* const JOURNAL_RECOVERY_TEST_LOGGER = "ork.paging.JournalingManager";
const std::vector<ACE_CString> JOURNAL_RECOVERY_TEST_JOURNALS = {"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"};
const char* const SESSIONS = "JournalingSessions";
const char* const TASKS = "JournalingTasks";
const char* const METADATA = "JournalingSessionTagConfig";

// The handle of a one-block message in block b of a store's first element.
uint64_t block(uint32_t b) { return swim::makeHandle(swim::makeCookie(0, b, false), 0); }

std::string hex(uint64_t value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

std::string session(int id, uint64_t common, bool consistent = true) {
    return "session " + std::to_string(id) + " " + hex(common) + (consistent ? " 1" : " 0");
}
std::string task(int sessionId, uint64_t input, uint64_t output) {
    return "task " + std::to_string(sessionId) + " " + hex(input) + " " + hex(output);
}

struct Record {
    const char* store;
    std::string bytes;
};

struct Collected {
    std::vector<uint64_t> inputs, outputs, common;
};

class JournalRecoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override { dir = folder.path(); }

    Ref<IApplicationProfile> profile() { return store_test::profileWithStoresIn(dir); }

    // Journals the records, in order, through a manager on the folder; the
    // session tag "tagA" with priority 7 goes first.
    void journal(const std::vector<Record>& records) {
        Ref<IJERequestAcceptor> manager = createJournalingManager(JOURNAL_RECOVERY_TEST_JOURNALS, profile());
        Ref<SessionMetadataConfig> tag(new SessionMetadataConfig("tagA"));
        tag->setPriority(7);
        manager->queueRequest(tag.get(), true);
        CallLog ignored;
        for (const Record& record : records)
            manager->queueRequest(new RecordingJournalable(ignored, "r", record.bytes, record.store), true);
        manager->startup();
        manager->cleanup(false);
    }

    // Recovers the journal in a fresh manager with a fresh profile.
    Collected recover(CallLog& calls, Ref<IApplicationProfile>& recoveredProfile) {
        recoveredProfile = profile();
        Ref<IJERequestAcceptor> manager = createJournalingManager(JOURNAL_RECOVERY_TEST_JOURNALS, recoveredProfile);
        Collected collected;
        manager->init();
        manager->recover(new ARMDouble(calls, recoveredProfile), collected.inputs, collected.outputs,
                         collected.common);
        manager->cleanup(false);
        return collected;
    }

    // The handle a new message gets in the store after the paging managers
    // were given the collected handles.
    std::vector<uint64_t> nextHandlesAfterPagingRecovery(const Collected& collected) {
        Ref<IPERequestAcceptor> tasks = createPagingManager({"PagingTasksInput", "PagingTasksOutput"}, profile());
        Ref<IPERequestAcceptor> common = createPagingManager({"PagingCommonData"}, profile());
        tasks->recover("PagingTasksInput", collected.inputs);
        tasks->recover("PagingTasksOutput", collected.outputs);
        common->recover("PagingCommonData", collected.common);
        std::vector<uint64_t> next;
        for (auto store : {std::make_pair(tasks, "PagingTasksInput"), std::make_pair(tasks, "PagingTasksOutput"),
                           std::make_pair(common, "PagingCommonData")}) {
            Ref<ISwapImageManager> swim;
            EXPECT_EQ(0, dynamic_cast<ISwimLookupService*>(store.first.get())->getSwim(store.second, swim));
            store_test::Chain chain = store_test::chainOf({"x"});
            uint64_t handle = ISwapImageManager::NO_ENTRY;
            EXPECT_EQ(0, swim->write(chain.get(), 1, PagingAttributes(), handle));
            next.push_back(handle);
        }
        tasks->cleanup(true);
        common->cleanup(true);
        return next;
    }

    testing_util::TempDir folder;
    std::string dir;  // where the stores live
};

TEST_F(JournalRecoveryTest, RecordsThatAreNotRebuiltAreDroppedLoggedAndRemovedAndGiveNoHandles) {
    // A session tag that does not read back, and two good sessions (written
    // out of id order) with three tasks.
    const std::vector<Record> metadata = {{METADATA, "xx"}};
    const std::vector<Record> good = {
        {SESSIONS, session(2, persist_test::NONE)},
        {SESSIONS, session(1, block(1))},
        {TASKS, task(1, block(0), block(0))},
        {TASKS, task(2, block(2), persist_test::NONE)},
        {TASKS, task(1, persist_test::NONE, block(1))},
    };
    struct Case {
        const char* what;
        std::vector<Record> bad;
        const char* level;
        std::string line;  // the start of the line that reports the drop
        bool withGoodSessions;
    };
    const Case cases[] = {
        {"a task whose session is missing",
         {{TASKS, task(9, block(1), block(2))}},
         "DEBUG",
         "JournalingManager::recover " + std::string(vor::formatMessage(37010, "9").c_str()),
         true},
        {"a task whose record does not read back", {{TASKS, "task 1"}}, "WARN", "Code[S35041]", true},
        {"a session failing its check, with its task",
         {{SESSIONS, session(3, block(0), false)}, {TASKS, task(3, block(1), block(2))}},
         "WARN",
         "Code[S32042]",
         true},
        {"a record that gives no session", {{SESSIONS, "nosession"}}, "WARN", "JournalingManager::recover The session record <", true},
        {"a record whose session cannot be built", {{SESSIONS, "failsession"}}, "WARN", "Code[S32040]", true},
        {"task records without any session record",
         {{TASKS, task(1, block(0), block(0))}, {TASKS, task(2, block(2), block(1))}},
         "DEBUG",
         "JournalingManager::recover " + std::string(vor::formatMessage(37010, "1").c_str()),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::TempDir caseFolder;
        dir = caseFolder.path();
        std::vector<Record> records = metadata;
        if (c.withGoodSessions) records.insert(records.end(), good.begin(), good.end());
        records.insert(records.end(), c.bad.begin(), c.bad.end());
        journal(records);

        CallLog calls;
        Ref<IApplicationProfile> recovered;
        testing_util::LogCollector log(JOURNAL_RECOVERY_TEST_LOGGER, log4cxx::Level::getDebug());
        const Collected collected = recover(calls, recovered);

        bool reported = false;
        for (const std::string& line : log.messagesAt(c.level)) reported = reported || line.find(c.line) == 0;
        EXPECT_TRUE(reported) << c.level << " " << c.line;
        Ref<SessionMetadataConfig> tag;
        ASSERT_TRUE(recovered->findSessionMetadataConfig("tagA", tag));
        uint32_t priority = 0;
        EXPECT_TRUE(tag->getPriority(priority));
        EXPECT_EQ(7u, priority);

        std::vector<std::string> registered;
        for (const std::string& call : calls.all())
            if (call.rfind("register", 0) == 0) registered.push_back(call);
        if (c.withGoodSessions) {
            EXPECT_EQ((std::vector<std::string>{"register 1", "register 2"}), registered) << "by ascending id";
            EXPECT_EQ((std::vector<uint64_t>{block(0), block(2)}), collected.inputs);
            EXPECT_EQ((std::vector<uint64_t>{block(0), block(1)}), collected.outputs);
            EXPECT_EQ(std::vector<uint64_t>{block(1)}, collected.common);
            // Only the good sessions' blocks are marked: the next message takes the lowest other one.
            EXPECT_EQ((std::vector<uint64_t>{block(1), block(2), block(0)}), nextHandlesAfterPagingRecovery(collected));
        } else {
            EXPECT_TRUE(registered.empty());
            EXPECT_TRUE(collected.inputs.empty() && collected.outputs.empty() && collected.common.empty());
        }

        // A second start finds only what was rebuilt.
        CallLog again;
        testing_util::LogCollector secondLog(JOURNAL_RECOVERY_TEST_LOGGER, log4cxx::Level::getInfo());
        const Collected second = recover(again, recovered);
        size_t built = 0, tasks = 0;
        for (const std::string& call : again.all()) {
            built += call.rfind("build", 0) == 0;
            tasks += call.rfind("add task", 0) == 0;
        }
        EXPECT_EQ(c.withGoodSessions ? 2u : 0u, built);
        EXPECT_EQ(c.withGoodSessions ? 3u : 0u, tasks);
        EXPECT_EQ(collected.inputs, second.inputs);
        EXPECT_TRUE(secondLog.contains("INFO", vor::formatMessage(37018, "1").c_str())) << "the bad tag is gone";
        EXPECT_TRUE(secondLog.contains("INFO", vor::formatMessage(37008, c.withGoodSessions ? "3" : "0").c_str()));
    }
}

TEST_F(JournalRecoveryTest, RecordsAreHandledInHandleOrderAndTasksReachTheirSessionsWithTheirCounters) {
    journal({{SESSIONS, session(5, persist_test::NONE)},
             {SESSIONS, session(4, persist_test::NONE)},
             {TASKS, task(4, persist_test::NONE, persist_test::NONE)},
             {TASKS, task(5, persist_test::NONE, persist_test::NONE)}});
    CallLog calls;
    Ref<IApplicationProfile> recovered;
    testing_util::LogCollector log(JOURNAL_RECOVERY_TEST_LOGGER, log4cxx::Level::getInfo());
    const Collected collected = recover(calls, recovered);
    const uint64_t firstSession = block(0), secondSession = block(1);
    EXPECT_EQ((std::vector<std::string>{"build " + hex(firstSession) + " " + session(5, persist_test::NONE),
                                        "build " + hex(secondSession) + " " + session(4, persist_test::NONE),
                                        "add task to 4 counters 1 2 3 4 4", "add task to 5 counters 1 2 3 4 5",
                                        "check 4", "register 4", "check 5", "register 5"}),
              calls.all());
    EXPECT_TRUE(collected.inputs.empty() && collected.outputs.empty() && collected.common.empty())
        << "handles that are all ones are never collected";
    std::vector<std::string> expected;
    for (const ACE_CString& text :
         {vor::messageText(37017), vor::formatMessage(37018, "1"), vor::messageText(37003),
          vor::formatMessage(37004, "2"), vor::messageText(37005), vor::formatMessage(37006, "2"),
          vor::messageText(37007), vor::formatMessage(37008, "2"), vor::messageText(37009), vor::messageText(37011)})
        expected.push_back("JournalingManager::recover " + std::string(text.c_str()));
    EXPECT_EQ(expected, log.messagesAt("INFO"));
}

}  // namespace
