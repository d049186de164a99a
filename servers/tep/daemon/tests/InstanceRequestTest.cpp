/*
 * Sends whole commands through a broker and its states to a real service process, and checks the
 * answers, the events, the follow-up commands and the calls the sample service wrote to its trace
 * file. run() submits a command and waits for one more result on the link, so a command that
 * answers nothing, or not yet, goes through submit() and a wait for some other sign. Follow-ups of
 * the error handling are recorded by the RecordingBroker and, apart from a deallocation, dropped;
 * commands submitted by a case are carried out and not recorded. Kills, events and follow-ups can
 * come after the report, so many checks poll.
 */
#include "servers/tep/daemon/service/BasicSiAdaptor.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "servers/tep/daemon/tests/InstanceTestSupport.h"
#include "testing/LogCollector.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/brokers/ServiceStates.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <cstdlib>
#include <fstream>

using namespace tep;
using namespace instance_test;
using testing_util::LinkResult;
using testing_util::processRuns;

namespace {

// The id is kept as text; text without a number gives 0, which callers can tell from a real
// process.
pid_t processOf(RecordingBroker& broker) {
    return static_cast<pid_t>(std::atoi(broker.getServiceProperty().getSiProcessId().c_str()));
}

// Asks the broker's present state for its adaptor. The result is null if there is none or if it is
// of another type.
BasicSiAdaptor* adaptorOf(RecordingBroker& broker) {
    return dynamic_cast<BasicSiAdaptor*>(broker.getServiceState()->getSiAdaptor());
}

class InstanceRequestTest : public InstanceTest {
protected:
    // An instance of the sample service bound to session 7.
    RecordingBroker& boundInstance(const std::string& options = "", const std::string& control = "") {
        // After this the link holds two results, the allocation's and the bind's, so
        // results().back() is the answer to the bind. run() being true means that an answer came,
        // not that it was a good one.
        RecordingBroker& broker = newBroker();
        EXPECT_TRUE(run(broker, allocateCommand(serviceDefinition(sampleCommand(trace, options), control))));
        EXPECT_TRUE(run(broker, testing_util::bindCommand(7, "common")));
        return broker;
    }

    // Initialised from dir_, a member of the base class and so already built.
    const std::string trace = dir_.file("trace");
};

TEST_F(InstanceRequestTest, ATaskRunsFromAllocationToDeallocation) {
    RecordingBroker& broker = boundInstance();
    ASSERT_TRUE(run(broker, taskCommand(7, 12, "code=3")));
    ASSERT_TRUE(run(broker, new Command(Command::UnbindService, 7)));
    // Taken before the deallocation, so that the end of this very process can be checked
    // afterwards.
    const pid_t pid = processOf(broker);
    ASSERT_GT(pid, 0);
    // Sent with submit(), since run() would wait for an answer that does not come.
    broker.submit(new Command(Command::DeallocateService));
    ASSERT_TRUE(testing_util::eventually(
        [&] { return broker.getServiceState() == ServiceStateDeconstruction::instance(&broker); }, 30000));
    EXPECT_TRUE(testing_util::eventually([&] { return !processRuns(pid); }, 30000));

    // Each answer carries the control code of the process's last reply; the
    // deallocation answers nothing.
    const std::vector<LinkResult> seen = results();
    const struct {
        uint32_t kind;
        int32_t method;
        int32_t value;
    } expected[] = {{CommandResp::Allocation, METHOD_CREATE_SERVICE, 0},
                    {CommandResp::Bind, METHOD_SESSION_ENTER, 0},
                    {CommandResp::Invocation, METHOD_INVOKE, 3},
                    {CommandResp::Unbind, METHOD_SESSION_LEAVE, 0}};
    // Fixes the number before the loop, which uses the same index for expected[].
    ASSERT_EQ(4u, seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, seen[i].kind);
        EXPECT_EQ(expected[i].method, seen[i].method);
        EXPECT_EQ(expected[i].value, seen[i].controlCode);
        EXPECT_EQ(0, seen[i].errorCode);
    }
    EXPECT_EQ(12, seen[2].taskId);
    // traceOf wants the word followed by a space, so "invoke" and "invoke-end" are counted apart.
    EXPECT_EQ(1u, traceOf(trace, "invoke-end").size());
    EXPECT_EQ(1u, traceOf(trace, "destroyService").size());

