// The task's journal record: its bytes, reading it back in every version,
// rewriting it, the write failures, and removing it with what follows.
#include "servers/ork/tests/TaskDoubles.h"

#include "common/events/EventNotification.h"
#include "servers/ork/history/HistoryManager.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "profile/tests/RecordingJournal.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "interfaces/tests/WirePattern.h"

#include <ace/CDR_Stream.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using clientiftest::matchesPattern;
using recording::RecordingLookup;
using recording::RecordingQueues;
using tasktest::blockOf;
using tasktest::FakeSession;

const int32_t STORE_FULL = static_cast<int32_t>(0x890088bc);
const int32_t RECORD_DAMAGED = static_cast<int32_t>(0x89007d68);
const int32_t SESSION_WRITE_FAILED = static_cast<int32_t>(0x8a000321);

// Everything the task asks of its neighbours, in one order.
typedef std::vector<std::string> Trail;

// A session that keeps journal counters as a session does and writes what
// the task asks of it into the trail.
class JournalSession : public FakeSession {
public:
    JournalSession(uint32_t id, Trail& trail) : FakeSession(id, true), trail_(trail) {}

    void getJournalCounters(VorTaskId, bool firstWrite, std::array<uint32_t, 5>& out) override {
        if (firstWrite) ++counters[0];
        out = counters;
    }
    void takeBackJournalCount(VorTaskId) override { --counters[0]; }
    void onTaskJournaled(const ACE_CString& context, VorTaskId taskId) override {
        trail_.push_back("journaled " + std::string(context.c_str()) + " " + std::to_string(taskId));
    }
    int32_t onJournal(ISwimLookupService*, IJERequestAcceptor*) override {
        trail_.push_back("session journal");
        if (journalResult < 0)
            vor::setLastError(new VorErrorInfo(journalResult, "SSN:1", "", "", vor::ArgList()));
        return journalResult;
    }
    void onTaskRemovedFromJournal(const Ref<ITask>& task) override {
        trail_.push_back("removed from journal " + std::to_string(task->getId()));
    }
    bool isTaskHistoryLogged(const Ref<ITask>&) override { return historyWanted; }
    HistoryManager* getHistoryManager() override { return history; }
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) override {
        trail_.push_back(std::string("paging manager ") + storeName.c_str());
        return FakeSession::getPagingManager(storeName);
    }

    // Journaled, Done, Error, Canceled, Pending: the session's order.
    std::array<uint32_t, 5> counters{};
    int32_t journalResult = 0;
    bool historyWanted = false;
    HistoryManager* history = nullptr;

private:
    Trail& trail_;
};

class TrailHistory : public HistoryManager {
public:
    explicit TrailHistory(Trail& trail) : trail_(trail) {}
    int32_t queueRequest(const Ref<IHistoricable>&, bool atTail) override {
        trail_.push_back(atTail ? "history at back" : "history at front");
        return 0;
    }

private:
    Trail& trail_;
};

class TrailStore : public recording::RecordingStore {
public:
    explicit TrailStore(Trail& trail) : trail_(trail) {}
    int32_t remove(uint64_t cookie) override {
        trail_.push_back("store remove " + std::to_string(cookie));
        return RecordingStore::remove(cookie);
    }

private:
    Trail& trail_;
};

class TaskJournalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        task_store::journalFullWarnings = 0;
        lookup.store = new TrailStore(trail);
        session->history = &history;
    }
    void TearDown() override { delete vor::takeLastError(); }

    // Task 7 of session 3, Done, run once on "h1", input 10 and output 20 bytes.
    Ref<Task> sampleTask() {
        Ref<Task> task = tasktest::submitTask(Ref<ISSN>(session.get()), 7, "0123456789");
        TaskTestAccess::setSubmitTime(*task, ACE_Time_Value(1000, 5));
        task->setState(TaskRunning);
        task->setStartTime(ACE_Time_Value(1001, 0));
        task->setSiPid(1234);
        task->addRunHost("h1");
        task->setOutput(blockOf("01234567890123456789"));
        task->setEndTime(ACE_Time_Value(1002, 0));
        task->setState(TaskDone);
        return task;
    }
    std::string write(const Ref<Task>& task) {
        const size_t before = store().writes.size();
        EXPECT_EQ(0, task->onJournal(&lookup, journal.get()));
        return store().writes.size() > before ? store().writes.back().bytes : std::string();
    }
    recording::RecordingStore& store() { return *lookup.store; }

    Trail trail;
    Ref<JournalSession> session{new JournalSession(3, trail)};
    TrailHistory history{trail};
    RecordingLookup lookup;
    Ref<RecordingQueues> journal{new RecordingQueues()};
};

