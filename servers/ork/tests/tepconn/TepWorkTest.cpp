// The work of a session on an instance manager through its connection
// object: task dispatch and results, cancellation and suspension, session
// binding. The instance manager is a fake the test drives on a real
// loopback connection; it registered, and its group answer gave the service
// "svc" the id "s1" and the process id 55.
#include "servers/ork/tests/FakeInstanceManager.h"
#include "servers/ork/tests/TepConnectionDoubles.h"
#include "servers/ork/tepconn/TepTaskBook.h"

#include "base/KeloI18n.h"
#include "servers/ork/sessions/OrkContext.h"
#include "testing/LogCollector.h"
#include "testing/ErrorExpectations.h"
#include "profile/tests/ProfileDocuments.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "common/wire/VorVersion.h"
#include "interfaces/tests/WirePattern.h"
#include "resource/XrmResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using clientiftest::matchesPattern;
using tepconntest::ArmEvent;
using tepconntest::FakeInstanceManager;
using tepconntest::RecordingARM;
using tepconntest::ServiceSession;
using testing_util::LogCollector;
typedef TepConnectionObjectTestAccess Access;
typedef corvCDRMarshal::Owned<IVorErrorInfo> OwnedError;
typedef corvCDRMarshal::Owned<ACE_CString> OwnedText;
typedef corvCDRMarshal::Owned<VorActionsInfo> OwnedActions;
typedef corvCDRMarshal::Owned<TaskIdList> OwnedIds;

const int WAIT_MS = 30000;
const char* const OBJECT_LOGGER = "ork.orkbackend.TepConnectionObject";
// The literals have their top bit set and exceed the signed range, hence the casts to the signed
// type that codes travel in. In TASK_ERROR the low half, 0x7d17, is 32023, the message number
// whose text the record test expects.
const int32_t C = static_cast<int32_t>(0x8a000123);
// A record's error whose catalogue text is known.
const int32_t TASK_ERROR = static_cast<int32_t>(0x89007d17);

// One output record; an error code of 0 is none.
struct Record {
    VorTaskId taskId;
    const char* timing;
    const char* output;
    int32_t error;
};

TaskOutputItem* itemOf(const Record& record) {
    // An output of "" still gets a block, one byte large and with length 0, while a null output
    // gets none; the code under test answers these two differently. The caller deletes the item.
    TaskOutputItem* item = new TaskOutputItem();
    item->taskId = record.taskId;
    item->runtime = record.timing;
    if (record.output) {
        item->data = new ACE_Message_Block(std::strlen(record.output) + 1);
        item->data->copy(record.output, std::strlen(record.output));
    }
    if (record.error) item->error = new VorErrorInfo(record.error, "tep:7", "", "TASK_FAILED", vor::ArgList());
    return item;
}

IVorErrorInfo* errorOf(int32_t code) {
    // The caller owns the result. Null stands for no error, and the senders below then pass the
    // success error with code 0 instead.
    return code ? new VorErrorInfo(code, "tep:3", "", "ANSWER_FAILED", vor::ArgList()) : nullptr;
}

std::vector<uint32_t> idsOf(const std::vector<Ref<ITask>>& tasks) {
    std::vector<uint32_t> ids;
    for (const Ref<ITask>& task : tasks) ids.push_back(task->getId());
    return ids;
}

