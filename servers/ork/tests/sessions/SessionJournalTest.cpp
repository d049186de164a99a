// The session's journal record, its writing and removal, rebuilding a
// session from it with the check of its counts, and its history row.
#include "testing/ErrorExpectations.h"
#include "testing/EventFile.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/JournalingManager.h"
#include "profile/tests/RecordingJournal.h"
#include "testing/TempDir.h"
#include "servers/ork/tests/SessionFixture.h"

#include <ace/CDR_Stream.h>

#include <chrono>
#include <future>
#include <sstream>

namespace {

using sessiontest::RecordingHistoryLogger;
using testing_util::LogCollector;

// Bytes from groups of hexadecimal digits.
std::string bytesOf(const std::string& hex) {
    // Whitespace is dropped first, so groups may be spaced freely. Two digits then make a byte:
    // "e8030000" becomes e8 03 00 00, which read little-endian is 1000. A single digit left over
    // at the end is ignored, and a pair that does not start with a hexadecimal digit makes stoi
    // throw.
    std::string bytes, digits;
    for (char c : hex)
        if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// The version-4 record of session 1 ("s", type "T", user "u", Open, results
// fetched, created 1000, priority 5, last activity 1000, no common data,
// service "svc"), with the journal counters, the state and the pending count
// at the given places.
std::string sampleRecord() {
    // These 21 zero words fill the bytes 68 to 151, between the 17 words before them and the 9
    // after. Together that is 47 words or 188 bytes. Texts are stored with a length that counts
    // the terminating zero and are padded to four bytes, so "s" takes 8 bytes.
    std::string groups;
    for (int i = 0; i < 21; ++i) groups += "00000000";
    return bytesOf("04000000 02000000 73000000 02000000 54000000 02000000 75000000 01000000 00000000 00000000 "
                   "e8030000 00000000 ffffffff ffffffff 05000000 00000000 e8030000" +
                   groups +
                   "01000000 00000000 00000000 02000000 01000000 00000000 04000000 73766300 00000000");
}

// Writes a 32-bit little-endian value into the record at the offset.
void put(std::string& record, size_t offset, uint32_t value) {
    // Lowest byte first: 6 at offset 128 gives 06 00 00 00 in the bytes 128 to 131. The record
    // must already hold offset + 4 bytes, since nothing here makes it longer.
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Offsets of the sample's fields.
constexpr size_t STATE = 32;
// The offsets hold for this sample alone. A longer name, type or user would move every field
// behind it. This one is the sixteenth of the zero words that start at byte 68.
constexpr size_t NUM_JOURNALED = 128;
constexpr size_t CONFIRMED_DONE = 132;
constexpr size_t CONFIRMED_ERROR = 136;
constexpr size_t LAST_REMOVED = 140;
// The third word after the zero words, which end at byte 152.
constexpr size_t PENDING = 160;
// The last word of the record, behind the service text, so a longer service name would move it
// too.
constexpr size_t CONFIRMED_CANCELED = 184;

struct Block {
    // copy() advances the write pointer, so the block's length is that of the bytes and leaves out
    // the spare one. The spare byte gives even the empty record, used when cutting at 0, a buffer
    // of some size. The block holds its own copy, so a temporary string may be passed.
    explicit Block(const std::string& bytes) : block(bytes.size() + 1) { block.copy(bytes.data(), bytes.size()); }
    ACE_Message_Block block;
};

class SessionJournalTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        // These counters belong to the process and not to a session, so they would carry warnings
        // from one test into the next.
        ssn_store::journalFullWarnings = 0;
        ssn_store::commonDataPageFullWarnings = 0;
    }

    // A session rebuilt from the record, as recovery makes it.
    Ref<SSN> rebuild(const std::string& record) {
        // The 100 is the place of the record in the store; later writes hand it back as cookieIn.
        // A record that cannot be read makes deserialize raise an error, which leaves this method
        // and is caught by raisedBy in the tests.
        Ref<SSN> session(new SSN(int64_t(100), Ref<IARM>(arm.get()), 0));
        Block block(record);
        session->deserialize(&block.block);
        return session;
    }

    // init() leaves the recoverable session waiting for its first write: the client has not been
    // told of it, and nothing reaches the store until a test calls onJournal itself. The type must
    // be one the fixture's profile knows.
    Ref<SSN> durable(const char* type = "Durable") {
        Request request;
        request.type = type;
        Ref<SSN> session = create(request);
        session->init();
        return session;
    }

    // Stands in for the journal stores and records what is written and removed. Each test gets a
    // fresh fixture object, so writes[0] is the first write of that test.
    recording::RecordingLookup lookup;
};

TEST_F(SessionJournalTest, TheRecordReadsBackAndIsWrittenTheSame) {
    Ref<SSN> session = rebuild(sampleRecord());
    EXPECT_EQ("s", std::string(session->getName().c_str()));
    EXPECT_EQ("T", std::string(session->getType().c_str()));
    EXPECT_EQ("u", std::string(session->getSubmissionUser().c_str()));
    EXPECT_EQ(1u, session->getId());
    EXPECT_EQ(SessionOpen, session->getState());
    EXPECT_EQ(1000, session->getCreateTime());
    EXPECT_EQ(5, session->getPriority());
    EXPECT_EQ("svc", std::string(session->getServiceName().c_str()));
    EXPECT_TRUE(session->isRecoverable()) << "taken from the profile by the type";
    EXPECT_TRUE(session->isTaskHistoryLogged(sessiontest::makeTask(session.get(), 1, TaskDone)))
        << "the type's task history setting (all by default), taken from the profile";
    EXPECT_FALSE(session->hasCommonData());

    // Writing straight after reading must give the same bytes, which also covers fields that have
    // no getter called above.
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    ASSERT_EQ(1u, lookup.store->writes.size());
    const recording::RecordingStore::Write& write = lookup.store->writes[0];
    EXPECT_EQ(sampleRecord(), write.bytes);
    // 47 words of four bytes. The spare byte of Block is not part of it.
    EXPECT_EQ(188u, write.length);
    EXPECT_EQ(100u, write.cookieIn) << "the record is rewritten where it lies";
    EXPECT_EQ(0xc0000000u, write.attributeWord);
}

TEST_F(SessionJournalTest, AWrittenRecordReadsBackWhole) {
    Ref<SSN> session = durable();
    // The failed instance and the suspension move the session away from its defaults, so the round
    // trip has more than a fresh session to carry.
    SSNTestAccess::addFailedTep(*session, "h1", "7");
    session->suspend("why");
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    Ref<SSN> again = rebuild(lookup.store->writes.back().bytes);
    EXPECT_EQ(SessionSuspended, again->getState());
    EXPECT_EQ(session->getCreateTime(), again->getCreateTime());
    ASSERT_EQ(0, again->onJournal(&lookup, arm->journal.get()));
    // Both sessions write through the same lookup, so writes[0] is from the first session and
    // back() from the rebuilt one. Equal bytes mean that nothing was lost or changed on the way.
    EXPECT_EQ(lookup.store->writes[0].bytes, lookup.store->writes.back().bytes);
}

TEST_F(SessionJournalTest, AVersionTwoRecordLeavesTheNewerFieldsAtTheirDefaults) {
    // The byte order is fixed because the record is little-endian whatever machine the test runs
    // on.
    ACE_OutputCDR out(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    out.write_ulong(2);
    for (const char* text : {"s", "T", "u"}) out.write_string(text);
    out.write_ulong(4);              // id
    out.write_long(SessionClosed);   // state
    out.write_boolean(true);         // results sent as they come
    out.write_ulong(2000);           // created
    out.write_ulong(0);              // retries
    out.write_ulonglong(~0ull);      // no common data
    out.write_ulong(9);              // priority
    out.write_ulong(0);
    out.write_ulong(2000);
    // The fields are read by position, so this order, with the counters in the middle, is the
    // format itself. Moving one line would make a different record.
    for (uint32_t counter : {3u, 1u, 0u, 0u, 3u}) out.write_ulong(counter);
    out.write_boolean(true);
    out.write_string("done");
    out.write_ulong(2);  // pending inputs
    out.write_long(TaskDone);
    out.write_string("tag");
    // The stream may spread its data over a chain of blocks, so they are joined by following
    // cont() to the end.
    std::string bytes;
    for (const ACE_Message_Block* block = out.begin(); block; block = block->cont())
        bytes.append(block->rd_ptr(), block->length());
    Ref<SSN> session = rebuild(bytes);
    EXPECT_EQ(4u, session->getId());
    EXPECT_EQ("tag", std::string(session->getTag().c_str()));
    EXPECT_EQ("", std::string(session->getServiceName().c_str()));
    // The record says Closed, and an ended session keeps the pending count it was stored with.
    EXPECT_EQ(2, session->getNumPending());
    SessionInfo info;
    ASSERT_TRUE(session->getSessionInfo(nullptr, info));
    EXPECT_EQ(0, info.totNumRerunTask);
    EXPECT_EQ(0, info.totRunTime);
    EXPECT_EQ(0u, info.totInputMsgSize);
    EXPECT_EQ(0u, info.commonDataSize);
}

TEST_F(SessionJournalTest, EveryCutOfTheRecordIsRefused) {
    const std::string record = sampleRecord();
    // Runs from the empty record to one byte short of the whole, 0 to 187. Each cut must be
    // refused with the same code, including those that end exactly between two fields.
    for (size_t length = 0; length < record.size(); ++length) {
        RaisedError refused = raisedBy([&] { rebuild(record.substr(0, length)); });
        // ASSERT stops at the first cut that is not refused, and the message gives its length.
        ASSERT_EQ(code(0x89007d67), refused.code) << "cut at " << length;
    }
    // A text length beyond the bytes there.
    std::string damaged = record;
    // Offset 4 holds the length of the name, the first text. The new value of 2147483647 is far
    // beyond the 188 bytes of the record.
    put(damaged, 4, 0x7fffffff);
    EXPECT_EQ(code(0x89007d67), raisedBy([&] { rebuild(damaged); }).code);
    // A version no writer made.
    put(damaged = record, 0, 9);
    // The record was copied afresh before the version was set, so the damaged text length is gone
    // and the version alone causes the refusal.
    EXPECT_EQ(code(0x89007d67), raisedBy([&] { rebuild(damaged); }).code);
}

TEST_F(SessionJournalTest, OnlyAnEndedSessionKeepsItsPendingInputs) {
    for (int32_t state : {SessionOpen, SessionSuspended, SessionClosed, SessionAborted}) {
        std::string record = sampleRecord();
        put(record, STATE, static_cast<uint32_t>(state));
        // Each of the four states gets the same stored count of 3. Open and suspended sessions
        // must come back with 0, closed and aborted ones with 3.
        put(record, PENDING, 3);
        Ref<SSN> session = rebuild(record);
        const bool ended = state == SessionClosed || state == SessionAborted;
        EXPECT_EQ(ended ? 3 : 0, session->getNumPending()) << sessionStateToString(state);
    }
}

// The journaled count must equal the confirmed tasks plus those that came back: 2 done, 1 failed,
// 1 canceled and 1 pending make 5. With 6 journaled one is unaccounted for, and the error names
// session 1, the 6 and the 5.
TEST_F(SessionJournalTest, TheCountsAreCheckedAfterRecovery) {
    const struct {
        const char* name;
        uint32_t journaled;
        uint32_t lastRemoved;
        int32_t result;
    } cases[] = {
        {"counts that add up", 5, 0, 0},
        {"one more journaled than accounted for, its task gone", 6, 42, code(0x89007d2a)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string record = sampleRecord();
        put(record, NUM_JOURNALED, c.journaled);
        put(record, CONFIRMED_DONE, 2);
        put(record, CONFIRMED_ERROR, 1);
        put(record, CONFIRMED_CANCELED, 1);
        put(record, LAST_REMOVED, c.lastRemoved);
        // The counts are put into the bytes before rebuilding, so they take the same way in as in
        // a real recovery.
        Ref<SSN> session = rebuild(record);
        // One pending task comes back from the journal.
        ASSERT_EQ(0, session->addTask(Ref<ITask>(new sessiontest::StoredTask(3, TaskPending, 7, -1)),
                                      std::array<uint32_t, 5>{c.journaled, 2, 1, 1, 0}));
        // Has to come after addTask: without the returned task the first case would account for 4
        // of its 5 tasks.
        EXPECT_EQ(c.result, session->checkSelfConsistency());
        if (c.result == 0) {
            EXPECT_EQ(2, session->getNumDone());
            EXPECT_EQ(1, session->getNumError());
            EXPECT_EQ(1, session->getNumCanceled());
        } else {
            EXPECT_EQ((std::vector<std::string>{"1", "6", "5"}), lastError().arguments);
        }
    }
}

TEST_F(SessionJournalTest, TheFirstWriteAnnouncesTheSessionOnce) {
    Ref<SSN> session = durable();
    // A recoverable session is not announced by init(), since its record has to be written first.
    EXPECT_TRUE(frontEnd->created.empty());
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    EXPECT_EQ(1u, frontEnd->created.size());
    EXPECT_EQ((sessiontest::Pairs{{"recoverable", "true"}}), frontEnd->created[0]);
    // The second write names the place the first one was given, so the record is replaced and not
    // stored twice.
    EXPECT_EQ(100u, lookup.store->writes[1].cookieIn);
}

TEST_F(SessionJournalTest, AClientThatCannotBeToldEndsTheSession) {
    frontEnd->createdResult = code(0x89007919);
    Ref<SSN> session = durable();
    // The write itself succeeds, so onJournal returns 0 although the session ends. The failure
    // shows in the session's state and in what the front end is told.
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    EXPECT_EQ(SessionAborted, session->getState());
    ASSERT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ(code(0x89007919), frontEnd->terminated[0].code);
    // The session's id with the state it had before it was aborted.
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{1, SessionOpen}}), arm->aborted);
}