// The record's run-host text.
std::string runHostOf(const std::string& record) {
    uint32_t length = 0;
    std::memcpy(&length, record.data() + 48, 4);
    return record.substr(52, length - 1);
}

uint32_t wordAt(const std::string& record, size_t at) {
    uint32_t word = 0;
    std::memcpy(&word, record.data() + at, 4);
    return word;
}

TEST_F(TaskJournalTest, TheFirstRecordOfATaskHasTheFixedLayout) {
    const std::string record = write(sampleTask());
    ASSERT_EQ(132u, record.size());
    EXPECT_TRUE(matchesPattern("04000000 07000000 03000000 02000000 e8030000 05000000 e9030000 00000000 "
                               "ea030000 00000000 01?????? d2040000 03000000 683100?? ffffffffffffffff "
                               "ffffffffffffffff 0a000000 14000000 00000000 00?????? 01000000 00000000 "
                               "00000000 00000000 01000000 00?????? 01000000 00?????? 01000000 0000???? 00000000",
                               record))
        << testing_util::hexOf(record);
    // The alignment gaps are zeros.
    for (size_t gap : {41, 42, 43, 55, 85, 86, 87, 109, 110, 111, 117, 118, 119, 126, 127})
        EXPECT_EQ(0, record[gap]) << "byte " << gap;
    ASSERT_EQ(1u, store().writes.size());
    EXPECT_EQ(ISwapImageManager::NO_ENTRY, store().writes[0].cookieIn);
    EXPECT_EQ(132u, store().writes[0].length);
    EXPECT_EQ((std::vector<std::string>{"JournalingTasks"}), lookup.asked);
}

TEST_F(TaskJournalTest, TheSessionCountersGoInTheRecordsOrder) {
    session->counters = {0, 2, 3, 4, 5};
    const std::string record = write(sampleTask());
    // Journaled, Done, Error, Pending after the flag; Canceled last.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 5}),
              (std::vector<uint32_t>{wordAt(record, 88), wordAt(record, 92), wordAt(record, 96), wordAt(record, 100)}));
    EXPECT_EQ(4u, wordAt(record, record.size() - 4));
}

TEST_F(TaskJournalTest, TheSecondWriteRewritesTheRecordAndTheSessionIsToldOnce) {
    Ref<Task> task = sampleTask();
    task->setSdkContext("ctx");
    const std::string first = write(task);
    const std::string second = write(task);
    ASSERT_EQ(2u, store().writes.size());
    EXPECT_EQ(store().writes[0].cookieOut, store().writes[1].cookieIn);
    EXPECT_EQ(store().writes[0].cookieOut, store().writes[1].cookieOut);
    EXPECT_EQ(0, first[84]) << "the first record carries the flag as it was";
    EXPECT_EQ(1, second[84]);
    EXPECT_TRUE(task->isPersistNotified());
    EXPECT_TRUE(task->isJournaled());
    EXPECT_EQ(1u, wordAt(second, 88)) << "only the first write counts the task";
    EXPECT_EQ((Trail{"journaled ctx 7", "session journal", "session journal"}), trail);
    // Recoverable session: the store keeps the record across a restart.
    EXPECT_EQ(0xc0000000u, store().writes[0].attributeWord);
}

TEST_F(TaskJournalTest, ARemovedOrConfirmedTaskIsNotJournaled) {
    for (bool removed : {true, false}) {
        Ref<Task> task = sampleTask();
        if (removed)
            task->discard();
        else
            task->confirmResult();
        EXPECT_EQ(0, task->onJournal(&lookup, journal.get()));
    }
    EXPECT_TRUE(store().writes.empty());
    EXPECT_TRUE(trail.empty());
}

struct RunHostCase {
    std::vector<const char*> hosts;  // added oldest first
    uint32_t reruns;
    const char* journaled;
};

TEST_F(TaskJournalTest, AfterARerunOnlyTheEarliestHostIsJournaled) {
    const RunHostCase cases[] = {
        {{"a", "b", "c"}, 2, "a"},
        {{"a", "b", "c"}, 0, "c;b;a"},
        {{"solo"}, 1, "solo"},
        {{}, 3, ""},
    };
    for (const RunHostCase& c : cases) {
        Ref<Task> task = tasktest::submitTask(Ref<ISSN>(session.get()), 9, "in");
        for (const char* host : c.hosts) task->addRunHost(host);
        for (uint32_t i = 0; i < c.reruns; ++i) task->incrementRerunCount();
        EXPECT_EQ(c.journaled, runHostOf(write(task))) << c.reruns << " reruns";
    }
}

