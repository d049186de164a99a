/*
 * Puts BasicSiAdaptor's error handling to work against real child processes and checks what a
 * failure leaves behind: the return value, the result on the link, the commands queued at the
 * broker, the events written and whether the process still runs. Several cases plant an error with
 * failWith and call handleError directly; the others go through allocateService, bindService or
 * invokeService. The fixture's broker, adaptor and pid belong together and are set by start() or
 * by the case itself. The link and the event file outlive a case, so events are counted from a
 * number taken beforehand and link results are read after a clear.
 */
#include "servers/tep/daemon/service/BasicSiAdaptor.h"
#include "testing/ChildProcess.h"
#include "servers/tep/daemon/service/CommandResp.h"
#include "testing/Eventually.h"
#include "servers/tep/daemon/tests/InstanceTestSupport.h"
#include "testing/LogCollector.h"
#include "testing/RunInChild.h"
#include "testing/SampleServiceInput.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/VorException.h"

#include <signal.h>

#include <functional>
#include <memory>

using namespace tep;
using namespace instance_test;
using testing_util::LinkResult;
using testing_util::processRuns;

namespace {

// The error handling of one adaptor whose broker records what it is given:
// the service process is the registrar (it registers and never answers) or
// the sample service, started with initSi.
class ErrorHandlingTest : public InstanceTest {
protected:
    // The broker has to come first, because property() reads through broker_. A failed assertion
    // in here leaves just this method: the calling test goes on with the pid_ it had.
    void start(const std::string& startCmd) {
        broker_ = &newBroker();
        property().init("app", "1", "", "LINUX");
        property().setServiceName("svc");
        property().setStartCmd(startCmd.c_str());
        // Assigning destroys the adaptor of an earlier round, so a loop calls finiSi on the old
        // one before it comes here again.
        adaptor_ = std::make_unique<BasicSiAdaptor>(broker_);
        ASSERT_EQ(0, adaptor_->initSi(property(), 10));
        pid_ = adaptor_->getProcessId();
    }
    // finiSi needs the broker's property and the base class releases the brokers, so the adaptor
    // goes first. Cases that have already called finiSi on adaptor_ reach it here a second time.
    void TearDown() override {
        if (adaptor_) adaptor_->finiSi(property(), 0);
        InstanceTest::TearDown();
    }
    // The settings live in the broker, not in the fixture: broker_ must be set before the first
    // use, and a new broker brings its own settings.
    ServiceProperty& property() { return broker_->getServiceProperty(); }
    // The failure's error as the endpoint leaves it.
    static void failWith(int32_t code) { vor::setLastError(new VorErrorInfo(code, "test", "", "", {"x"})); }
    // A task for the sample service with the given input words.
    static TaskInput* sampleTask(uint32_t taskId, const std::string& words) {
        TaskInput* input = new TaskInput();
        input->taskId = taskId;
        const std::string text = testing_util::sampleServiceInput(words);
        // The block has room for one byte more than the text, but copy moves the write pointer by
        // text.size(), so its length is that of the text alone.
        input->data = new ACE_Message_Block(text.size() + 1);
        input->data->copy(text.data(), text.size());
        return input;
    }

