// The execution queues with recording commands: when a command's item is
// queued for its answer, how session-manager answers and time-outs reach it,
// and what a failed step gives.
#include "servers/lum/tests/admin/AdminCommandDoubles.h"
#include "interfaces/adminsoap/AdminSoap.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/LumAdminTaskData.h"
#include "servers/lum/admin/LumAdminTaskHandler.h"
#include "servers/lum/support/LumErrors.h"
#include "testing/Eventually.h"
#include "testing/RunInChild.h"

#include <ace/Message_Block.h>
#include <ace/Object_Manager.h>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using testing_util::LogCollector;

class AdminExecTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override { exec.init(nullptr, nullptr, nullptr, &queue); }
    void TearDown() override {
        while (std::unique_ptr<LumAdminTaskData> item = take(0)) {
        }
    }

    // The next item put on the workers' queue, waiting up to `seconds`.
    std::unique_ptr<LumAdminTaskData> take(int seconds = 10) {
        ACE_Message_Block* block = nullptr;
        ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(seconds);
        if (queue.getq(block, &until) == -1) return nullptr;
        std::unique_ptr<LumAdminTaskData> item(LumAdminTaskData::fromBlock(block));
        block->release();
        return item;
    }

    // Runs a command as a service function would; its client id.
    std::string run(Ref<RecordingCommand> command, int expected = SOAP_OK) {
        EXPECT_EQ(expected, exec.executeCommand(Ref<IAdminCommand>(command.get()), context));
        return command->clientId();
    }

    LumAdminTaskHandler queue{1};
    LumAdminExec exec;
    struct soap* context = reinterpret_cast<struct soap*>(0x1);
};