class TepWorkTest : public ProfileTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        ProfileTest::SetUp();
        load(profileXml("<Consumer applicationName=\"appW\" consumerId=\"c1\"/>"
                        "<Service name=\"svc\" default=\"true\"><osTypes/></Service>"));
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        manager->init("0.0.0.0:0");
        ASSERT_TRUE(manager->startup());
        const std::string url = manager->getListenUrl().c_str();
        address = "127.0.0.1:" + url.substr(url.rfind(':') + 1);
        // A failed ASSERT in a helper returns from the helper only. This wrapper stops SetUp()
        // too, which would otherwise go on with an empty tep, and after a fatal failure in SetUp()
        // the test body is not run.
        ASSERT_NO_FATAL_FAILURE(startInstanceManager());
    }
    void TearDown() override {
        tep = nullptr;
        im.reset();
        manager->unRegisterResource("tep-1");
        delete vor::takeLastError();
        manager->clean();
        ProfileTest::TearDown();
    }

    // A registered, ready instance manager "tep-1" (again, after one is gone).
    void startInstanceManager() {
        // The old reference and connection are dropped and the id unregistered before it is
        // registered again, so a second call starts from a new object. On the first call there is
        // nothing to drop. The registration comes before the fake connects, since the manager
        // closes a connection under an unknown id.
        tep = nullptr;
        im.reset();
        manager->unRegisterResource("tep-1");
        ASSERT_EQ(0, manager->registerResource(Ref<IARM>(arm.get()), "tep-1", slot));
        im.reset(new FakeInstanceManager(address, "tep-1"));
        ASSERT_EQ(0, im->waitConnected());
        // These reappear as error arguments: 4321 as the instance manager's process id, and, from
        // the allocation answer below, s1 and 55 as the service's id and process id.
        const ACE_CString id("tep-1"), info("4321");
        ASSERT_EQ(0, im->answers().Register(&id, &info, &vor::productVersion()));
        ASSERT_TRUE(im->waitFor("GroupAllocateService"));
        AllocResultVector services;
        services.push_back(new AllocResult());
        services[0]->serviceName = new ACE_CString("svc");
        services[0]->serviceId = new ACE_CString("s1");
        services[0]->info = new ACE_CString("55");
        const VorActionsInfo ready(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_INVOKE, 0);
        // The recorder outlives a restart, so the wait must be for one event more than there were.
        // On a second call the count before is 1 and the wait is for 2.
        const size_t readyBefore = arm->eventsOf("onReady").size();
        EXPECT_EQ(0, im->answers().GroupAllocateServiceResult(&success, &services, &ready));
        // The results are raw pointers and are freed only after they were sent.
        // deleteAllocResults() takes a vector on the heap, so the local one is moved into it.
        deleteAllocResults(new AllocResultVector(std::move(services)));
        ASSERT_TRUE(arm->waitFor("onReady", readyBefore + 1, WAIT_MS));
        tep = TepConnectionManagerTestAccess::find("tep-1");
        ASSERT_TRUE(tep);
        ASSERT_TRUE(tep->isServiceReady("svc"));
    }

    // A task of the session with the id and input.
    Ref<ITask> task(VorTaskId id, const Ref<ISSN>& owner, const char* input = "abc") {
        TaskSubmission submission;
        // One byte more than the text keeps the block's size above zero for an empty input; the
        // length sent is that of the copied text, 3 for "abc".
        submission.input = new ACE_Message_Block(std::strlen(input) + 1);
        submission.input->copy(input, std::strlen(input));
        Ref<ITask> made(new Task(&submission, owner, 0, 1));
        made->setId(id);
        return made;
    }
    Ref<ITask> task(VorTaskId id) { return task(id, Ref<ISSN>(session.get())); }

    // The fake's answers; an error code of 0 travels as none.
    void sendResult(uint32_t sessionId, const std::vector<Record>& records, int32_t error = 0,
                    const char* serviceId = "s1") {
        TaskOutputVector outputs;
        for (const Record& record : records) outputs.push_back(itemOf(record));
        // The error is owned here for the duration of the call; with code 0 the pointer is null
        // and success is sent. The items stay the test's own as well and are deleted after the
        // send.
        const std::unique_ptr<IVorErrorInfo> answerError(errorOf(error));
        const ACE_CString id(serviceId);
        const VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_UNKNOWN, 0);
        EXPECT_EQ(0, im->answers().EnqueueTaskResult(answerError ? answerError.get() : &success, &id, sessionId,
                                                     &outputs, &decision));
        for (TaskOutputItem* item : outputs) delete item;
    }
    void sendIds(const char* method, uint32_t sessionId, const TaskIdList& ids, int32_t error = 0) {
        const std::unique_ptr<IVorErrorInfo> answerError(errorOf(error));
        const IVorErrorInfo* sent = answerError ? answerError.get() : &success;
        const ACE_CString id("s1");
        // Any name other than KillTaskResult is sent as SuspendTaskResult, so the callers must
        // spell the method exactly.
        if (std::strcmp(method, "KillTaskResult") == 0)
            EXPECT_EQ(0, im->answers().KillTaskResult(sent, &id, sessionId, &ids));
        else
            EXPECT_EQ(0, im->answers().SuspendTaskResult(sent, &id, sessionId, &ids));
    }
    void sendBinding(const char* method, uint32_t sessionId, int32_t error = 0) {
        const std::unique_ptr<IVorErrorInfo> answerError(errorOf(error));
        const IVorErrorInfo* sent = answerError ? answerError.get() : &success;
        const ACE_CString id("s1");
        // Each of the four parts is non-zero, so a part lost on the way would show; the recorder
        // prints them as "2,2,4,4".
        const VorActionsInfo decision(SI_RESTART_SERVICE, WORKLOAD_RETRY, METHOD_SESSION_ENTER, 4);
        if (std::strcmp(method, "BindServiceResult") == 0)
            EXPECT_EQ(0, im->answers().BindServiceResult(sent, &id, sessionId, &decision));
        else
            EXPECT_EQ(0, im->answers().UnbindServiceResult(sent, &id, sessionId, &decision));
    }

    // Every answer sent so far has been handled: one sent after them is.
    void settle() {
        // The collector exists before the marker is sent, so it cannot miss the line. Answers of
        // one channel are handled in order, so once the marker's exit is logged, the ones before
        // it are done. Tests call this before they check an exact count or that something did not
        // happen.
        LogCollector log(OBJECT_LOGGER, log4cxx::Level::getDebug());
        EXPECT_EQ(0, im->answers().DeregisterResult(&success));
        ASSERT_TRUE(log.waitFor("DEBUG", "TepConnectionObject::DeregisterResult() : Exit.", nullptr, WAIT_MS));
    }
    std::vector<uint32_t> submitted() {
        std::vector<Ref<ITask>> tasks;
        tep->getTaskList(tasks);
        return idsOf(tasks);
    }
    IVorErrorInfo* lastError() {
        // Takes the stored error out, so a second call does not see the same one again. The
        // pointer stays valid until the next call, which deletes it.
        lastError_.reset(vor::takeLastError());
        return lastError_.get();
    }

    TepConnectionManager* manager = TepConnectionManager::instance();
    Ref<IXrmRes> slot{new XrmResource("h1", 1.0f, "osA", "c1-alloc", "c1")};
    Ref<RecordingARM> arm;
    Ref<ServiceSession> session{new ServiceSession(7, "svc")};
    std::string address;
    std::unique_ptr<FakeInstanceManager> im;
    Ref<IVorTep> tep;
    VorErrorInfo success{0, "", "", "", {}};
    std::unique_ptr<IVorErrorInfo> lastError_;
};

TEST_F(TepWorkTest, ATaskTravelsAsOneItemAndItsResultIsHandedOnOnce) {
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(5)));
    ASSERT_TRUE(im->waitFor("EnqueueTask"));
    const FakeInstanceManager::Received sent = im->calls("EnqueueTask")[0];
    EXPECT_EQ(0x0ECD509Fu, sent.typeHash);
    ASSERT_EQ(31u, sent.body.size());
    EXPECT_TRUE(matchesPattern("01 ?????? 03000000 733100 ?? 07000000 01000000 05000000 03000000 616263", sent.body))
        << testing_util::hexOf(sent.body);
    EXPECT_EQ(std::vector<uint32_t>{5}, submitted());

    // The timing text holds the start and end time first: 100 and 250 are checked below, the third
    // number is not.
    sendResult(7, {{5, "100 250 3000", "out", 0}});
    ASSERT_TRUE(arm->waitFor("onResult"));
    // A second onResult for the same task would have been recorded by the end of settle(), so the
    // size of 1 below shows the result was handed on once.
    settle();
    const std::vector<ArmEvent> results = arm->eventsOf("onResult");
    ASSERT_EQ(1u, results.size());
    const ArmEvent& result = results[0];
    EXPECT_EQ(0, result.code);
    EXPECT_EQ(tep.get(), result.tep);
    EXPECT_EQ(1u, result.pipeCount);
    EXPECT_EQ(5u, result.taskId);
    EXPECT_EQ(100, result.startTime);
    EXPECT_EQ(250, result.endTime);
    EXPECT_EQ("out", result.output);
    EXPECT_EQ("1,1,0,0", result.decision);

    Ref<ITask> found;
    // The stored error is cleared first so that the null afterwards proves that looking up a task
    // that is gone returns a code without storing an error.
    delete vor::takeLastError();
    EXPECT_EQ(tepconn::TASK_NOT_SUBMITTED, tep->getTaskById(5, found));
    EXPECT_EQ(nullptr, lastError());
    EXPECT_TRUE(submitted().empty());
}