// The fields a rebuilt task shows.
std::string describe(Task& task) {
    TaskInfoList records;
    task.getTaskInfo(nullptr, records);
    const TaskInfo& info = records.at(0);
    return std::to_string(task.getId()) + " s" + std::to_string(task.getSessionId()) + " " +
           taskStateToString(task.getState()) + " submit " + std::to_string(info.submitTime) + "." +
           std::to_string(info.submitTimeUsec) + " start " + std::to_string(info.startTime) + " end " +
           std::to_string(info.endTime) + (task.hasStarted() ? " started" : " not-started") + " pid " +
           std::to_string(info.siPid) + " host " + info.runHost.c_str() + " pages " +
           std::to_string(task.getInputPageId()) + "/" + std::to_string(task.getOutputPageId()) + " sizes " +
           std::to_string(info.inputMsgSize) + "/" + std::to_string(info.outputMsgSize) + " reruns " +
           std::to_string(info.rerunCount) + (task.isPersistNotified() ? " notified" : " not-notified") +
           " ctx " + task.getSdkContext().c_str() + " tag " + info.taskTag.c_str() + " comment " +
           info.comment.c_str() + (task.isRerunPending() ? " rerun-pending" : "");
}

// The bytes as a body: one block, a chain cut in two, or one block whose
// first byte is not on an aligned address.
enum Shape { ONE_BLOCK, CHAIN, UNALIGNED };

ACE_Message_Block* bodyOf(const std::string& bytes, Shape shape) {
    if (shape == CHAIN) {
        ACE_Message_Block* head = blockOf(bytes.substr(0, 51));
        head->cont(blockOf(bytes.substr(51)));
        return head;
    }
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size() + 16);
    block->rd_ptr(ACE_ptr_align_binary(block->base(), 8) - block->base() + (shape == UNALIGNED ? 3 : 0));
    block->wr_ptr(block->rd_ptr());
    block->copy(bytes.data(), bytes.size());
    return block;
}

int32_t readBack(Task& task, const std::string& bytes, TaskJournalCounters& counters, Shape shape = ONE_BLOCK) {
    ACE_Message_Block* body = bodyOf(bytes, shape);
    const int32_t result = task.deserialize(body, counters);
    body->release();
    return result;
}

TEST_F(TaskJournalTest, ARecordReadsBackWholeWhateverItsShapeAndALaterVersionAsFour) {
    Ref<Task> original = sampleTask();
    original->setSdkContext("ctx");
    original->setComment("killed");
    original->setRerunPending(true);
    TaskTestAccess::setPageIds(*original, 11, 12);
    session->counters = {0, 2, 3, 4, 5};
    // As the record has it: the session is told after the first write.
    const std::string expected = describe(*original);
    const std::string bytes = write(original);
    std::string version5 = bytes;
    version5[0] = 5;
    struct Case {
        const char* what;
        const std::string& bytes;
        Shape shape;
    } cases[] = {{"one block", bytes, ONE_BLOCK}, {"a chain", bytes, CHAIN},
                 {"an unaligned block", bytes, UNALIGNED}, {"version 5", version5, ONE_BLOCK}};
    for (const Case& c : cases) {
        Ref<Task> rebuilt(new Task(100));
        TaskJournalCounters counters{};
        ASSERT_EQ(0, readBack(*rebuilt, c.bytes, counters, c.shape)) << c.what;
        EXPECT_EQ(expected, describe(*rebuilt)) << c.what;
        EXPECT_EQ((TaskJournalCounters{1, 2, 3, 4, 5}), counters) << c.what;
        EXPECT_TRUE(rebuilt->isJournaled()) << c.what;
    }
    EXPECT_EQ("7 s3 Done submit 1000.5 start 1001 end 1002 started pid 1234 host h1 pages 11/12 sizes 10/20 reruns 0 "
              "not-notified ctx ctx tag  comment killed rerun-pending",
              expected);
}