    // Not owned: the service manager hands it out and InstanceTest::TearDown releases it.
    RecordingBroker* broker_ = nullptr;
    std::unique_ptr<BasicSiAdaptor> adaptor_;
    // Read once after initSi, so that the process can still be looked for by its id after the
    // adaptor has killed it.
    pid_t pid_ = 0;
};

TEST_F(ErrorHandlingTest, OutcomesOfARunningProcess) {
    const struct Case {
        const char* what;
        int32_t status;
        ServiceMethod method;
        bool report;
        // Runs after start() and before handleError; null leaves the settings as start() made
        // them.
        std::function<void(ServiceProperty&)> configure;
        // In this table -1 goes with a killed process and 0 with one that lives on, even where a
        // restart is queued.
        int32_t result;
        bool killed;
        int32_t reported;  // the error code the link received; 0: nothing reported
        // Compared just for rows with a reported code; elsewhere the 0 is a filler.
        int32_t action;
        // The exact commands in their order. Which restart is queued follows from the method that
        // lost its connection: an invoke asks for RestartAndRebindService, a register for
        // AllocateService, and a session leave for RestartService, with no bind to repeat. The
        // time-out rows expect none.
        std::vector<uint32_t> queued;
        int32_t event;  // 0: none
    } cases[] = {
        // Not reported, yet a failure of the instance manager's own side
        // still kills the process and, unless it ran out of time, restarts it.
        {"communication failure, no report", SI_INVOKE_FAILED, METHOD_INVOKE, false, nullptr, -1, true, 0, 0,
         {Command::RestartAndRebindService}, 0},
        {"call time-out, no report", SI_CALL_TIMED_OUT, METHOD_INVOKE, false, nullptr, -1, true, 0, 0, {}, 75044},
        {"register time-out, no report", SI_REGISTER_TIMED_OUT, METHOD_REGISTER, false, nullptr, -1, true, 0, 0, {},
         75046},
        {"register time-out reported", SI_REGISTER_TIMED_OUT, METHOD_REGISTER, true, nullptr, -1, true,
         SI_REGISTER_TIMED_OUT, SI_BLOCK_HOST, {}, 75046},
        {"communication failure of a register", SI_NOT_CONNECTED, METHOD_REGISTER, false, nullptr, -1, true, 0, 0,
         {Command::AllocateService}, 0},
        {"communication failure of a session leave", SI_UNBIND_FAILED, METHOD_SESSION_LEAVE, false, nullptr, -1, true,
         0, 0, {Command::RestartService}, 0},
        {"blockHost on a successful return", 0, METHOD_INVOKE, true,
         [](ServiceProperty& p) { p.setServiceReturnActions("invoke", "0", "blockHost", "", ""); }, -1, true, 0, 0, {},
         75041},
        {"restartService on a successful return", 0, METHOD_SESSION_ENTER, true,
         [](ServiceProperty& p) { p.setServiceReturnActions("sessionEnter", "0", "restartService", "succeed", ""); }, 0,
         false, 0, 0, {Command::RestartAndRebindService}, 75042},
        {"keepAlive and succeed on a return", 0, METHOD_INVOKE, true, nullptr, 0, false, 0, 0, {}, 0},
    };
    // Each row gets a broker and a process of its own, because most rows end with the process
    // killed. Take the unreported call time-out: the error is planted, handleError returns -1, the
    // process goes, the link and the queue stay empty and event 75044 is counted once more.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(REGISTRAR + " 4.0.0");
        if (c.configure) c.configure(property());
        link().clear();
        // The event file keeps growing from row to row, and 75046 is expected by two rows, so the
        // difference is what counts.
        const size_t eventsBefore = c.event ? events().messagesOf(c.event).size() : 0;
        // A status of 0 stands for a call that returned, which leaves no error object behind.
        if (c.status < 0) failWith(c.status);
        CommandResp response(CommandResp::Invocation, c.method, 0);
        EXPECT_EQ(c.result, adaptor_->handleError(c.status, response, property(), c.report, 12, 7));
        // The failure's error is consumed either way.
        EXPECT_EQ(nullptr, vor::takeLastError());
        EXPECT_EQ(c.killed, adaptor_->getTerminated());
        if (c.killed) {
            // The process may take a moment to vanish after the kill, so its end is polled for
            // rather than checked once.
            EXPECT_TRUE(testing_util::eventually([&] { return !processRuns(pid_); }, 30000));
        }
        const std::vector<LinkResult> seen = link().results();
        // This must stop the test on a mismatch, as seen[0] is read next.
        ASSERT_EQ(c.reported ? 1u : 0u, seen.size());
        if (c.reported) {
            EXPECT_EQ(c.reported, seen[0].errorCode);
            EXPECT_EQ(c.action, seen[0].action);
        }
        std::vector<uint32_t> queued;
        for (const Queued& entry : broker_->queued()) queued.push_back(entry.kind);
        EXPECT_EQ(c.queued, queued);
        if (c.event) {
            EXPECT_EQ(eventsBefore + 1, events().messagesOf(c.event).size());
        }
        // The next start() replaces both broker_ and adaptor_, so this process has to be finished
        // while the two still match.
        adaptor_->finiSi(property(), 0);
    }
}