TEST_F(TepWorkTest, EachRecordIsAnsweredByItsOwnOutcome) {
    LogCollector log(OBJECT_LOGGER, log4cxx::Level::getDebug());
    // Bound: the failed task's error names the bound session's service process.
    ASSERT_EQ(0, tep->setContext(Ref<ISSN>(session.get()), nullptr));
    // Tasks 5, 6 and 8 are out, while the answer also holds a record for 9. That one is only
    // logged, which is why four records give three results.
    for (VorTaskId id : {5u, 6u, 8u}) ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(id)));
    ASSERT_TRUE(im->waitFor("EnqueueTask", 3));
    // A failed record, a good one, one for a task that is not out, and an
    // empty output, under an answer-level error that fails none by itself.
    sendResult(7, {{5, "1 2 3", "", TASK_ERROR}, {6, "", "good", 0}, {9, "", "x", 0}, {8, "", "", 0}},
               static_cast<int32_t>(0x890084d6));
    ASSERT_TRUE(arm->waitFor("onResult", 3));
    ASSERT_TRUE(log.waitFor("DEBUG", " Task with id='9' is not found. Can not find it in a m_submitedTasks."));
    settle();
    const std::vector<ArmEvent> results = arm->eventsOf("onResult");
    ASSERT_EQ(3u, results.size());

    EXPECT_EQ(5u, results[0].taskId);
    // The event's own code is the record's error, while the error object beside it carries
    // TASK_FAILED.
    EXPECT_EQ(TASK_ERROR, results[0].code);
    EXPECT_EQ(tepconn::TASK_FAILED, results[0].errorCode);
    // In order: session, task, instance manager, its process, service, service process, host,
    // application and the text of the record's own error. The text is found under 32023, the low
    // half of 0x89007d17.
    EXPECT_EQ((std::vector<std::string>{"7", "5", "tep-1", "4321", "s1", "55", "h1", "appW",
                                        vor::messageText(32023).c_str()}),
              results[0].errorArguments);

    EXPECT_EQ(6u, results[1].taskId);
    EXPECT_EQ(0, results[1].code);
    EXPECT_EQ(0, results[1].errorCode);
    EXPECT_EQ("good", results[1].output);

    // An empty output arrives as an empty block: a result, not a missing one.
    EXPECT_EQ(8u, results[2].taskId);
    EXPECT_EQ(0, results[2].code);
    EXPECT_EQ("", results[2].output);
    EXPECT_TRUE(submitted().empty());
}

TEST_F(TepWorkTest, TheAnswersFailureReasonIsStoredOnEveryMatchedTask) {
    // The references are kept because the connection no longer holds the tasks once their results
    // are handed on, and the reason is read after that.
    const Ref<ITask> failed = task(5), good = task(6);
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, failed));
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, good));
    ASSERT_TRUE(im->waitFor("EnqueueTask", 2));
    sendResult(7, {{5, "", "", C}, {6, "", "fine", 0}}, static_cast<int32_t>(0x890084d6));
    ASSERT_TRUE(arm->waitFor("onResult", 2));
    // 34006 is 0x84d6, the low half of the answer's error code 0x890084d6. Task 6 gets this reason
    // too, although its own record is good and its result code is 0.
    const ACE_CString reason = vor::messageText(34006);
    EXPECT_STREQ(reason.c_str(), failed->getLastFailureReason().c_str());
    EXPECT_STREQ(reason.c_str(), good->getLastFailureReason().c_str());
    EXPECT_EQ(0, arm->eventsOf("onResult")[1].code);
}

TEST_F(TepWorkTest, ARecordWithoutItsBlockIsAnsweredAsMissing) {
    Ref<ITask> out = task(5);
    // Puts the task among those held without sending it, since the answer is handed straight to
    // notifyOnResult() below instead of through the connection.
    Access::submit(tep, out);
    // As a cut answer hands it on: the record's block could not be read, and
    // the answer names no service id and carries no decision.
    TaskOutputVector outputs;
    outputs.push_back(itemOf({5, "", nullptr, 0}));
    Access::of(tep).notifyOnResult(nullptr, nullptr, 7, outputs, nullptr);
    // The call takes the records over and leaves null in their places, so nothing is left to
    // delete here.
    for (TaskOutputItem* item : outputs) EXPECT_EQ(nullptr, item);
    ASSERT_EQ(1u, arm->eventsOf("onResult").size());
    const ArmEvent result = arm->eventsOf("onResult")[0];
    EXPECT_EQ(tepconn::NO_TASK_RESULT, result.code);
    EXPECT_EQ(tepconn::NO_TASK_RESULT, result.errorCode);
    // The answer named no service id, and both the id and its process id are then given as "0".
    EXPECT_EQ((std::vector<std::string>{"5", "7", "tep-1", "4321", "0", "0", "h1", "appW"}), result.errorArguments);
    // A missing decision reads as the all-zero one.
    EXPECT_EQ("0,0,0,0", result.decision);
}

// One answer that carries no usable session id or no record, with the number of the message the
// ERROR line must show.
struct UnusableCase {
    const char* what;
    uint32_t sessionId;
    std::vector<Record> records;
    int32_t messageId;  // of the ERROR line
};

TEST_F(TepWorkTest, AnAnswerThatCannotBeMatchedCostsTheChannel) {
    // 0x80000000 is 2147483648, one more than the largest signed 32-bit value, and is refused with
    // the same message as 0.
    const UnusableCase cases[] = {
        {"session id 0", 0, {{5, "", "x", 0}}, 34007},
        {"session id above the signed range", 0x80000000u, {{5, "", "x", 0}}, 34007},
        {"an empty list arrives as none", 7, {}, 34008},
    };
    for (const UnusableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer of the pass before ended the channel, so each pass needs a new connection.
        // The recorder is kept, so losses are counted from the number before, and the check for no
        // onResult at the end of the pass covers the earlier passes too.
        ASSERT_NO_FATAL_FAILURE(startInstanceManager());
        const size_t lostBefore = arm->eventsOf("OnTepCommLost").size();
        LogCollector log(OBJECT_LOGGER, log4cxx::Level::getError());
        ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(5)));
        sendResult(c.sessionId, c.records);
        EXPECT_TRUE(log.waitFor("ERROR", std::string("TepConnectionObject::EnqueueTaskResult() : ") +
                                             vor::messageText(c.messageId).c_str()));
        EXPECT_TRUE(im->waitClosed());
        ASSERT_TRUE(arm->waitFor("OnTepCommLost", lostBefore + 1));
        EXPECT_EQ(lostBefore + 1, arm->eventsOf("OnTepCommLost").size());
        EXPECT_TRUE(arm->eventsOf("onResult").empty());
    }
}