    // The broker thread has ended; a further allocation reaches the state
    // as the broker would hand it over.
    link().clear();
    testing_util::LogCollector log("tep.backend.ServiceStateDeconstruction", log4cxx::Level::getDebug());
    EXPECT_EQ(nullptr, broker.getServiceState()->allocateService(broker.getServiceProperty()));
    EXPECT_TRUE(log.contains("DEBUG", "Invalid state for request"));
    ASSERT_EQ(1u, results().size());
    EXPECT_EQ(STATE_ALLOCATE_DECONSTRUCTED, results()[0].errorCode);
    EXPECT_EQ(CommandResp::Allocation, results()[0].kind);
    EXPECT_TRUE(broker.queued().empty());
}

TEST_F(InstanceRequestTest, AnInvocationThatRunsOutOfTimeIsReportedAndTheInstanceRestarted) {
    const size_t before = instance_test::events().messagesOf(75044).size();
    // The service definition allows invoke 2 seconds, and the task below sleeps past that.
    RecordingBroker& broker = boundInstance("", "<Method name=\"invoke\"><Timeout duration=\"2\"/></Method>");
    // Noted while the process still runs, to look for it after the kill.
    const pid_t pid = processOf(broker);
    ASSERT_TRUE(run(broker, taskCommand(7, 12, "sleep=10000")));
    const LinkResult result = results().back();
    EXPECT_EQ(CommandResp::Invocation, result.kind);
    EXPECT_EQ(SI_CALL_TIMED_OUT, result.errorCode);
    EXPECT_EQ(std::vector<std::string>{"invoke"}, result.errorArguments);
    EXPECT_EQ(SI_RESTART_SERVICE, result.action);
    EXPECT_EQ(WORKLOAD_RETRY, result.workload);
    // The event, the kill and the restart follow the report.
    ASSERT_TRUE(testing_util::eventually(
        [&] { return instance_test::events().messagesOf(75044).size() == before + 1; }, 30000));
    const std::vector<std::string> events = instance_test::events().messagesOf(75044);
    EXPECT_NE(std::string::npos, events.back().find("did not finish invoke within 2 seconds for task 12 of session 7"))
        << events.back();
    EXPECT_TRUE(testing_util::eventually([&] { return !processRuns(pid); }, 30000));
    EXPECT_TRUE(testing_util::eventually([&] { return broker.queued().size() == 1; }, 30000));
    // With the time-out reported, a restart with a new bind is queued; the unreported call
    // time-out in ErrorHandlingTest queues none.
    EXPECT_EQ(1u, broker.queuedOfKind(Command::RestartAndRebindService));
}

TEST_F(InstanceRequestTest, AProcessThatEndsDuringAnInvocationIsReportedAsAnExit) {
    RecordingBroker& broker = boundInstance();
    // Both counts are taken, because the case must show that the end of the process is not
    // mistaken for a time-out.
    const size_t timeOuts = instance_test::events().messagesOf(75044).size();
    const size_t exits = instance_test::events().messagesOf(75047).size();
    ASSERT_TRUE(run(broker, taskCommand(7, 12, "exit=3")));
    const LinkResult result = results().back();
    EXPECT_EQ(SI_CALL_PROCESS_ENDED, result.errorCode);
    // The method, then the exit status that "exit=3" asked for, then an empty text.
    EXPECT_EQ((std::vector<std::string>{"invoke", "3", ""}), result.errorArguments);
    EXPECT_EQ(SI_RESTART_SERVICE, result.action);
    EXPECT_EQ(WORKLOAD_RETRY, result.workload);
    EXPECT_TRUE(testing_util::eventually(
        [&] { return instance_test::events().messagesOf(75047).size() == exits + 1; }, 30000));
    // Checked after the exit event has appeared; any earlier, an unchanged count would say little.
    EXPECT_EQ(timeOuts, instance_test::events().messagesOf(75044).size());
    EXPECT_TRUE(testing_util::eventually([&] { return broker.queued().size() == 1; }, 30000));
    EXPECT_EQ(1u, broker.queuedOfKind(Command::RestartAndRebindService));
}