TEST_F(SessionJournalTest, AFullJournalIsWarnedAboutOnceAndTheWriteGoesBack) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    LogCollector log("ork.orkcore.SSN", log4cxx::Level::getWarn());
    Ref<SSN> session = durable();
    // Once announced, no client is waiting for the creation, so a failed write is retried. Without
    // this line the first failure would end the session, as the next test shows.
    SSNTestAccess::markAnnounced(*session);
    // Drops what init() queued, so that the two entries counted below come from the two failed
    // writes.
    arm->journal->writes.clear();
    lookup.store->writeResult = code(0x890088bc);
    EXPECT_EQ(code(0x890088bc), session->onJournal(&lookup, arm->journal.get()));
    EXPECT_EQ(code(0x890088bc), session->onJournal(&lookup, arm->journal.get()));
    EXPECT_EQ(1u, log.messagesAt("WARN").size());
    const std::vector<std::string> raised = events.messagesOf(75034);
    // Two failed writes, but one event and one warning.
    ASSERT_EQ(1u, raised.size());
    // The event's texts come application first.
    EXPECT_NE(std::string::npos, raised[0].find("The journal record of session app1 of application 1 could not"))
        << raised[0];
    ASSERT_EQ(2u, arm->journal->writes.size());
    // Being put at the back lets other waiting writes go before the one that failed.
    for (const auto& write : arm->journal->writes) EXPECT_TRUE(write.atBack);
    EXPECT_EQ(1, ssn_store::journalFullWarnings.load());
    EXPECT_EQ(0, ssn_store::commonDataPageFullWarnings.load()) << "paging counts on its own";
    // The session was marked as announced by hand, and the retries must not announce it.
    EXPECT_TRUE(frontEnd->created.empty());
}