TEST_F(TepWorkTest, ACancelKillsTheSessionsWorkAndItsAnswerTakesTheListedTasksOnce) {
    // Nothing of the session out: nothing is sent.
    EXPECT_EQ(0, tep->cancelTaskRequest(7, 30));
    // From here there is something to kill. The single KillTask call counted below shows that the
    // first cancel, though it returned 0, sent nothing.
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(5)));
    ASSERT_EQ(0, tep->cancelTaskRequest(7, 30));
    ASSERT_TRUE(im->waitFor("KillTask"));
    settle();
    ASSERT_EQ(1u, im->calls("KillTask").size());
    const std::string body = im->calls("KillTask")[0].body;
    ASSERT_EQ(20u, body.size());
    // Four leading bytes, length 3 and "s1" with its zero, one padding byte, session id 7 and the
    // 30 given to the cancel, 0x1e: 4+4+3+1+4+4 is 20. The task's id is not in the call.
    EXPECT_TRUE(matchesPattern("01 ?????? 03000000 733100 ?? 07000000 1e000000", body))
        << testing_util::hexOf(body);
    // The task stays out until the answer.
    EXPECT_EQ(std::vector<uint32_t>{5}, submitted());

    // The id is listed twice. The first 5 takes the task out, the second finds nothing, and so one
    // OnCancelTask is recorded, not two.
    sendIds("KillTaskResult", 7, TaskIdList{{5, 5}});
    ASSERT_TRUE(arm->waitFor("OnCancelTask"));
    settle();
    const std::vector<ArmEvent> cancelled = arm->eventsOf("OnCancelTask");
    ASSERT_EQ(1u, cancelled.size());
    EXPECT_EQ(0, cancelled[0].code);
    EXPECT_EQ(5u, cancelled[0].taskId);
    EXPECT_EQ(tep.get(), cancelled[0].tep);
    EXPECT_TRUE(submitted().empty());
}

TEST_F(TepWorkTest, OneSuspensionIsOutstandingAtATimeAndHoldsNewTasksBack) {
    delete vor::takeLastError();
    EXPECT_EQ(tepconn::NOTHING_TO_SUSPEND, tep->suspendTaskRequest(7, 100));
    EXPECT_EQ((std::vector<std::string>{"TepConnectionObject::suspendTaskRequest() ", "tep-1", "4321", "", "0", "h1",
                                        "appW", "0"}),
              argumentsOf(lastError()));

    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(5)));
    // The first request stays outstanding until its answer. While it does, a second suspension
    // gets ALREADY_SUSPENDED and a new task TEP_SUSPENDING, each with its own argument list, and
    // task 6 is not kept among the submitted ones.
    EXPECT_EQ(0, tep->suspendTaskRequest(7, 100));
    EXPECT_EQ(tepconn::ALREADY_SUSPENDED, tep->suspendTaskRequest(7, 100));
    EXPECT_EQ((std::vector<std::string>{"tep-1", "4321", "s1", "55", "h1", "appW", "7", "5"}),
              argumentsOf(lastError()));
    EXPECT_EQ(tepconn::TEP_SUSPENDING, tep->enqueueTaskRequest(7, task(6)));
    EXPECT_EQ((std::vector<std::string>{"6", "7", "tep-1", "4321", "s1", "55", "h1", "appW"}),
              argumentsOf(lastError()));
    EXPECT_EQ(std::vector<uint32_t>{5}, submitted());
    ASSERT_TRUE(im->waitFor("SuspendTask"));
    settle();
    EXPECT_EQ(1u, im->calls("SuspendTask").size());
    auto& suspend = im->calls("SuspendTask")[0].as<ITepSession::SuspendTask_Call>();
    EXPECT_STREQ("s1", suspend.argument<0>()->c_str());
    EXPECT_EQ(7u, suspend.argument<1>());
    EXPECT_EQ(100u, suspend.argument<2>());

    sendIds("SuspendTaskResult", 7, TaskIdList{{5}});
    ASSERT_TRUE(arm->waitFor("OnSuspendTask"));
    settle();
    const ArmEvent suspended = arm->eventsOf("OnSuspendTask")[0];
    EXPECT_EQ(0, suspended.code);
    EXPECT_EQ(7u, suspended.sessionId);
    EXPECT_EQ(5u, suspended.taskId);
    EXPECT_TRUE(submitted().empty());

    // The answer ended the suspension.
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(6)));
    EXPECT_EQ(0, tep->suspendTaskRequest(7, 100));
    EXPECT_TRUE(im->waitFor("SuspendTask", 2));
}

struct ControlAnswerCase {
    const char* what;
    const char* method;
    uint32_t sessionId;
    int32_t error;
    // Whether session 7 is bound to the object before the answer; the held task belongs to session
    // 8 in each case.
    bool bound;
    std::vector<std::string> events;  // "kind task code"
    std::vector<uint32_t> left;       // ids of session 8's tasks still out
    const char* logged;               // a line it writes (level, fragment), or null
    const char* level;
};