TEST_F(ErrorHandlingTest, AFailureThatLeftNoErrorObjectIsStillReportedAsAFailure) {
    start(REGISTRAR + " 4.0.0");
    // The top bit is set, so as an int32_t the code is negative (-2063597567) and counts as a
    // failure.
    const int32_t serviceFailure = static_cast<int32_t>(0x85000001u);
    // Removes what an earlier step may have left, so that handleError has just the status to go
    // by.
    vor::setLastError(nullptr);
    CommandResp response(CommandResp::Invocation, METHOD_INVOKE, 0);
    // A return of -1 does not by itself mean a kill: the status is passed on as the error code,
    // and the process is kept for a retry of the workload.
    EXPECT_EQ(-1, adaptor_->handleError(serviceFailure, response, property(), true, 12, 7));
    const std::vector<LinkResult> seen = link().results();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(serviceFailure, seen[0].errorCode);
    EXPECT_EQ(SI_KEEP_ALIVE, seen[0].action);
    EXPECT_EQ(WORKLOAD_RETRY, seen[0].workload);
    EXPECT_FALSE(adaptor_->getTerminated());
}

TEST_F(ErrorHandlingTest, AFatalExceptionInAnInvocationWithoutConfiguration) {
    const std::string trace = dir_.file("trace");
    start(sampleCommand(trace));
    // start() goes no further than the registration; the service must be created before it can
    // take a task.
    ASSERT_EQ(0, adaptor_->createService(property(), 10));
    testing_util::LogCollector log("tep.backend.SerlManager", log4cxx::Level::getDebug());
    const size_t before = events().messagesOf(75053).size();
    // The words tell the sample service how to answer: control code 4 and the result 0xC5000001.
    // The code turns up in the event's text, the result in the return value and in the report.
    TaskProperty task(7, sampleTask(12, "code=4 result=0xC5000001"));
    EXPECT_EQ(static_cast<int32_t>(0xC5000001u), adaptor_->invokeService(nullptr, task, property(), 30));
    const std::vector<LinkResult> seen = link().results();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(static_cast<int32_t>(0xC5000001u), seen[0].errorCode);
    EXPECT_EQ(SI_KEEP_ALIVE, seen[0].action);
    EXPECT_EQ(WORKLOAD_FAIL, seen[0].workload);
    // The local name hides the function events(), hence the qualified call here.
    const std::vector<std::string> events = instance_test::events().messagesOf(75053);
    ASSERT_EQ(before + 1, events.size());
    EXPECT_NE(std::string::npos, events.back().find("fatal error with control code 4 in invoke for task 12 of session 7"))
        << events.back();
    // The replay recorder hears of the event.
    EXPECT_TRUE(log.contains("DEBUG", "SerlManager::notifyServiceEvent Entered. Method: <invoke>"));
    // With no configuration for the code, the task fails but the instance stays: not killed, still
    // running and with no restart queued.
    EXPECT_FALSE(adaptor_->getTerminated());
    EXPECT_TRUE(adaptor_->isProcessAlive(0));
    EXPECT_TRUE(broker_->queued().empty());
}

TEST_F(ErrorHandlingTest, AServiceThatCouldNotBeDeployedIsReportedWithTheDeploymentError) {
    // start() is of no use here, since it expects initSi to succeed. adaptor_ stays null, so
    // TearDown has no adaptor to finish.
    broker_ = &newBroker();
    property().init("app", "1", "", "LINUX");
    property().setServiceName("svc");
    property().setStartCmd("/no/such/folder/program");
    // This command runs ahead of the start command and ends with status 1, so the error is
    // PREEXEC_FAILED although the program to start does not exist either.
    property().setPreExecCmd("/bin/false");
    BasicSiAdaptor adaptor(broker_);
    const size_t deployedBefore = events().messagesOf(75037).size();
    const size_t notStarted = events().messagesOf(75008).size();
    EXPECT_EQ(PREEXEC_FAILED, adaptor.allocateService(property(), 10, 10, true));
    EXPECT_FALSE(adaptor.getPreExecFlag());
    const std::vector<LinkResult> seen = link().results();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(PREEXEC_FAILED, seen[0].errorCode);
    const std::vector<std::string> deployed = events().messagesOf(75037);
    ASSERT_EQ(deployedBefore + 1, deployed.size());
    EXPECT_NE(std::string::npos, deployed.back().find("The service svc of application app could not be deployed on host "))
        << deployed.back();
    EXPECT_NE(std::string::npos, deployed.back().find("The pre-execution command /bin/false failed with status 1."))
        << deployed.back();
    // One failed deployment raises two events: 75037 with the cause and 75008 for the service that
    // did not start.
    EXPECT_EQ(notStarted + 1, events().messagesOf(75008).size());
}