// A version-2 body: no started flag, tag, comment, rerun flag or canceled counter.
std::string version2Body() {
    ACE_OutputCDR out(size_t(256), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    out.write_ulong(2);
    out.write_ulong(8);
    out.write_ulong(3);
    out.write_long(TaskError);
    for (ACE_CDR::Long value : {2000, 1, 2001, 2, 2002, 3}) out.write_long(value);
    out.write_long(77);
    out.write_string(ACE_CString("old"));
    out.write_ulonglong(~0ull);
    out.write_ulonglong(~0ull);
    out.write_long(5);
    out.write_long(6);
    out.write_ulong(1);
    out.write_boolean(true);
    for (ACE_CDR::ULong counter : {10, 11, 12, 13}) out.write_ulong(counter);
    out.write_string(ACE_CString("c2"));
    std::string bytes;
    for (const ACE_Message_Block* block = out.begin(); block; block = block->cont())
        bytes.append(block->rd_ptr(), block->length());
    return bytes;
}

TEST_F(TaskJournalTest, AnOldRecordLeavesWhatItDoesNotCarry) {
    Ref<Task> task = tasktest::submitTask(Ref<ISSN>(session.get()), 1, "in", 0, {{"taskTag", "tagA"}});
    task->setState(TaskRunning);
    task->setStartTime(ACE_Time_Value(5, 0));
    task->setComment("kept");
    task->setRerunPending(true);
    TaskJournalCounters counters{0, 0, 0, 99, 0};
    ASSERT_EQ(0, readBack(*task, version2Body(), counters));
    EXPECT_EQ("8 s3 Error submit 2000.1 start 2001 end 2002 started pid 77 host old pages -1/-1 sizes 5/6 reruns 1 "
              "notified ctx c2 tag tagA comment kept rerun-pending",
              describe(*task));
    EXPECT_EQ((TaskJournalCounters{10, 11, 12, 99, 13}), counters);
}

TEST_F(TaskJournalTest, ARecordThatEndsEarlyOrIsDamagedIsRefusedAndChangesNothing) {
    const std::string bytes = write(sampleTask());
    std::string badState = bytes;
    badState[12] = 9;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"empty", ""},
                 {"cut after the run host", bytes.substr(0, 55)},
                 {"cut inside the version", bytes.substr(0, 2)},
                 {"cut before the canceled counter", bytes.substr(0, 128)},
                 {"a state beyond Canceled", badState}};
    for (const Case& c : cases) {
        Ref<Task> rebuilt(new Task(100));
        TaskJournalCounters counters{9, 9, 9, 9, 9};
        EXPECT_EQ(RECORD_DAMAGED, readBack(*rebuilt, c.bytes, counters)) << c.what;
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ((vor::ArgList{"100"}), error->getArguments()) << c.what;
        EXPECT_EQ(0u, rebuilt->getId()) << c.what;
        EXPECT_EQ(TaskPending, rebuilt->getState()) << c.what;
        EXPECT_EQ((TaskJournalCounters{9, 9, 9, 9, 9}), counters) << c.what;
    }
}

// The system events go to a file through the event-file plug-in.
class TaskJournalFullTest : public TaskJournalTest {
protected:
    void SetUp() override {
        TaskJournalTest::SetUp();
        ASSERT_EQ(0, vor::EventNotificationSingleton::instance()->init(""));
    }
    void TearDown() override {
        vor::EventNotificationSingleton::instance()->fini();
        TaskJournalTest::TearDown();
    }
    size_t eventsWith(const char* id) {
        std::ifstream in(events);
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find(std::string(" ") + id + " ") != std::string::npos) ++count;
        return count;
    }

    testing_util::TempDir dir;
    std::string events = dir.file("events.log");
    testing_util::ScopedEnv eventFile{"KELO_EVENT_FILE", events.c_str()};
    testing_util::ScopedEnv libDir{"ANK_LIBDIR", EVENT_PLUGIN_DIR};
    testing_util::ScopedEnv plugin{"ANK_EVENT_PLUGIN", (std::string(EVENT_PLUGIN_NAME) + "[ork]").c_str()};
    testing_util::ScopedEnv mask{"ANK_EVENT_MASK", nullptr};
    testing_util::LogCollector log{"ork.orkcore.Task", log4cxx::Level::getWarn()};
};