TEST_F(TepWorkTest, KillAndSuspendAnswersTouchOnlyTheirSessionsTasks) {
    const ControlAnswerCase cases[] = {
        {"a kill answer naming another session's task leaves it, and the bound session hears once",
         "KillTaskResult", 7, 0, true, {"OnCancelTask 0 0"}, {5}, nullptr, nullptr},
        {"a kill answer of an unbound session that matches nothing only logs", "KillTaskResult", 9, 0, true, {}, {5},
         "' does not match current ssn id: '7'.", "DEBUG"},
        {"a kill answer without error and session id 0 gets its own error and tells nobody unbound",
         "KillTaskResult", 0, 0, false, {}, {5}, "The instance manager answered without a valid session id.",
         "ERROR"},
        {"a kill answer with an error still takes the session's task, with code 0", "KillTaskResult", 8, C, false,
         {"OnCancelTask 5 0"}, {}, nullptr, nullptr},
        {"a suspend answer with an error tells nobody", "SuspendTaskResult", 8, C, true, {}, {5},
         " recieved error ='ANSWER_FAILED'", "ERROR"},
        {"a suspend answer for the bound session without its tasks", "SuspendTaskResult", 7, 0, true,
         {"OnSuspendTask 0 0"}, {5}, nullptr, nullptr},
    };
    for (const ControlAnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        // The object has no connection, and the answers are called on it directly. They are
        // handled within the call, so the events can be compared at once, without a wait.
        Ref<IVorTep> object = TepConnectionObject::create(Ref<IARM>(arm.get()), slot, "tep-2");
        Ref<ServiceSession> other(new ServiceSession(8, "svc"));
        Access::submit(object, task(5, Ref<ISSN>(other.get())));
        if (c.bound) { EXPECT_EQ(0, object->setContext(Ref<ISSN>(session.get()), nullptr)); }
        LogCollector log(OBJECT_LOGGER, log4cxx::Level::getDebug());
        // The answer names task 5 in each case, but the task is held under session 8. An answer
        // for session 7 therefore looks up 7 and 5, finds nothing, and leaves the task; the bound
        // session hears with task id 0. An answer for session 8 finds and takes it, unless it is a
        // suspend answer with an error.
        TaskIdList ids{{5}};
        const ACE_CString serviceId("s1");
        if (std::strcmp(c.method, "KillTaskResult") == 0)
            Access::of(object).KillTaskResult(OwnedError(errorOf(c.error)), OwnedText(new ACE_CString(serviceId)),
                                              c.sessionId, OwnedIds(new TaskIdList(ids)));
        else
            Access::of(object).SuspendTaskResult(OwnedError(errorOf(c.error)),
                                                 OwnedText(new ACE_CString(serviceId)), c.sessionId,
                                                 OwnedIds(new TaskIdList(ids)));
        std::vector<std::string> events;
        for (const ArmEvent& event : arm->events())
            events.push_back(event.kind + " " + std::to_string(event.taskId) + " " + std::to_string(event.code));
        EXPECT_EQ(c.events, events);
        std::vector<Ref<ITask>> left;
        object->getTaskList(left);
        EXPECT_EQ(c.left, idsOf(left));
        if (c.logged) { EXPECT_TRUE(log.contains(c.level, c.logged)); }
        delete vor::takeLastError();
    }
}

TEST_F(TepWorkTest, ASuspendAnswerWithAnErrorStillEndsTheSuspension) {
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(5)));
    ASSERT_EQ(0, tep->suspendTaskRequest(7, 100));
    ASSERT_TRUE(im->waitFor("SuspendTask"));
    sendIds("SuspendTaskResult", 7, TaskIdList{{5}}, C);
    settle();
    // The error keeps the manager from hearing of a suspension and leaves the task out. Only the
    // outstanding mark is cleared, which is why the next request returns 0 and not
    // ALREADY_SUSPENDED.
    EXPECT_TRUE(arm->eventsOf("OnSuspendTask").empty());
    EXPECT_EQ(std::vector<uint32_t>{5}, submitted());
    EXPECT_EQ(0, tep->suspendTaskRequest(7, 100));
}

TEST_F(TepWorkTest, ABindingIsSentWithCommonDataAndItsAnswersReachTheResourceManager) {
    // Without common data the binding is only recorded.
    EXPECT_EQ(0, tep->setContext(Ref<ISSN>(session.get()), nullptr));
    EXPECT_EQ(session.get(), tep->getSsn().get());
    // The number is set to 3 only so that the 0 read after the next setContext() shows that a sent
    // binding starts the update numbers again.
    tep->setContextSeqNum(3);
    ACE_Message_Block* common = new ACE_Message_Block(8);
    common->copy("cd", 2);
    ASSERT_EQ(0, tep->setContext(Ref<ISSN>(session.get()), common));
    EXPECT_EQ(0, tep->getContextSeqNum());
    ASSERT_TRUE(im->waitFor("BindService"));
    settle();
    ASSERT_EQ(1u, im->calls("BindService").size());
    auto& bind = im->calls("BindService")[0].as<ITepSession::BindService_Call>();
    EXPECT_EQ(0, bind.getStatus());
    EXPECT_STREQ("s1", bind.argument<0>()->c_str());
    EXPECT_EQ(7u, bind.argument<1>());
    EXPECT_EQ("cd", std::string(bind.argument<2>()->rd_ptr(), bind.argument<2>()->length()));

    sendBinding("BindServiceResult", 7, C);
    ASSERT_TRUE(arm->waitFor("onSetContext"));
    const ArmEvent bound = arm->eventsOf("onSetContext")[0];
    EXPECT_EQ(C, bound.code);
    EXPECT_EQ(7u, bound.sessionId);
    EXPECT_EQ("2,2,4,4", bound.decision);
    EXPECT_EQ(C, bound.errorCode);
    // A failed binding is reported with its code, but the session stays bound; it takes
    // removeContext() and its answer to end the binding below.
    EXPECT_EQ(session.get(), tep->getSsn().get());

    ASSERT_EQ(0, tep->removeContext());
    ASSERT_TRUE(im->waitFor("UnbindService"));
    // The answer for session 8 comes first and is not the bound session's, so it must be passed
    // over. Only the one for 7 gives an onRemoveContext and ends the binding.
    sendBinding("UnbindServiceResult", 8);
    sendBinding("UnbindServiceResult", 7);
    ASSERT_TRUE(arm->waitFor("onRemoveContext"));
    settle();
    const std::vector<ArmEvent> removed = arm->eventsOf("onRemoveContext");
    ASSERT_EQ(1u, removed.size());
    EXPECT_EQ(0, removed[0].code);
    EXPECT_EQ(7u, removed[0].sessionId);
    EXPECT_EQ("svc", removed[0].serviceName);
    EXPECT_FALSE(tep->getSsn());

    delete vor::takeLastError();
    EXPECT_EQ(tepconn::NO_SESSION, tep->removeContext());
    EXPECT_TRUE(lastError() != nullptr);
}

struct BindingAnswerCase {
    const char* method;
    bool withServiceId;
    uint32_t sessionId;
    int32_t expected;
};