// A session its client still waits for is refused with the reason when its
// journal record cannot be written, instead of being retried while the client waits.
TEST_F(SessionJournalTest, AJournalThatCannotBeWrittenRefusesTheSessionBeingCreated) {
    // Unlike in the test before, the session is not marked as announced, so its client counts as
    // still waiting.
    Ref<SSN> session = durable();
    arm->journal->writes.clear();
    lookup.store->writeResult = code(0x890088bc);
    EXPECT_EQ(code(0x890088bc), session->onJournal(&lookup, arm->journal.get()));
    EXPECT_EQ(SessionAborted, session->getState());
    ASSERT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ(code(0x890088bc), frontEnd->terminated[0].code);
    EXPECT_TRUE(frontEnd->created.empty());
    EXPECT_TRUE(arm->journal->writes.empty()) << "not written again";
}

// The client's side is told that its session is refused without the
// session's lock held: the front end's end of a session takes its channel's
// lock, which a messaging thread may hold while it creates this very session
// and waits for the session's lock.
TEST_F(SessionJournalTest, TheClientIsToldOfARefusedCreationWithoutTheSessionsLock) {
    // Two ways for a creation to fail: the write fails, or the write succeeds and the announcement
    // fails. Both end in the same call to the front end.
    const struct {
        const char* name;
        int32_t writeResult;
        int32_t createdResult;
    } cases[] = {{"the journal record cannot be written", code(0x890088bc), 0},
                 {"the client cannot be told of the creation", 0, code(0x89007919)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lookup.store->writeResult = c.writeResult;
        frontEnd->createdResult = c.createdResult;
        Ref<SSN> session = durable();
        // Declared outside the callback on purpose. The destructor of a future from std::async
        // waits for its thread, so a local one would block inside the callback for good if the
        // session's lock were held there.
        std::future<int32_t> reader;
        bool lockFree = false;
        frontEnd->onTerminate = [&] {
            // Another thread has to ask, because the calling thread might be able to take a lock
            // it already holds. launch::async forces a real thread; a deferred call would not run
            // until somebody waited for it.
            reader = std::async(std::launch::async, [&] { return session->getPriority(); });
            // If the lock is held, the wait runs out after 30 seconds and lockFree stays false, so
            // the test fails instead of hanging.
            lockFree = reader.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        };
        session->onJournal(&lookup, arm->journal.get());
        // The callback refers to locals of this round, so it must not outlive them.
        frontEnd->onTerminate = nullptr;
        EXPECT_EQ(SessionAborted, session->getState());
        EXPECT_TRUE(lockFree);
        // The future is valid only if the callback ran. Waiting here ends the reader before the
        // session it uses goes out of scope.
        if (reader.valid()) reader.wait();
    }
}

// A session announced as soon as it is made (nothing to write first) whose
// client cannot be told: the client's side is ended without the session's
// lock too, and the creation fails with the reason.
TEST_F(SessionJournalTest, TheClientOfASessionAnnouncedAtOnceIsEndedWithoutTheSessionsLock) {
    frontEnd->createdResult = code(0x89007919);
    // The default type is not recoverable, so there is no record to write and init() makes the
    // announcement itself.
    Ref<SSN> session = create();
    std::future<int32_t> reader;
    bool lockFree = false;
    frontEnd->onTerminate = [&] {
        reader = std::async(std::launch::async, [&] { return session->getPriority(); });
        lockFree = reader.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };
    // init() raises its error as an exception, and the guard turns it into the code compared here.
    EXPECT_EQ(code(0x89007919), VOR_GUARDED([&]() -> int32_t {
                  session->init();
                  return 0;
              }));
    // The guard leaves the error stored as the last one. Taking it out passes ownership to the
    // caller, hence the delete.
    delete vor::takeLastError();
    frontEnd->onTerminate = nullptr;
    ASSERT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ(code(0x89007919), frontEnd->terminated[0].code);
    EXPECT_TRUE(lockFree);
    if (reader.valid()) reader.wait();
}

TEST_F(SessionJournalTest, ARemovedSessionIsNeverWrittenAgain) {
    Ref<SSN> session = durable("DurableAll");
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    // The history takes the logger over through a Ref. The plain pointer is just for reading the
    // rows and is good as long as the history keeps the logger.
    RecordingHistoryLogger* rows = new RecordingHistoryLogger();
    arm->history.setLogger("session", Ref<IHistoryLogger>(rows));
    // Closing queues the removal of the record but does not carry it out; that happens in
    // onRemoveJournal, which the test calls further down.
    session->close();
    ASSERT_FALSE(arm->journal->deletes.empty());
    EXPECT_TRUE(rows->rows.empty()) << "a recoverable session's row comes with the removal";
    // A write still queued behind the removal writes nothing.
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    EXPECT_EQ(1u, lookup.store->writes.size());
    ASSERT_EQ(0, session->onRemoveJournal(&lookup, arm->journal.get()));
    // The place that is freed is the one the first write was given.
    EXPECT_EQ((std::vector<uint64_t>{100}), lookup.store->removed);
    EXPECT_EQ(1u, rows->rows.size());
    // After the removal the place may no longer be used, so a late write must succeed without
    // touching the store.
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    EXPECT_EQ(1u, lookup.store->writes.size());
}

TEST_F(SessionJournalTest, AFailedRemovalGoesBackBehindTheOthers) {
    Ref<SSN> session = durable();
    ASSERT_EQ(0, session->onJournal(&lookup, arm->journal.get()));
    session->close();
    // Drops the entry made by close(), so the one checked below can only come from the failed
    // removal.
    arm->journal->deletes.clear();
    lookup.store->removeResult = code(0x890088bb);
    EXPECT_EQ(code(0x890088bb), session->onRemoveJournal(&lookup, arm->journal.get()));
    ASSERT_EQ(1u, arm->journal->deletes.size());
    EXPECT_TRUE(arm->journal->deletes[0].atBack);
}

TEST_F(SessionJournalTest, TasksCarryTheJournalCounters) {
    Ref<SSN> session = durable();
    std::array<uint32_t, 5> counters{};
    // The flag says whether this is the task's first write. Task 1 is counted once although it is
    // written twice, and task 2 brings the first counter to 2.
    session->getJournalCounters(1, true, counters);
    session->getJournalCounters(1, false, counters);
    session->getJournalCounters(2, true, counters);
    EXPECT_EQ((std::array<uint32_t, 5>{2, 0, 0, 0, 0}), counters);
    // A first write that failed is not counted; its retry counts it.
    session->getJournalCounters(3, true, counters);
    // The failed first write of task 3 had raised the counter to 3; this brings it back to 2.
    session->takeBackJournalCount(3);
    session->getJournalCounters(3, false, counters);
    EXPECT_EQ((std::array<uint32_t, 5>{2, 0, 0, 0, 0}), counters);
    // Adding the state to 10 gives each task an id of its own. The removals leave the journaled
    // count at 2, and the other four counters end at 1 each although five tasks are removed.
    for (TaskState state : {TaskDone, TaskError, TaskCanceled, TaskPending, TaskRunning})
        session->onTaskRemovedFromJournal(sessiontest::makeTask(session.get(), 10 + state, state));
    session->getJournalCounters(3, false, counters);
    EXPECT_EQ((std::array<uint32_t, 5>{2, 1, 1, 1, 1}), counters);
}

TEST_F(SessionJournalTest, TheHistoryRowOfAKilledSession) {
    const char* const columns[] = {
        "sessionId", "sessionName", "appName", "consumer", "priority", "state", "pendTasks", "runTasks", "doneTasks",
        "errTasks", "cancelTasks", "numInstances", "userName", "comment", "failIfTaskFail", "recoverable",
        "persistSessionHistory", "persistTaskHistory", "sessionType", "createTime", "endTime", "lastTaskErrorTime",
        "retryLimit", "service", "sessionTag", "sessionRetryLimit", "totNumRerunTask", "totTaskRerunTime",
        "totRunTime", "totInputMsgSize", "totOutputMsgSize", "commonDataSize", "totTaskWaitTime", "hostPidPairs"};
    for (const char* type : {"Plain", "HistoryNone"}) {
        SCOPED_TRACE(type);
        // A new logger for each type, so a row from the round before cannot be taken for one of
        // this round.
        RecordingHistoryLogger* rows = new RecordingHistoryLogger();
        arm->history.setLogger("session", Ref<IHistoryLogger>(rows));
        Request request;
        request.type = type;
        Ref<SSN> session = create(request);
        session->init();
        SSNTestAccess::addFailedTep(*session, "h1", "7");
        SSNTestAccess::addFailedTep(*session, "h2", "8");
        // The text given here comes back in the row's comment column.
        session->kill("application shutdown", true, nullptr);
        if (std::string(type) == "HistoryNone") {
            EXPECT_TRUE(rows->rows.empty());
            // This type writes no session history, so there is no row to look at.
            continue;
        }
        // This session is not recoverable, so its row is written when it is killed and does not
        // wait for a journal removal. ASSERT guards the access to rows[0].
        ASSERT_EQ(1u, rows->rows.size());
        const HistoryRecord& row = rows->rows[0];
        // The size together with the check of each name means that the row has exactly the 34
        // columns above. A new column has to be added to the list and to this number.
        EXPECT_EQ(34u, row.size());
        for (const char* column : columns) EXPECT_EQ(1u, row.count(column)) << column;
        const std::pair<const char*, const char*> values[] = {
            {"sessionId", "1"},      {"state", "Aborted"},   {"comment", "application shutdown"},
            {"runTasks", "0"},       {"numInstances", "0"},  {"sessionType", "Plain"},
            {"appName", "app1"},     {"consumer", "/c1"},    {"recoverable", "false"},
            {"failIfTaskFail", "true"}, {"retryLimit", "4"}, {"sessionRetryLimit", "6"},
            {"hostPidPairs", "h2|8;h1|7;"},
        };
        // Values are compared as text, so numbers and flags appear in their written form, such as
        // "4" and "false".
        for (const auto& value : values) EXPECT_EQ(value.second, std::string(row.at(value.first).c_str())) << value.first;
    }
}

}  // namespace