TEST_F(AdminExecTest, CommandAskingNoSessionManagerIsQueuedWithinExecute) {
    Ref<RecordingCommand> command(new RecordingCommand());
    const std::string clientId = run(command);
    EXPECT_EQ((std::vector<std::string>{"readRequest", "authenticate", "checkPermission", "execute", "callOrk",
                                        "callOrk returns"}),
              command->calls());
    EXPECT_EQ(36u, clientId.size());
    std::unique_ptr<LumAdminTaskData> item = take(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(clientId, item->clientId.c_str());
    EXPECT_EQ(command.get(), static_cast<IAdminCommand*>(item->command.get()));
    // Gone from the waiting map: a late answer is dropped.
    EXPECT_EQ(0, exec.handleAppInfoResp(clientId.c_str(), "o1", 1, nullptr, nullptr));
    EXPECT_EQ(0u, command->count("onOkResp:o1:1"));
}

TEST_F(AdminExecTest, SecondOfTwoAnswersQueuesTheRequestAndAThirdIsDiscarded) {
    LogCollector log("lum.adminManager.LumAdminExec");
    Ref<RecordingCommand> command(new RecordingCommand({"o1", "o2"}));
    const std::string clientId = run(command);
    EXPECT_FALSE(take(0));

    IVorErrorInfo* failure = new VorErrorInfo(lum::ORK_REQUEST_NOT_SENT, "x:1", "", "", {});
    EXPECT_EQ(0, exec.handleAppInfoResp(clientId.c_str(), "o1", 0, nullptr, failure));
    EXPECT_FALSE(take(0));
    int answer = 5;
    EXPECT_EQ(0, exec.handleAppInfoResp(clientId.c_str(), "o2", 3, &answer, nullptr));
    EXPECT_TRUE(take(0));
    EXPECT_EQ(0, exec.handleAppInfoResp(clientId.c_str(), "o2", 3, &answer, nullptr));
    delete failure;

    EXPECT_EQ(1u, command->count("onFailResp:o1:25255"));
    EXPECT_EQ(1u, command->count("onOkResp:o2:3"));
    EXPECT_TRUE(log.waitFor("DEBUG", "LumAdminViewAppCommand::handleAppInfoResp: discard the ork response for client " +
                                         clientId));
}

TEST_F(AdminExecTest, AnswerFromAnotherSessionManagerOrARepeatReachesNeitherHandler) {
    Ref<RecordingCommand> command(new RecordingCommand({"o1", "o2"}));
    const std::string clientId = run(command);
    EXPECT_EQ(0, exec.handleAppInfoResp(clientId.c_str(), "o1", 1, nullptr, nullptr));
    EXPECT_EQ(0, exec.handleAppInfoResp(clientId.c_str(), "o1", 1, nullptr, nullptr));
    EXPECT_EQ(0, exec.handleAppInfoResp(clientId.c_str(), "o9", 1, nullptr, nullptr));
    EXPECT_EQ(1u, command->count("onOkResp:o1:1"));
    EXPECT_EQ(0u, command->count("onOkResp:o9:1"));
    EXPECT_FALSE(take(0));
    exec.orkTimedOut("o2");
    EXPECT_TRUE(take(0));
}

TEST_F(AdminExecTest, AnswerArrivingDuringCallOrkIsRoutedAfterCallOrkReturns) {
    Ref<RecordingCommand> command(new RecordingCommand({"o1"}));
    std::thread answering;
    command->duringCallOrk = [&] {
        const ACE_CString clientId = command->clientId().c_str();
        answering = std::thread([this, clientId] { exec.handleAppInfoResp(clientId, "o1", 2, nullptr, nullptr); });
        // The answer would be routed by now if it did not wait for the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    run(command);
    answering.join();
    const std::vector<std::string> calls = command->calls();
    ASSERT_EQ(7u, calls.size());
    EXPECT_EQ("callOrk returns", calls[5]);
    EXPECT_EQ("onOkResp:o1:2", calls[6]);
    EXPECT_TRUE(take(0));
}

TEST_F(AdminExecTest, SessionManagerTimeOutFailsOnlyTheRequestsWaitingForIt) {
    std::vector<Ref<RecordingCommand>> forO1;
    for (int i = 0; i < 3; ++i) {
        forO1.push_back(Ref<RecordingCommand>(new RecordingCommand({"o1"})));
        run(forO1.back());
    }
    Ref<RecordingCommand> forO2(new RecordingCommand({"o2"}));
    const std::string o2Client = run(forO2);

    exec.orkTimedOut("o1");
    for (Ref<RecordingCommand>& command : forO1) {
        EXPECT_EQ(1u, command->count("onFailResp:o1:25255"));
        EXPECT_TRUE(command->hasError());
    }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(take(0));
    EXPECT_FALSE(take(0));
    EXPECT_EQ(0u, forO2->count("onFailResp:o1:25255"));
    // The fourth still waits: its own answer queues it.
    EXPECT_EQ(0, exec.handleAppInfoResp(o2Client.c_str(), "o2", 0, nullptr, nullptr));
    EXPECT_TRUE(take(0));
}

TEST_F(AdminExecTest, FailedStepPutsTheFaultOnTheServingContextAndAudits) {
    struct Case {
        std::string failAt;
        std::vector<std::string> calls;
    };
    for (const Case& c :
         {Case{"authenticate", {"readRequest", "authenticate", "sendError:deferred:25240", "audit"}},
          Case{"checkPermission",
               {"readRequest", "authenticate", "checkPermission", "sendError:deferred:25240", "audit"}},
          Case{"execute",
               {"readRequest", "authenticate", "checkPermission", "execute", "sendError:deferred:25240", "audit"}}}) {
        SCOPED_TRACE(c.failAt);
        Ref<RecordingCommand> command(new RecordingCommand({}, c.failAt));
        run(command, SOAP_FAULT);
        EXPECT_EQ(c.calls, command->calls());
        EXPECT_EQ(context, command->errorContext);
        EXPECT_FALSE(take(0));
    }
}

TEST_F(AdminExecTest, QueueThatRefusesFailsTheRequestWithItsFault) {
    queue.msg_queue()->deactivate();
    Ref<RecordingCommand> command(new RecordingCommand());
    run(command, SOAP_FAULT);
    EXPECT_EQ(1u, command->count("sendError:deferred:25240"));
    EXPECT_EQ(1u, command->count("audit"));
    queue.msg_queue()->activate();
}

// A request whose session manager never answers is given up after the
// request time-out: the command gets the 25255 failure, leaves the waiting
// map and is queued for its answer.
TEST_F(AdminExecTest, RequestWaitingBeyondItsTimeOutIsFailedAndQueued) {
    LumAdminExec timed;
    timed.init(nullptr, nullptr, nullptr, &queue, 2);
    Ref<RecordingCommand> command(new RecordingCommand({"silent"}));
    ASSERT_EQ(SOAP_OK, timed.executeCommand(Ref<IAdminCommand>(command.get()), context));
    const std::string clientId = command->clientId();
    std::unique_ptr<LumAdminTaskData> item = take(30);
    ASSERT_TRUE(item);
    EXPECT_EQ(clientId, item->clientId.c_str());
    EXPECT_EQ(1u, command->count("onFailResp::25255"));
    EXPECT_TRUE(command->hasError());
    // Out of the waiting map: the late answer is dropped.
    EXPECT_EQ(0, timed.handleAppInfoResp(clientId.c_str(), "silent", 0, nullptr, nullptr));
    EXPECT_EQ(0u, command->count("onOkResp:silent:0"));
}

// The process-wide executor with a request time-out, made before the timer
// service, ends after it at the process's end: it neither makes the service
// again (a timer thread running on through the exit) nor needs it.
TEST(AdminExecAtExitTest, TheTimedExecutorEndsAfterTheTimerServiceWithoutStartingItAgain) {
    testing_util::runInFreshChild([] {
        LumAdminTaskHandler workers{1};
        LumAdminExec::instance()->init(nullptr, nullptr, nullptr, &workers, 2);
        const int running = testing_util::threadCount();
        // What the exit runs: the singletons end in the reverse order of their making.
        ACE_Object_Manager::instance()->fini();
        // A joined thread can stay listed for a moment while the kernel finishes its exit.
        EXPECT_TRUE(testing_util::eventually([&] { return testing_util::threadCount() == running - 1; }, 10000))
            << "the timer service's thread ends, and no other starts: " << testing_util::threadCount() << " of "
            << running;
    });
}

// The director's clean-up ends the time-out pass: a request waiting beyond
// its time is then left alone.
TEST_F(AdminExecTest, AfterTheExpiryStopsAWaitingRequestIsNotGivenUp) {
    LumAdminExec timed;
    timed.init(nullptr, nullptr, nullptr, &queue, 1);
    timed.stopExpiry();
    Ref<RecordingCommand> command(new RecordingCommand({"silent"}));
    ASSERT_EQ(SOAP_OK, timed.executeCommand(Ref<IAdminCommand>(command.get()), context));
    EXPECT_FALSE(take(3));
    EXPECT_EQ(0u, command->count("onFailResp::25255"));
}

}  // namespace