// An adaptor that records the status and method each handleError is given.
class RecordingAdaptor : public BasicSiAdaptor {
public:
    using BasicSiAdaptor::BasicSiAdaptor;
    // Notes the call and then hands it on unchanged, so the adaptor behaves as the base class
    // does. It relies on allocateService calling handleError virtually.
    int32_t handleError(int32_t status, CommandResp& response, ServiceProperty& property, bool report,
                        uint32_t taskId, uint32_t sessionId) override {
        calls.push_back({status, response.method});
        return BasicSiAdaptor::handleError(status, response, property, report, taskId, sessionId);
    }
    // Status and method, in the order of the calls.
    std::vector<std::pair<int32_t, int32_t>> calls;
};

TEST_F(ErrorHandlingTest, AnAllocationWhoseCreateFailsHandlesBothSteps) {
    broker_ = &newBroker();
    property().init("app", "1", "", "LINUX");
    property().setServiceName("svc");
    property().setStartCmd((REGISTRAR + " 4.0.0").c_str());
    RecordingAdaptor adaptor(broker_);
    const size_t notStarted = events().messagesOf(75008).size();
    const size_t timeOuts = events().messagesOf(75046).size();
    // The registrar never answers the create request.
    EXPECT_EQ(SI_CREATE_FAILED, adaptor.allocateService(property(), 1, 10, true));
    ASSERT_EQ(2u, adaptor.calls.size());
    // A step that went well passes through handleError too, with status 0.
    EXPECT_EQ((std::pair<int32_t, int32_t>(0, METHOD_REGISTER)), adaptor.calls[0]);
    EXPECT_EQ((std::pair<int32_t, int32_t>(SI_CREATE_FAILED, METHOD_CREATE_SERVICE)), adaptor.calls[1]);
    const std::vector<LinkResult> seen = link().results();
    // Two calls but one result: the successful register is not reported on its own.
    ASSERT_EQ(1u, seen.size());
    // The return value names the step that failed, SI_CREATE_FAILED, while the link hears the
    // cause, a call that ran out of time.
    EXPECT_EQ(SI_CALL_TIMED_OUT, seen[0].errorCode);
    EXPECT_EQ(METHOD_CREATE_SERVICE, seen[0].method);
    EXPECT_EQ(SI_BLOCK_HOST, seen[0].action);
    // The instance manager killed the process itself: no start failure is raised.
    EXPECT_TRUE(adaptor.getTerminated());
    EXPECT_EQ(notStarted, events().messagesOf(75008).size());
    EXPECT_EQ(timeOuts + 1, events().messagesOf(75046).size());
    // This adaptor is local and unknown to TearDown, so it is finished here.
    adaptor.finiSi(property(), 0);
}

TEST_F(ErrorHandlingTest, AFailedBindLeavesTheSessionEmpty) {
    start(REGISTRAR + " 4.0.0");
    SessionProperty session(7);
    ACE_Message_Block* common = new ACE_Message_Block(8);
    common->copy("common", 6);
    session.setCommonData(common);
    ACE_Message_Block* update = new ACE_Message_Block(8);
    update->copy("update", 6);
    // Gives the session an update besides its common data, so that the null and the zeros below
    // can be put down to the failed bind.
    session.updateCommonData(update, 1);
    // The registrar does not answer this request either, so the bind cannot succeed.
    EXPECT_EQ(SI_BIND_FAILED, adaptor_->bindService(&session, property(), 1, false));
    EXPECT_EQ(nullptr, session.getCommonData());
    EXPECT_EQ(0u, session.getUpdateCount());
    EXPECT_EQ(0u, session.getLastReceivedUpdate());
    // Without the reply flag nothing is reported.
    EXPECT_TRUE(link().results().empty());
}

// An adaptor whose exit watch has not yet woken: a process that has ended
// still counts as alive to a question that does not wait.
class LaggingWatchAdaptor : public BasicSiAdaptor {
public:
    using BasicSiAdaptor::BasicSiAdaptor;
    // With 0 the answer is true even for a dead process; with 1 the base class is asked and can
    // find the end.
    bool isProcessAlive(int32_t seconds) override { return seconds <= 0 || BasicSiAdaptor::isProcessAlive(seconds); }
};