namespace {

// The application resource manager as journal recovery uses it: sessions
// and tasks made as the real manager makes them, the registered ones kept.
class RecoveringARM : public IARMRecoveryView {
public:
    RecoveringARM(const Ref<IARM>& arm) : arm_(arm) {}
    Ref<IApplicationProfile> getApplicationProfile() override { return arm_->getApplicationProfile(); }
    // The caller's reference is set after the record has been read in full. If reading fails, the
    // guard returns the error code, the half-made session is released and the reference stays as
    // it was.
    int32_t createSession(uint64_t handle, const ACE_Message_Block* record,
                          Ref<ISSNRecoveryView>& session) override {
        return VOR_GUARDED([&]() -> int32_t {
            Ref<SSN> made(new SSN(static_cast<int64_t>(handle), arm_, 0));
            made->deserialize(record);
            session = made.get();
            return 0;
        });
    }
    int32_t createSession(const Ref<ISSNRecoveryView>& session) override {
        // Recovery hands back the session made by the other overload, so the cast finds the real
        // type again and the tests can ask for its id and state.
        registered.push_back(dynamic_cast<SSN*>(session.get()));
        return 0;
    }
    Ref<ITaskRecoveryView> createTask(uint64_t handle) override {
        return Ref<ITaskRecoveryView>(new Task(static_cast<int64_t>(handle)));
    }