TEST_F(InstanceRequestTest, AConfiguredControlCodeOfASessionEnterAsksForAnUnbindBeforeTheRetry) {
    const size_t before = instance_test::events().messagesOf(75042).size();
    // The option makes sessionEnter return code 5, and the definition maps 5 to keeping the
    // instance and retrying the workload.
    RecordingBroker& broker =
        boundInstance("--enter-code 5", "<Method name=\"sessionEnter\"><Return controlCode=\"5\" actionOnSI=\"keepAlive\" "
                                        "actionOnWorkload=\"retry\"/></Method>");
    const LinkResult bound = results().back();
    EXPECT_EQ(CommandResp::Bind, bound.kind);
    // A configured code is no error: the error code stays 0 and the retry is carried by the
    // workload action.
    EXPECT_EQ(0, bound.errorCode);
    EXPECT_EQ(5, bound.controlCode);
    EXPECT_EQ(SI_KEEP_ALIVE, bound.action);
    EXPECT_EQ(WORKLOAD_RETRY, bound.workload);
    const std::vector<std::string> events = instance_test::events().messagesOf(75042);
    ASSERT_EQ(before + 1, events.size());
    EXPECT_NE(std::string::npos, events.back().find("returned control code 5 from sessionEnter for session 7"))
        << events.back();
    const std::vector<Queued> queued = broker.queued();
    ASSERT_EQ(1u, queued.size());
    // The process is kept and has already entered session 7, so that session is left before the
    // retry enters it again.
    EXPECT_EQ(Command::UnbindService, queued[0].kind);
    EXPECT_EQ(7u, queued[0].sessionId);
}

TEST_F(InstanceRequestTest, AProcessOfAnotherVersionIsKilledAndNotStartedAgain) {
    const size_t notStarted = instance_test::events().messagesOf(75008).size();
    RecordingBroker& broker = newBroker();
    // The other cases register as 4.0.0. The answer to this allocation is a failure, yet run() is
    // true because an answer came.
    ASSERT_TRUE(run(broker, allocateCommand(serviceDefinition(REGISTRAR + " 4.1.0"))));
    const LinkResult result = results().back();
    EXPECT_EQ(CommandResp::Allocation, result.kind);
    EXPECT_EQ(SI_VERSION_MISMATCH, result.errorCode);
    // The kill and the follow-ups come after the report: a later request,
    // refused in the state the allocation left, marks the end of it.
    ASSERT_TRUE(run(broker, new Command(Command::UnbindService, 0)));
    EXPECT_EQ(STATE_UNBIND_NOT_BOUND, results().back().errorCode);
    BasicSiAdaptor* adaptor = adaptorOf(broker);
    ASSERT_NE(nullptr, adaptor);
    EXPECT_TRUE(adaptor->getTerminated());
    // The failed allocation has not moved the instance on to a later state.
    EXPECT_EQ(ServiceStateConstruction::instance(&broker), broker.getServiceState());
    // Started again, it would be refused again, without end.
    EXPECT_TRUE(broker.queued().empty());
    // The process did start and was killed by the instance manager, so no start failure is raised.
    EXPECT_EQ(notStarted, instance_test::events().messagesOf(75008).size());
}