// Runs the same story twice, once with the end of the process noticed before the task is sent and
// once not, and expects equal outcomes.
TEST_F(ErrorHandlingTest, ATaskSentToAnEndedServiceFailsAlikeWhetherOrNotItsEndWasSeen) {
    struct Outcome {
        int32_t result;
        int32_t errorCode;
        int32_t action;
        int32_t workload;
        std::vector<uint32_t> queued;
        uint32_t exitStatus;
    };
    // Returns a value, so the checks inside are EXPECT ones: an ASSERT can be used only in a
    // function that returns void.
    const auto outcomeOf = [&](bool watchLags) {
        SCOPED_TRACE(watchLags ? "the watch lags" : "the end was seen");
        // Starts from zeros, so a missing report shows up as a difference and not as random
        // values.
        Outcome outcome{};
        broker_ = &newBroker();
        property().init("app", "1", "", "LINUX");
        property().setServiceName("svc");
        property().setStartCmd(sampleCommand(dir_.file("trace")).c_str());
        if (watchLags)
            adaptor_ = std::make_unique<LaggingWatchAdaptor>(broker_);
        else
            adaptor_ = std::make_unique<BasicSiAdaptor>(broker_);
        EXPECT_EQ(0, adaptor_->initSi(property(), 10));
        EXPECT_EQ(0, adaptor_->createService(property(), 10));
        link().clear();
        const pid_t pid = adaptor_->getProcessId();
        EXPECT_EQ(0, kill(pid, SIGKILL));
        EXPECT_TRUE(testing_util::eventually([&] { return !processRuns(pid); }, 30000));
        // That the process has gone does not mean the adaptor has noticed, so this run waits for
        // that as well.
        if (!watchLags) { EXPECT_TRUE(testing_util::eventually([&] { return !adaptor_->isProcessAlive(0); }, 30000)); }
        // Confirms the starting point of each run before the task is sent.
        EXPECT_EQ(watchLags, adaptor_->isProcessAlive(0));

        TaskProperty task(7, sampleTask(12, ""));
        outcome.result = adaptor_->invokeService(nullptr, task, property(), 30);
        const std::vector<LinkResult> seen = link().results();
        EXPECT_EQ(1u, seen.size());
        if (!seen.empty()) {
            outcome.errorCode = seen[0].errorCode;
            outcome.action = seen[0].action;
            outcome.workload = seen[0].workload;
        }
        for (const Queued& entry : broker_->queued()) outcome.queued.push_back(entry.kind);
        // Read before finiSi, while the adaptor still stands as the failure left it.
        outcome.exitStatus = adaptor_->getExitStatus();
        adaptor_->finiSi(property(), 0);
        return outcome;
    };
    const Outcome seen = outcomeOf(false);
    const Outcome lagging = outcomeOf(true);
    // The request fails on the connection's end; what is reported is the end of the process.
    EXPECT_EQ(SI_INVOKE_FAILED, seen.result);
    EXPECT_EQ(SI_CALL_PROCESS_ENDED, seen.errorCode);
    // The shell's way of giving a death by signal: 128 plus 9 for SIGKILL makes 137.
    EXPECT_EQ(128u + SIGKILL, seen.exitStatus);
    EXPECT_EQ(seen.result, lagging.result);
    EXPECT_EQ(seen.errorCode, lagging.errorCode);
    EXPECT_EQ(seen.action, lagging.action);
    EXPECT_EQ(seen.workload, lagging.workload);
    EXPECT_EQ(seen.queued, lagging.queued);
    EXPECT_EQ(seen.exitStatus, lagging.exitStatus);
}

TEST_F(ErrorHandlingTest, NoRestartIsQueuedWhileTheManagerShutsDown) {
    // A shutdown is for good in a process: the case runs in one of its own.
    testing_util::runInChild([&] {
        start(REGISTRAR + " 4.0.0");
        ServiceManager::instance()->shutdown(0);
        failWith(SI_INVOKE_FAILED);
        CommandResp response(CommandResp::Invocation, METHOD_INVOKE, 0);
        EXPECT_EQ(-1, adaptor_->handleError(SI_INVOKE_FAILED, response, property(), false, 12, 7));
        EXPECT_TRUE(adaptor_->getTerminated());
        // The same status and method queue RestartAndRebindService in the table above; after the
        // shutdown the process is still killed but nothing is queued.
        EXPECT_TRUE(broker_->queued().empty());
        // The broker and the adaptor were made in the child, so they are released there. In the
        // parent adaptor_ is still null.
        TearDown();
    });
}

}  // namespace