TEST_F(TepWorkTest, BindingAnswersMissingAPartGetTheirOwnErrors) {
    // The last row lacks both parts, and the service id is the one reported, so that check comes
    // before the session id's. The session ids 0 and 0x80000000 count as missing alike.
    const BindingAnswerCase cases[] = {
        {"BindServiceResult", true, 0, tepconn::SESSION_ID_MISSING},
        {"BindServiceResult", true, 0x80000000u, tepconn::SESSION_ID_MISSING},
        {"BindServiceResult", false, 7, tepconn::SERVICE_ID_MISSING},
        {"UnbindServiceResult", true, 0, tepconn::SESSION_ID_MISSING},
        {"UnbindServiceResult", true, 0x80000000u, tepconn::SESSION_ID_MISSING},
        {"UnbindServiceResult", false, 0, tepconn::SERVICE_ID_MISSING},
    };
    for (const BindingAnswerCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.sessionId));
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        Ref<IVorTep> object = TepConnectionObject::create(Ref<IARM>(arm.get()), slot, "tep-2");
        // An unbind answer is heard for the bound session only: none here, and id 0 matches none.
        OwnedText serviceId(c.withServiceId ? new ACE_CString("s1") : nullptr);
        if (std::strcmp(c.method, "BindServiceResult") == 0) {
            Access::of(object).BindServiceResult(OwnedError(), std::move(serviceId), c.sessionId, OwnedActions());
            ASSERT_EQ(1u, arm->eventsOf("onSetContext").size());
            EXPECT_EQ(c.expected, arm->eventsOf("onSetContext")[0].code);
            // No decision came: an all-zero one is given.
            EXPECT_EQ("0,0,0,0", arm->eventsOf("onSetContext")[0].decision);
        } else {
            LogCollector log(OBJECT_LOGGER, log4cxx::Level::getError());
            Access::of(object).UnbindServiceResult(OwnedError(), std::move(serviceId), c.sessionId, OwnedActions());
            // No event comes for an unbind answer that matches no bound session, so the code is
            // read from the stored error. Taking it also keeps it from the next pass.
            const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            ASSERT_TRUE(error != nullptr);
            EXPECT_EQ(c.expected, error->getCode());
            EXPECT_TRUE(arm->eventsOf("onRemoveContext").empty());
            EXPECT_TRUE(log.contains("ERROR", vor::messageText(vor::messageId(c.expected)).c_str()));
        }
    }
}

TEST_F(TepWorkTest, AReclaimSuspendsTheWorkInFlightAndNewTasksAreRefused) {
    // Starts as the opposite of the expected value, so the object must write it: nothing in flight
    // gives false here, and the busy connection below gives true.
    bool running = true;
    Ref<RecordingARM> idleArm(new RecordingARM(Ref<IApplicationProfile>(profile.get())));
    Ref<IVorTep> idle = TepConnectionObject::create(Ref<IARM>(idleArm.get()), slot, "tep-2");
    EXPECT_EQ(0, idle->setReclaim(500, &running));
    EXPECT_FALSE(running);
    EXPECT_TRUE(idle->isReclaimed());

    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(5)));
    EXPECT_EQ(0, tep->setReclaim(500, &running));
    EXPECT_TRUE(running);
    ASSERT_TRUE(im->waitFor("SuspendTask"));
    auto& suspend = im->calls("SuspendTask")[0].as<ITepSession::SuspendTask_Call>();
    EXPECT_EQ(7u, suspend.argument<1>());
    EXPECT_EQ(500u, suspend.argument<2>());
    // Suspending and reclaimed: the suspension is named first.
    EXPECT_EQ(tepconn::TEP_SUSPENDING, tep->enqueueTaskRequest(7, task(6)));
    sendIds("SuspendTaskResult", 7, TaskIdList{{5}});
    ASSERT_TRUE(arm->waitFor("onTepReclaim"));
    settle();
    EXPECT_TRUE(arm->eventsOf("onTepReclaim")[0].withSession);
    // The answer ended the suspension but not the reclaim, so the same task is now refused with
    // the second reason.
    EXPECT_EQ(tepconn::TEP_RECLAIMED, tep->enqueueTaskRequest(7, task(6)));
    EXPECT_EQ((std::vector<std::string>{"tep-1", "4321", "s1", "55", "h1", "appW", "7"}), argumentsOf(lastError()));
}

// After each result the manager hears of a reclaim, with the task's
// session, only when there is one.
TEST_F(TepWorkTest, AResultOnAReclaimedConnectionTellsTheReclaimWithItsTasksSession) {
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(5)));
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, task(6)));
    // The first result comes before the reclaim and tells nothing of one. It leaves task 6 in
    // flight, so that setReclaim() finds work running and the second result is the one that tells.
    sendResult(7, {{5, "", "five", 0}});
    ASSERT_TRUE(arm->waitFor("onResult"));
    settle();
    EXPECT_TRUE(arm->eventsOf("onTepReclaim").empty());

    bool running = false;
    EXPECT_EQ(0, tep->setReclaim(500, &running));
    EXPECT_TRUE(running);
    sendResult(7, {{6, "", "six", 0}});
    ASSERT_TRUE(arm->waitFor("onTepReclaim"));
    settle();
    EXPECT_EQ(2u, arm->eventsOf("onResult").size());
    ASSERT_EQ(1u, arm->eventsOf("onTepReclaim").size());
    EXPECT_TRUE(arm->eventsOf("onTepReclaim")[0].withSession);
}

TEST_F(TepWorkTest, ACleanedUpOrUnconnectedInstanceManagerTakesNoTask) {
    arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
    Ref<IVorTep> cleaning = TepConnectionObject::create(Ref<IARM>(arm.get()), slot, "tep-2");
    // A connection being cleaned up refuses work with the same code as a reclaimed one. The
    // process id and service arguments are empty or 0 because nothing ever registered on this
    // object.
    Access::of(cleaning).setCleanUp();
    EXPECT_EQ(tepconn::TEP_RECLAIMED, cleaning->enqueueTaskRequest(7, task(5)));
    EXPECT_EQ((std::vector<std::string>{"tep-2", "", "", "0", "h1", "appW", "7"}), argumentsOf(lastError()));

    // Never connected: nothing can be sent, and the loss is reported through the timer.
    Ref<IVorTep> unconnected = TepConnectionObject::create(Ref<IARM>(arm.get()), slot, "tep-3");
    EXPECT_EQ(tepconn::TASK_NOT_SENT, unconnected->enqueueTaskRequest(7, task(5)));
    const std::vector<std::string> arguments = argumentsOf(lastError());
    ASSERT_EQ(9u, arguments.size());
    EXPECT_EQ((std::vector<std::string>{"5", "7", "tep-3", "", "", "0", "h1", "appW"}),
              std::vector<std::string>(arguments.begin(), arguments.begin() + 8));
    std::vector<Ref<ITask>> left;
    unconnected->getTaskList(left);
    // The task that could not be sent is not left among the held ones, although the loss itself is
    // reported later, through the event awaited next.
    EXPECT_TRUE(left.empty());
    ASSERT_TRUE(arm->waitFor("OnTepCommLost"));
    const ArmEvent lost = arm->eventsOf("OnTepCommLost")[0];
    EXPECT_EQ(tepconn::TASK_NOT_SENT, lost.code);
    EXPECT_TRUE(lost.withSession);
    EXPECT_EQ(unconnected.get(), lost.tep);

    // The same for the other requests that cannot be sent.
    EXPECT_EQ(tepconn::BIND_NOT_SENT, [&] {
        ACE_Message_Block* common = new ACE_Message_Block(4);
        common->copy("cd", 2);
        return unconnected->setContext(Ref<ISSN>(session.get()), common);
    }());
    // A binding that could not be sent is taken back: the object names no session afterwards,
    // unlike one that was sent and then answered with an error.
    EXPECT_FALSE(unconnected->getSsn());
}