// Requests the bound state refuses: each names what did not match, nothing
// reaches the process and the instance stays bound.
TEST_F(InstanceRequestTest, ABoundInstanceRefusesRequestsOfAnotherSessionOrALostUpdate) {
    RecordingBroker& broker = boundInstance();
    // The commands are built along with the table and handed to the broker one by one in the loop,
    // so each can be sent just once.
    const struct {
        const char* what;
        Command* command;
        uint32_t kind;
        int32_t code;
        // What was asked for against what holds: {"8", "7"} is a request for session 8 at an
        // instance bound to 7, and {"7", "1", "2"} is session 7 waiting for update 1 and given 2.
        std::vector<std::string> arguments;
    } cases[] = {
        {"kill of another session", testing_util::controlCommand(Command::KillTask, 8, 5000), CommandResp::Kill,
         STATE_KILL_OTHER_SESSION, {"8", "7"}},
        {"update two ahead", updateCommand(7, 2), CommandResp::Update, STATE_UPDATE_LOST, {"7", "1", "2"}},
        {"task of another session", taskCommand(8, 13, "code=1"), CommandResp::Invocation, STATE_INVOKE_NOT_BOUND, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run(broker, c.command));
        const LinkResult result = results().back();
        EXPECT_EQ(c.kind, result.kind);
        EXPECT_EQ(c.code, result.errorCode);
        EXPECT_EQ(c.arguments, result.errorArguments);
        EXPECT_EQ(ServiceStateBound::instance(&broker), broker.getServiceState());
    }
    // The service writes down the calls it gets, so empty traces show that the refusals were made
    // before the process was asked.
    EXPECT_TRUE(traceOf(trace, "invoke").empty());
    EXPECT_TRUE(traceOf(trace, "sessionUpdate").empty());
    EXPECT_TRUE(traceOf(trace, "sessionLeave").empty());
    EXPECT_TRUE(broker.queued().empty());
}

TEST_F(InstanceRequestTest, ARebindAfterARestartSendsTheUpdatesEvenWhenTheNumbersDiffer) {
    RecordingBroker& broker = boundInstance();
    ASSERT_TRUE(run(broker, updateCommand(7, 1)));
    EXPECT_EQ(0, results().back().errorCode);
    // Update 2 was never sent, so 3 leaves a gap and is refused; the session stays at update 1.
    ASSERT_TRUE(run(broker, updateCommand(7, 3)));
    EXPECT_EQ(STATE_UPDATE_LOST, results().back().errorCode);
    const pid_t first = processOf(broker);
    // The restart answers its allocation; the re-bind and its update answer nothing.
    ASSERT_TRUE(run(broker, new Command(Command::RestartAndRebindService)));
    EXPECT_EQ(CommandResp::Allocation, results().back().kind);
    EXPECT_EQ(0, results().back().errorCode);
    // One entry from update 1 and one from its repeat after the new bind. The refused update 3 did
    // not reach the process.
    EXPECT_TRUE(testing_util::eventually([&] { return traceOf(trace, "sessionUpdate").size() == 2; }, 30000));
    // One from boundInstance() and one from the bind after the restart.
    EXPECT_EQ(2u, traceOf(trace, "sessionEnter").size());
    EXPECT_NE(first, processOf(broker));
    EXPECT_EQ(ServiceStateBound::instance(&broker), broker.getServiceState());
}

TEST_F(InstanceRequestTest, AnInterruptReachesTheRunningTaskWithItsTimeOutAndReadsNoReply) {
    RecordingBroker& broker = boundInstance();
    const std::string release = dir_.file("release");
    // The task runs until the release file exists, so run() would wait in vain here.
    broker.submit(taskCommand(7, 12, "waitfile=" + release));
    // The interrupt must meet a running task, so the case waits until the service has noted the
    // start of the invoke.
    ASSERT_TRUE(testing_util::eventually([&] { return traceOf(trace, "invoke").size() == 1; }, 30000));
    ServiceProperty& property = broker.getServiceProperty();
    property.setInterruptEvent(1);
    // Called from the test's own thread while the invocation is still waiting for its reply. The
    // event set above and the time-out given here are the two numbers in the trace line.
    EXPECT_EQ(0, adaptorOf(broker)->interruptService(property, 1));
    EXPECT_TRUE(testing_util::eventually([&] { return !traceOf(trace, "interruptService").empty(); }, 30000));
    EXPECT_EQ("interruptService event=1,1", traceOf(trace, "interruptService")[0]);
    // The temporary stream closes at the end of the statement, so the file is complete and the
    // task can finish.
    std::ofstream(release.c_str()) << "go";
    // The invocation's own reply was left for it.
    ASSERT_TRUE(link().waitForKind(CommandResp::Invocation, 1, 60000));
    EXPECT_EQ(0, link().resultsOfKind(CommandResp::Invocation)[0].errorCode);
    EXPECT_EQ(1u, traceOf(trace, "invoke-end").size());
}

}  // namespace