    // In the order in which recovery registered them, which the test relies on when it uses the
    // index.
    std::vector<Ref<SSN>> registered;

private:
    Ref<IARM> arm_;
};

// Sessions journaled into the real journal stores and rebuilt from them.
class SessionRecoveryTest : public ProfileTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        ProfileTest::SetUp();
        // Places all the stores in the test's temporary folder, so they outlive a manager but not
        // the test.
        std::string stores;
        for (const char* name : {"PagingTasksInput", "PagingTasksOutput", "PagingCommonData", "JournalingSessions",
                                 "JournalingTasks", "JournalingSessionTagConfig"})
            stores += std::string("<") + name + " path=\"" + folder.path() + "/\"/>";
        load(profileXml("<Consumer applicationName=\"app1\" consumerId=\"/c1\" ioRetryDelay=\"1\"/>"
                        "<KELO version=\"4.0\">" + stores + "</KELO>"
                        "<Service name=\"S\" default=\"true\"><osTypes/></Service>"
                        "<SessionTypes><Type name=\"Durable\" recoverable=\"true\"/></SessionTypes>"));
        // Comes after load(), since the manager is built on the profile loaded there.
        arm = new sessiontest::FakeARM(Ref<IApplicationProfile>(profile.get()));
    }

    // Each call makes a new manager over the same folder, so a second one finds what the first has
    // written. That stands for a restart of the server.
    Ref<JournalingManager> journal() {
        return Ref<JournalingManager>(new JournalingManager(JOURNALS, Ref<IApplicationProfile>(profile.get())));
    }

    const std::vector<ACE_CString> JOURNALS = {"JournalingSessions", "JournalingTasks",
                                               "JournalingSessionTagConfig"};
    testing_util::TempDir folder;
    Ref<sessiontest::FakeARM> arm;
};