TEST_F(TaskJournalFullTest, AFullStoreWarnsOncePerStreakAndEveryFailureIsQueuedAgainAtTheFront) {
    Ref<Task> task = sampleTask();
    size_t warnings = 0;
    auto attempt = [&](bool fail) {
        store().writeResult = fail ? STORE_FULL : 0;
        const int32_t result = task->onJournal(&lookup, journal.get());
        delete vor::takeLastError();
        const size_t now = log.messagesAt("WARN").size();
        const bool warned = now > warnings;
        warnings = now;
        EXPECT_EQ(fail ? STORE_FULL : 0, result);
        return warned;
    };
    EXPECT_TRUE(attempt(true));
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(0u, log.messagesAt("WARN")[0].find("The journal record of task 7 of session 3 of application app1 could "
                                                 "not be written: The store has no room"))
        << log.messagesAt("WARN")[0];
    EXPECT_EQ(1u, eventsWith("75035"));
    EXPECT_FALSE(attempt(true));
    EXPECT_EQ(1u, eventsWith("75035"));
    EXPECT_EQ(2u, journal->writes.size());
    for (const RecordingQueues::Request& request : journal->writes) {
        EXPECT_FALSE(request.atBack);
        EXPECT_EQ(static_cast<IJournalable*>(task.get()), request.object.get());
    }
    EXPECT_FALSE(task->isJournaled());
    EXPECT_EQ(0u, session->counters[0]) << "a record never written is not counted";
    for (int i = 0; i < 998; ++i) attempt(false);
    EXPECT_EQ(1u, session->counters[0]) << "the record, once written, counts once";
    EXPECT_FALSE(attempt(true)) << "998 successes do not end the streak";
    attempt(false);
    EXPECT_TRUE(attempt(true)) << "the 999th success does";
}

TEST_F(TaskJournalTest, RemovingTheRecordTellsTheSessionThenQueuesHistoryAndPages) {
    Ref<Task> task = tasktest::submitTask(Ref<ISSN>(session.get()), 7, "in");
    task->setState(TaskRunning);
    task->setState(TaskError);
    write(task);
    TaskTestAccess::setPageIds(*task, 40, -1);
    session->historyWanted = true;
    trail.clear();
    EXPECT_EQ(0, task->onRemoveJournal(&lookup, journal.get()));
    EXPECT_EQ((Trail{"removed from journal 7", "session journal", "store remove 100", "history at back",
                     "paging manager PagingTasksInput"}),
              trail);
    EXPECT_FALSE(task->isJournaled());
    EXPECT_EQ((std::vector<std::string>{"delete at back"}), session->pager->texts());
    EXPECT_TRUE(journal->deletes.empty());

    // Nothing more to remove.
    trail.clear();
    EXPECT_EQ(0, task->onRemoveJournal(&lookup, journal.get()));
    EXPECT_TRUE(trail.empty());
}

TEST_F(TaskJournalTest, ATaskNeverJournaledOrWithoutHistoryAndPagesHasOnlyItsRecordRemoved) {
    Ref<Task> never = sampleTask();
    EXPECT_EQ(0, never->onRemoveJournal(&lookup, journal.get()));
    EXPECT_TRUE(trail.empty());
    EXPECT_TRUE(store().removed.empty());

    Ref<Task> plain = sampleTask();
    write(plain);
    trail.clear();
    EXPECT_EQ(0, plain->onRemoveJournal(&lookup, journal.get()));
    EXPECT_EQ((Trail{"removed from journal 7", "session journal", "store remove 100"}), trail);
}

TEST_F(TaskJournalTest, AFailedRemovalKeepsTheRecordAndIsQueuedAgainAtTheFront) {
    struct Case {
        const char* what;
        int32_t sessionResult;
        int32_t storeResult;
        int32_t expected;
        Trail trail;
    } cases[] = {
        {"the session's journal write fails", SESSION_WRITE_FAILED, 0, SESSION_WRITE_FAILED,
         {"removed from journal 7", "session journal"}},
        {"the store's removal fails", 0, static_cast<int32_t>(0x890088c1), static_cast<int32_t>(0x890088c1),
         {"removed from journal 7", "session journal", "store remove 100"}},
    };
    testing_util::LogCollector log("ork.orkcore.Task", log4cxx::Level::getError());
    for (const Case& c : cases) {
        Ref<Task> task = sampleTask();
        lookup.store = new TrailStore(trail);
        write(task);
        trail.clear();
        journal->deletes.clear();
        session->historyWanted = true;
        session->journalResult = c.sessionResult;
        store().removeResult = c.storeResult;
        EXPECT_EQ(c.expected, task->onRemoveJournal(&lookup, journal.get())) << c.what;
        delete vor::takeLastError();
        EXPECT_EQ(c.trail, trail) << c.what;
        EXPECT_TRUE(task->isJournaled()) << c.what;
        ASSERT_EQ(1u, journal->deletes.size()) << c.what;
        EXPECT_FALSE(journal->deletes[0].atBack) << c.what;
        EXPECT_EQ(static_cast<IJournalable*>(task.get()), journal->deletes[0].object.get()) << c.what;
        session->journalResult = 0;
    }
    EXPECT_EQ(2u, log.messagesAt("ERROR").size());
}

}  // namespace
