/*
 * Calls the state objects of a service broker directly and checks how they answer without a
 * process behind them. The first test is a table: a row names a state, an operation as a callable
 * and the expected outcome, and one loop prepares the shared broker, adaptor and link, runs the
 * callable and compares returned adaptor, link results, log and the broker's state. The second
 * test follows ownership: one adaptor is given to several states of a broker and its destructor
 * calls are counted when the broker goes out of scope.
 */
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/tests/InstanceTestSupport.h"
#include "testing/LogCollector.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/brokers/ServiceStates.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <functional>

using namespace tep;
using namespace instance_test;

namespace {

// The cells of the state table that answer without a process call: for
// every state and operation, what reaches the session manager, whether the
// refusal is logged as a request in the wrong state, and where the instance
// is afterwards. The adaptor is a double that would succeed every call.
TEST_F(InstanceTest, EachStateAnswersOrRefusesTheRequestsItDoesNotRun) {
    // The values index both names and states below, so all three lists must keep the same order:
    // BOUND is 2 and picks "Bound" and the ServiceStateBound instance.
    enum Which { CONSTRUCTION, UNBOUND, BOUND, DECONSTRUCTION };
    // Not only for messages: the loop appends the name to a logger prefix, so a changed spelling
    // would make the collector listen to another logger.
    const char* const names[] = {"Construction", "Unbound", "Bound", "Deconstruction"};
    RecordingBroker& broker = newBroker();
    // Fetched once and reused by the rows, because the loop compares these pointers with the
    // broker's current state.
    ServiceState* const states[] = {ServiceStateConstruction::instance(&broker), ServiceStateUnbound::instance(&broker),
                                    ServiceStateBound::instance(&broker), ServiceStateDeconstruction::instance(&broker)};
    testing_util::AdaptorDouble adaptor;
    ServiceProperty& property = broker.getServiceProperty();
    // The broker runs no command, so the requested session is 0: the bound
    // session has the same id.
    SessionProperty session(0);
    // Handed to the task record in the constructor call below, so it is not deleted here.
    TaskInput* input = new TaskInput();
    input->taskId = 3;
    TaskProperty task(0, input);
    // One signature for all operations: the state comes in as an argument, so a row's callable is
    // independent of the object the loop picks for it.
    typedef std::function<ISiAdaptor*(ServiceState&)> Call;
    // Adapts operations that return nothing to Call. The null it returns matches returnsAdaptor
    // being false in their rows.
    auto noAdaptor = [](ServiceState& s, std::function<void(ServiceState&)> call) {
        call(s);
        return static_cast<ISiAdaptor*>(nullptr);
    };
    // Rows are aggregates, so the initializers follow the field order. Example: Unbound "update
    // with reply" expects one Update result with STATE_UPDATE_UNBOUND, the wrong-state line in the
    // log, the broker still in Unbound and no adaptor. The row before it passes false for the
    // reply and expects the same log line but no result.
    const struct Row {
        Which state;
        const char* operation;
        Call call;
        // Compared only if answered is true, like kind; in the other rows both are fillers. An
        // answered row with 0, such as Unbound "kill", expects a result that reports no error.
        int32_t code;     // 0: an answer without error, or nothing
        // True means exactly one result, false means none at all.
        bool answered;    // a result reaches the link
        uint32_t kind;
        // Independent of the error code: Construction "kill" is refused with a code but without
        // this line, while Construction "bind" has both.
        bool logged;      // "Invalid state for request"
        // Equal to state in every row, since none of these requests may move the broker on.
        Which after;
        // Not the same as success: Unbound "allocate" answers with an error and still returns the
        // adaptor, whereas Deconstruction "allocate" returns null although an adaptor is set.
        bool returnsAdaptor;
    } rows[] = {
        {CONSTRUCTION, "reallocate", [](ServiceState& s) { return s.reallocateService(s.getBroker()->getServiceProperty()); }, 0, false, 0, false, CONSTRUCTION, false},
        {CONSTRUCTION, "deallocate", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.deallocateService(property); }); }, 0, false, 0, false, CONSTRUCTION, false},
        {CONSTRUCTION, "kill", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.killTask(nullptr, property); }); }, STATE_KILL_NOT_ALLOCATED, true, CommandResp::Kill, false, CONSTRUCTION, false},
        {CONSTRUCTION, "suspend", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.suspendTask(nullptr, property); }); }, STATE_SUSPEND_NOT_ALLOCATED, true, CommandResp::Suspend, false, CONSTRUCTION, false},
        {CONSTRUCTION, "bind", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.bindService(&session, property, true); }); }, STATE_BIND_NOT_READY, true, CommandResp::Bind, true, CONSTRUCTION, false},
        {CONSTRUCTION, "update", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.updateSession(&session, property, true, false); }); }, STATE_UPDATE_NOT_BOUND, true, CommandResp::Update, true, CONSTRUCTION, false},
        {CONSTRUCTION, "unbind", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.unbindService(&session, property); }); }, STATE_UNBIND_NOT_BOUND, true, CommandResp::Unbind, true, CONSTRUCTION, false},
        {CONSTRUCTION, "invoke", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.invokeService(&session, task, property); }); }, STATE_INVOKE_NOT_BOUND, true, CommandResp::Invocation, true, CONSTRUCTION, false},

        {UNBOUND, "preallocate", [&](ServiceState& s) { return s.preallocateService(property); }, 0, false, 0, false, UNBOUND, true},
        {UNBOUND, "allocate", [&](ServiceState& s) { return s.allocateService(property); }, STATE_ALLOCATE_UNBOUND, true, CommandResp::Allocation, false, UNBOUND, true},
        {UNBOUND, "group allocate", [&](ServiceState& s) { return s.groupAllocateService(property); }, STATE_ALLOCATE_UNBOUND, true, CommandResp::Allocation, false, UNBOUND, true},
        {UNBOUND, "kill", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.killTask(nullptr, property); }); }, 0, true, CommandResp::Kill, false, UNBOUND, false},
        {UNBOUND, "suspend", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.suspendTask(nullptr, property); }); }, 0, true, CommandResp::Suspend, false, UNBOUND, false},
        {UNBOUND, "update without reply", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.updateSession(&session, property, false, false); }); }, 0, false, 0, true, UNBOUND, false},
        {UNBOUND, "update with reply", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.updateSession(&session, property, true, false); }); }, STATE_UPDATE_UNBOUND, true, CommandResp::Update, true, UNBOUND, false},
        {UNBOUND, "unbind", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.unbindService(nullptr, property); }); }, 0, true, CommandResp::Unbind, false, UNBOUND, false},
        {UNBOUND, "bind without session", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.bindService(nullptr, property, true); }); }, STATE_BIND_NOT_READY, true, CommandResp::Bind, false, UNBOUND, false},

        {BOUND, "preallocate", [&](ServiceState& s) { return s.preallocateService(property); }, 0, false, 0, false, BOUND, true},
        {BOUND, "allocate", [&](ServiceState& s) { return s.allocateService(property); }, STATE_ALLOCATE_BOUND, true, CommandResp::Allocation, false, BOUND, true},
        {BOUND, "group allocate", [&](ServiceState& s) { return s.groupAllocateService(property); }, STATE_ALLOCATE_BOUND, true, CommandResp::Allocation, false, BOUND, true},
        {BOUND, "bind", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.bindService(&session, property, true); }); }, STATE_ALREADY_BOUND, true, CommandResp::Bind, false, BOUND, false},
        {BOUND, "update without session", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.updateSession(nullptr, property, true, false); }); }, STATE_UPDATE_NOT_BOUND, true, CommandResp::Update, false, BOUND, false},
        {BOUND, "invoke without session", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.invokeService(nullptr, task, property); }); }, STATE_INVOKE_NOT_BOUND, true, CommandResp::Invocation, false, BOUND, false},

        {DECONSTRUCTION, "preallocate", [&](ServiceState& s) { return s.preallocateService(property); }, 0, false, 0, false, DECONSTRUCTION, true},
        {DECONSTRUCTION, "allocate", [&](ServiceState& s) { return s.allocateService(property); }, STATE_ALLOCATE_DECONSTRUCTED, true, CommandResp::Allocation, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "group allocate", [&](ServiceState& s) { return s.groupAllocateService(property); }, STATE_ALLOCATE_DECONSTRUCTED, true, CommandResp::Allocation, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "deallocate", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.deallocateService(property); }); }, STATE_DEALLOCATE_DECONSTRUCTED, true, CommandResp::Deallocation, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "kill", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.killTask(&session, property); }); }, STATE_KILL_DECONSTRUCTED, true, CommandResp::Kill, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "suspend", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.suspendTask(&session, property); }); }, STATE_SUSPEND_DECONSTRUCTED, true, CommandResp::Suspend, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "bind", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.bindService(&session, property, true); }); }, STATE_BIND_DECONSTRUCTED, true, CommandResp::Bind, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "update", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.updateSession(&session, property, true, false); }); }, STATE_UPDATE_DECONSTRUCTED, true, CommandResp::Update, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "unbind", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.unbindService(&session, property); }); }, STATE_UNBIND_DECONSTRUCTED, true, CommandResp::Unbind, true, DECONSTRUCTION, false},
        {DECONSTRUCTION, "invoke", [&](ServiceState& s) { return noAdaptor(s, [&](ServiceState& t) { t.invokeService(&session, task, property); }); }, STATE_INVOKE_DECONSTRUCTED, true, CommandResp::Invocation, true, DECONSTRUCTION, false},
    };
    // The rows share one broker, so each pass first sets the adaptor, the current state and the
    // link again; a row must not depend on the one before it.
    for (const Row& row : rows) {
        // All rows fail at the same assertions, so this trace, for instance "Bound bind", is what
        // tells which row it was.
        SCOPED_TRACE(std::string(names[row.state]) + " " + row.operation);
        ServiceState& state = *states[row.state];
        // Construction rows run with no adaptor, which is why "reallocate" there expects null
        // back.
        state.setSiAdaptor(row.state == CONSTRUCTION ? nullptr : &adaptor);
        // The operation is called on the state object and not through the broker, so the broker
        // has to be told its current state for the check at the end of the pass to mean anything.
        broker.setServiceState(&state);
        // Results are counted exactly below, so those of the previous row must be gone.
        link().clear();
        // Created anew in each pass, just before the call, so that a line logged by an earlier row
        // cannot satisfy this one. The level is debug because the expected line is a DEBUG
        // message.
        testing_util::LogCollector log(std::string("tep.backend.ServiceState") + names[row.state],
                                       log4cxx::Level::getDebug());
        ISiAdaptor* returned = row.call(state);
        EXPECT_EQ(row.returnsAdaptor ? &adaptor : nullptr, returned);
        // Read straight after the call with no waiting: an answer has to be sent before the
        // operation returns.
        const std::vector<testing_util::LinkResult> seen = link().results();
        // An assertion that stops the test, because seen[0] is read below and would be out of
        // range for an empty list. The remaining rows are then not run.
        ASSERT_EQ(row.answered ? 1u : 0u, seen.size());
        if (row.answered) {
            EXPECT_EQ(row.kind, seen[0].kind);
            EXPECT_EQ(row.code, seen[0].errorCode);
            EXPECT_EQ(0, seen[0].method);
            EXPECT_EQ(0, seen[0].controlCode);
        }
        EXPECT_EQ(row.logged, log.contains("DEBUG", "Invalid state for request"));
        // Compares identity: the broker must hold the very object fetched above, not just one of
        // the same kind.
        EXPECT_EQ(states[row.after], broker.getServiceState());
    }
    // Nothing of the above reached the process.
    EXPECT_TRUE(adaptor.invokedTasks().empty());
    // The adaptor is not reset between rows, so these closing checks cover the whole table at
    // once.
    EXPECT_EQ(0, adaptor.terminations());
    EXPECT_TRUE(broker.queued().empty());
}

// Every state of a broker shares the adaptor its construction state made;
// the broker's end deletes it once, with the state objects.
TEST_F(InstanceTest, ABrokerThatEndsTakesItsAdaptorAlong) {
    // Counts destructor calls in a variable outside the object, so the number can still be read
    // after the object is gone. That variable must outlive the adaptor.
    struct CountedAdaptor : public testing_util::AdaptorDouble {
        explicit CountedAdaptor(int& ends) : ends(ends) {}
        ~CountedAdaptor() override { ++ends; }
        int& ends;
    };
    int ends = 0;
    {
        // The inner block exists to end the broker's life before the count is checked.
        ServiceBroker broker("ending", 1, *ServiceManager::instance());
        // Never deleted here; the broker's destructor is expected to do it.
        ISiAdaptor* made = new CountedAdaptor(ends);
        ServiceStateConstruction::instance(&broker)->setSiAdaptor(made);
        ServiceStateUnbound::instance(&broker)->setSiAdaptor(made);
        ServiceStateBound::instance(&broker)->setSiAdaptor(made);
    }
    // A 0 would mean the adaptor leaked, and 2 or 3 that several states deleted the same pointer.
    EXPECT_EQ(1, ends);
}

}  // namespace