TEST_F(SessionRecoveryTest, JournaledSessionsComeBackAndAnUnreadableRecordIsDropped) {
    {
        Ref<JournalingManager> manager = journal();
        for (uint32_t id : {1u, 2u}) {
            SessionRequest request;
            request.name = "s";
            request.type = "Durable";
            // Made without a front end session, as the test is about the stores and there is no
            // client to tell.
            Ref<SSN> session(new SSN(id, Ref<IARM>(arm.get()), Ref<IVorCore2FrontEndSession>(), 0, request));
            if (id == 2) session->suspend("held");
            // The manager is passed twice because it serves both as the lookup of the stores and
            // as the journal that takes queued writes.
            ASSERT_EQ(0, session->onJournal(manager.get(), manager.get()));
        }
        // A record cut short, as a crash in the middle of a write could leave it.
        Ref<ISwapImageManager> store;
        ASSERT_EQ(0, manager->getSwim("JournalingSessions", store));
        // 100 of the 188 bytes, so the record ends among the zero words and before the counters.
        const std::string cut = sampleRecord().substr(0, 100);
        Block block(cut);
        // Says that the record has no place yet; the store puts the new place into the variable.
        uint64_t handle = ISwapImageManager::NO_ENTRY;
        ASSERT_EQ(0, store->write(&block.block, static_cast<uint32_t>(cut.size()), PagingAttributes(true), handle));
        // The first manager is done with the stores and released at the end of this block before
        // the second one opens them.
        manager->cleanup(false);
    }
    // Set up after the first manager is gone, so the warnings collected come from the recovery.
    LogCollector log("ork.paging.JournalingManager", log4cxx::Level::getWarn());
    Ref<JournalingManager> manager = journal();
    Ref<RecoveringARM> recovering(new RecoveringARM(Ref<IARM>(arm.get())));
    std::vector<uint64_t> inputs, outputs, common;
    manager->recover(Ref<IARMRecoveryView>(recovering.get()), inputs, outputs, common);
    manager->cleanup(false);
    // Three records were stored and two come back: the cut one is dropped and does not stop the
    // recovery of the others.
    ASSERT_EQ(2u, recovering->registered.size());
    EXPECT_EQ(1u, recovering->registered[0]->getId());
    EXPECT_EQ(SessionOpen, recovering->registered[0]->getState());
    EXPECT_EQ(2u, recovering->registered[1]->getId());
    // The suspension was set before the write, so finding it here shows that the state came from
    // the stored record.
    EXPECT_EQ(SessionSuspended, recovering->registered[1]->getState());
    bool refused = false;
    // Once found, the result stays true, so the place of the line among other warnings does not
    // matter.
    for (const std::string& line : log.messagesAt("WARN")) refused = refused || line.find("S32103") != std::string::npos;
    EXPECT_TRUE(refused) << "the cut record is logged";
}

}  // namespace