TEST_F(TepWorkTest, TasksOfTwoSessionsWithOneIdEachGetTheirOwnResult) {
    Ref<ServiceSession> other(new ServiceSession(8, "svc"));
    const Ref<ITask> first = task(5), second = task(5, Ref<ISSN>(other.get()));
    ASSERT_EQ(0, tep->enqueueTaskRequest(7, first));
    ASSERT_EQ(0, tep->enqueueTaskRequest(8, second));
    EXPECT_EQ((std::vector<uint32_t>{5, 5}), submitted());
    // With both tasks under id 5, the bound session decides: after session 8 is bound,
    // getTaskById() gives its task. Without common data this binding sends nothing.
    EXPECT_EQ(0, tep->setContext(Ref<ISSN>(other.get()), nullptr));
    Ref<ITask> found;
    ASSERT_EQ(0, tep->getTaskById(5, found));
    EXPECT_EQ(second.get(), found.get());

    // Answered in the opposite order of sending, so matching by order or by task id alone would
    // hand a result to the wrong session.
    sendResult(8, {{5, "", "eight", 0}});
    sendResult(7, {{5, "", "seven", 0}});
    ASSERT_TRUE(arm->waitFor("onResult", 2));
    const std::vector<ArmEvent> results = arm->eventsOf("onResult");
    EXPECT_EQ(8u, results[0].sessionId);
    EXPECT_EQ("eight", results[0].output);
    EXPECT_EQ(7u, results[1].sessionId);
    EXPECT_EQ("seven", results[1].output);
    EXPECT_TRUE(submitted().empty());
}

// The book of held tasks keeps them in session and task id order, whatever
// order they came in; a second task under one key replaces the first.
TEST(TepTaskBookTest, HoldsTasksInSessionAndIdOrderAndFindsEachOnce) {
    auto bare = [](VorTaskId id) {
        Ref<ITask> made(new Task(-1));
        made->setId(id);
        return made;
    };
    const Ref<ITask> eightOne = bare(1), sevenFive = bare(5), sevenTwo = bare(2), replacement = bare(5);
    TepTaskBook book;
    book.add(8, 1, eightOne);
    book.add(7, 5, sevenFive);
    book.add(7, 2, sevenTwo);
    // Same key as the second add, so the book holds three tasks, not four: (7,2), (7,5) with the
    // replacement, and (8,1).
    book.add(7, 5, replacement);
    EXPECT_EQ((std::vector<Ref<ITask>>{sevenTwo, replacement, eightOne}), book.all());
    EXPECT_EQ(3u, book.size());
    EXPECT_EQ(7u, book.firstSessionId());
    EXPECT_EQ(replacement, *book.held(7, 5));
    EXPECT_EQ(nullptr, book.held(9, 1));
    // Not the bound session's: an earlier session's task of the id.
    EXPECT_EQ(eightOne, *book.heldForAnySession(9, 1));
    // Session 8 holds no task 2, so the one held for session 7 is given; no session has a task 3,
    // hence the null next.
    EXPECT_EQ(sevenTwo, *book.heldForAnySession(8, 2));
    EXPECT_EQ(nullptr, book.heldForAnySession(7, 3));

    EXPECT_EQ(replacement, book.take(7, 5));
    EXPECT_FALSE(book.take(7, 5));
    EXPECT_TRUE(book.erase(7, 2));
    EXPECT_FALSE(book.erase(7, 2));
    // The lowest session id still held: 7 at first, 8 once both tasks of 7 are gone, and 0 for an
    // empty book.
    EXPECT_EQ(8u, book.firstSessionId());
    EXPECT_EQ(std::vector<Ref<ITask>>{eightOne}, book.takeAll());
    EXPECT_TRUE(book.empty());
    EXPECT_EQ(0u, book.firstSessionId());
}

// An update of the session with the number, with common data or without.
Ref<IVorContext> updateOf(const Ref<ISSN>& owner, uint32_t number, const char* data = "u") {
    ACE_Message_Block* block = nullptr;
    if (data) {
        block = new ACE_Message_Block(std::strlen(data) + 1);
        block->copy(data, std::strlen(data));
    }
    return Ref<IVorContext>(new Context(&block, owner, number, 0, 1));
}

TEST_F(TepWorkTest, UpdatesGoOutOneNumberAfterTheOtherAndTheirAnswersReachTheResourceManager) {
    ACE_Message_Block* common = new ACE_Message_Block(8);
    common->copy("cd", 2);
    ASSERT_EQ(0, tep->setContext(Ref<ISSN>(session.get()), common));
    ASSERT_EQ(0, tep->updateSession(Ref<ISSN>(session.get()), updateOf(Ref<ISSN>(session.get()), 1, "one")));
    ASSERT_EQ(0, tep->updateSession(Ref<ISSN>(session.get()), updateOf(Ref<ISSN>(session.get()), 2, "two")));
    // Sending the binding set the number to 0, so 1 and 2 are the next two in turn, and the number
    // kept is that of the last update accepted.
    EXPECT_EQ(2, tep->getContextSeqNum());
    ASSERT_TRUE(im->waitFor("UpdateSession", 2));
    const char* data[] = {"one", "two"};
    for (uint32_t i = 0; i < 2; ++i) {
        const FakeInstanceManager::Received update = im->calls("UpdateSession")[i];
        EXPECT_EQ(0x0BB46426u, update.typeHash);
        auto& call = update.as<ITepSession::UpdateSession_Call>();
        EXPECT_EQ(0, call.getStatus());
        EXPECT_STREQ("s1", call.argument<0>()->c_str());
        EXPECT_EQ(7u, call.argument<1>());
        EXPECT_EQ(data[i], std::string(call.argument<2>()->rd_ptr(), call.argument<2>()->length()));
        EXPECT_EQ(i + 1, *call.argument<3>());
    }

    // A number that is not the next one is refused, and no answer will follow.
    for (uint32_t number : {4u, 2u}) {
        // The last number is 2, so only 3 would be accepted: 4 leaves a gap and 2 repeats. A
        // refusal leaves the number at 2, which is why update 3 goes through afterwards.
        LogCollector log(OBJECT_LOGGER, log4cxx::Level::getError());
        EXPECT_EQ(tepconn::UPDATE_OUT_OF_SEQUENCE,
                  tep->updateSession(Ref<ISSN>(session.get()), updateOf(Ref<ISSN>(session.get()), number)));
        EXPECT_EQ((std::vector<std::string>{"TepConnectionObject::updateSession() contextSeqNum mis-match, "
                                            "m_contextSeqNum = <2> update.updateSeqNum = <" +
                                            std::to_string(number) + ">."}),
                  log.messagesAt("ERROR"));
        EXPECT_EQ((std::vector<std::string>{"tep-1", "2", std::to_string(number)}), argumentsOf(lastError()));
    }
    EXPECT_EQ(2, tep->getContextSeqNum());

    // An update is sent for the session the caller names, bound or not.
    Ref<ServiceSession> other(new ServiceSession(8, "svc"));
    // Session 7 is bound, yet the update carries 8. The numbers belong to the connection and not
    // to a session, so this one must be 3 and not 1.
    ASSERT_EQ(0, tep->updateSession(Ref<ISSN>(other.get()), updateOf(Ref<ISSN>(other.get()), 3)));
    ASSERT_TRUE(im->waitFor("UpdateSession", 3));
    settle();
    ASSERT_EQ(3u, im->calls("UpdateSession").size());
    EXPECT_EQ(8u, im->calls("UpdateSession")[2].as<ITepSession::UpdateSession_Call>().argument<1>());

    // The answers are reported for the bound session with their number.
    const ACE_CString serviceId("s1");
    const uint32_t two = 2;
    EXPECT_EQ(0, im->answers().UpdateSessionResult(&success, &serviceId, 7, &two));
    ASSERT_TRUE(arm->waitFor("onSessionUpdate"));
    const ArmEvent answered = arm->eventsOf("onSessionUpdate")[0];
    EXPECT_EQ(0, answered.code);
    EXPECT_EQ(7u, answered.sessionId);
    EXPECT_EQ(2u, answered.updateSeqNum);
    EXPECT_EQ(0, answered.errorCode);
    EXPECT_EQ(tep.get(), answered.tep);
}

TEST_F(TepWorkTest, AnAnswerWithAnErrorOrWithoutANumberIsStillReported) {
    // Records the session without sending a binding, so no BindService call is involved. The
    // answer is then called directly with session 99, service s9 and no number; the event shows 7,
    // the bound session, and 0 for the number.
    Access::bind(tep, Ref<ISSN>(session.get()));
    std::unique_ptr<VorErrorInfo> withData(new VorErrorInfo(C, "tep:9", "detail", "UPDATE_FAILED", {"a1"}));
    ACE_Message_Block data(4);
    data.copy("xyz", 3);
    withData->setData(&data);
    Access::of(tep).UpdateSessionResult(OwnedError(withData.release()), OwnedText(new ACE_CString("s9")), 99,
                                        corvCDRMarshal::Owned<uint32_t>());
    ASSERT_TRUE(arm->waitFor("onSessionUpdate"));
    const ArmEvent answered = arm->eventsOf("onSessionUpdate")[0];
    EXPECT_EQ(C, answered.code);
    EXPECT_EQ(7u, answered.sessionId) << "the answer's own session id is only logged";
    EXPECT_EQ(0u, answered.updateSeqNum);
    EXPECT_EQ(C, answered.errorCode);
    EXPECT_EQ("UPDATE_FAILED", answered.errorName);
    EXPECT_EQ((std::vector<std::string>{"a1"}), answered.errorArguments);
    IVorErrorInfo* error = lastError();
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(nullptr, error->getData()) << "the copy leaves the data block behind";
    EXPECT_STREQ("detail", error->getDetail().c_str());
}

TEST_F(TepWorkTest, AnUpdateThatCannotBeSentCostsTheConnectionAndItsNumber) {
    // Without common data the sender refuses the update.
    EXPECT_EQ(tepconn::COMMUNICATION_LOST,
              tep->updateSession(Ref<ISSN>(session.get()), updateOf(Ref<ISSN>(session.get()), 1, nullptr)));
    EXPECT_EQ((std::vector<std::string>{"tep-1", "4321", "s1", "0", "h1", "appW"}), argumentsOf(lastError()));
    ASSERT_TRUE(arm->waitFor("OnTepCommLost"));
    EXPECT_EQ(tepconn::COMMUNICATION_LOST, arm->eventsOf("OnTepCommLost")[0].code);
    EXPECT_TRUE(arm->eventsOf("OnTepCommLost")[0].withSession);
    // The number moves on to 1 although nothing was sent, so update 1 cannot be repeated on this
    // connection.
    EXPECT_EQ(1, tep->getContextSeqNum());

    // Never connected: update 1 is lost, and 2 is the next one all the same.
    Ref<RecordingARM> otherArm(new RecordingARM(Ref<IApplicationProfile>(profile.get())));
    Ref<IVorTep> unconnected = TepConnectionObject::create(Ref<IARM>(otherArm.get()), slot, "tep-3");
    for (uint32_t number : {1u, 2u}) {
        EXPECT_EQ(tepconn::COMMUNICATION_LOST,
                  unconnected->updateSession(Ref<ISSN>(session.get()), updateOf(Ref<ISSN>(session.get()), number)));
        EXPECT_EQ(static_cast<int32_t>(number), unconnected->getContextSeqNum());
    }
    ASSERT_TRUE(otherArm->waitFor("OnTepCommLost"));
    EXPECT_EQ(tepconn::COMMUNICATION_LOST, otherArm->eventsOf("OnTepCommLost")[0].code);
    // Update 2 was lost but is used up, so sending it again is a sequence error and not another
    // communication loss; 3 would be the next one.
    EXPECT_EQ(tepconn::UPDATE_OUT_OF_SEQUENCE,
              unconnected->updateSession(Ref<ISSN>(session.get()), updateOf(Ref<ISSN>(session.get()), 2)));
}

}  // namespace
