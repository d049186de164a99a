// The road of tasks through the resource manager: the next task sent to an
// instance manager and what a refused send does, results routed to their
// sessions, the failure path of an instance manager and the acknowledgements
// of cancels and suspensions.
#include "servers/ork/tests/ARMTepFixture.h"

#include <deque>

namespace {

using armtest::decisionOf;
using armtest::hex;
using testing_util::EventFile;

// The low sixteen bits appear in decimal in the manager's trace line: 0x84dd is 34013, 0x84e8 is
// 34024 and 0x84eb is 34027. A refusal with one of these three ends the sending to that instance
// manager.
const int32_t NOT_SENT = static_cast<int32_t>(0x890084dd);
const int32_t SUSPENDING = static_cast<int32_t>(0x890084e8);
const int32_t RECLAIMED = static_cast<int32_t>(0x890084eb);
// A refusal with this code does not end the sending; the manager goes on to the next task.
const int32_t OTHER = static_cast<int32_t>(0x890084e2);
const int32_t FATAL = static_cast<int32_t>(0xc9000123);
// Bit 0x40000000 marks the fatal class, and the low sixteen bits are those of RECLAIMED. Both
// rules apply at once: the task fails through its session, and the sending ends with 34027.
const int32_t FATAL_RECLAIMED = static_cast<int32_t>(0xc90084eb);
const int32_t ARM_DISPATCH_TEST_FAILED = static_cast<int32_t>(0x890084d9);

// The tests script how an instance manager answers, call one entry of the manager and compare the
// journal of policy and session calls, in order, with a list. Requests for a replacement slot are
// recorded apart from the journal, so they are checked on their own.
class ARMDispatchTest : public ARMTepFixture {
protected:
    // The instance manager answers its sends with the codes in turn (0 once they are used up).
    static void answerSends(const Ref<armtest::ScriptedTep>& tep, std::vector<int32_t> codes) {
        // Shared because the callback outlives this function and std::function copies what it
        // holds; all copies then take their codes from one queue.
        auto pending = std::make_shared<std::deque<int32_t>>(codes.begin(), codes.end());
        // A plain pointer, since a Ref to the instance manager inside its own callback would keep
        // it alive for good.
        armtest::ScriptedTep* raw = tep.get();
        tep->onEnqueue = [pending, raw](const Ref<ITask>& task) {
            const int32_t code = pending->empty() ? 0 : pending->front();
            if (!pending->empty()) pending->pop_front();
            // A refusal leaves an error object and does not keep the task; an accepted task is
            // stored in tasks below.
            if (code < 0) {
                vor::setLastError(new VorErrorInfo(code, "tep:1", "", "", vor::ArgList{"refused"}));
                return code;
            }
            raw->tasks.push_back(task);
            return 0;
        };
    }
};

// The manager keeps sending until the pipe count is 0, the policy has no task or the instance
// manager proves unusable. Only an accepted task lowers the count: with a pipe of 1 and a first
// send refused with OTHER, the count stays 1, task 2 is fetched, and its acceptance brings it to
// 0.
TEST_F(ARMDispatchTest, TheNextTaskGoesOutAndARefusedSendIsBookedByItsCode) {
    struct Case {
        const char* name;
        uint32_t pipeNum;
        size_t queued;
        std::vector<int32_t> sends;
        std::vector<std::string> calls;
        const char* finished;
        const char* errorLevel;
    };
    // A refused task is booked out again with requeueTask and then removeResource, and suspending
    // is the row that also returns the instance manager to the policy. The fatal class takes
    // another road: the session gets a failed result and the task is not requeued.
    const Case cases[] = {
        {"pipe count 0", 0, 2, {}, {}, "Finished, pipeNum: <0>", nullptr},
        {"no task from the policy", 1, 0, {}, {"policy getNextTask t1"}, "Finished, pipeNum: <1>", nullptr},
        {"suspending",
         1,
         2,
         {SUSPENDING},
         {"policy getNextTask t1", "session 1 onTaskDispatched 1 t1", "session 1 requeueTask 1",
          "session 1 removeResource t1", "policy returnResources t1"},
         "TEP: <t1> is unusable due to VOR_HRESULT_CODE: <34024>",
         "DEBUG"},
        {"not sent",
         1,
         2,
         {NOT_SENT},
         {"policy getNextTask t1", "session 1 onTaskDispatched 1 t1", "session 1 requeueTask 1",
          "session 1 removeResource t1"},
         "TEP: <t1> is unusable due to VOR_HRESULT_CODE: <34013>",
         "DEBUG"},
        {"reclaimed",
         1,
         2,
         {RECLAIMED},
         {"policy getNextTask t1", "session 1 onTaskDispatched 1 t1", "session 1 requeueTask 1",
          "session 1 removeResource t1"},
         "TEP: <t1> is unusable due to VOR_HRESULT_CODE: <34027>",
         "DEBUG"},
        {"another refusal: the next task is asked for, nothing counted",
         1,
         2,
         {OTHER},
         {"policy getNextTask t1", "session 1 onTaskDispatched 1 t1", "session 1 requeueTask 1",
          "session 1 removeResource t1", "policy getNextTask t1", "session 1 onTaskDispatched 2 t1"},
         "Finished, pipeNum: <0>",
         "WARN"},
        {"fatal class: a failed result, then the next task",
         1,
         2,
         {FATAL},
         {"policy getNextTask t1", "session 1 onTaskDispatched 1 t1", "session 1 onResult 1 " + hex(FATAL) + " t1 1/3/0/0",
          "policy getNextTask t1", "session 1 onTaskDispatched 2 t1"},
         "Finished, pipeNum: <0>",
         nullptr},
        {"fatal class with an unusable code ends the loop",
         1,
         2,
         {FATAL_RECLAIMED},
         {"policy getNextTask t1", "session 1 onTaskDispatched 1 t1",
          "session 1 onResult 1 " + hex(FATAL_RECLAIMED) + " t1 1/3/0/0"},
         "TEP: <t1> is unusable due to VOR_HRESULT_CODE: <34027>",
         nullptr},
        {"two tasks for a pipe of two",
         2,
         3,
         {},
         {"policy getNextTask t1", "session 1 onTaskDispatched 1 t1", "policy getNextTask t1",
          "session 1 onTaskDispatched 2 t1"},
         "Finished, pipeNum: <0>",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart("");
        Ref<armtest::ScriptedTep> tep = registered("t1");
        Ref<armtest::RecordingSession> session = recordingSession(1);
        // Kept here so that the state of task 1 can be read after the manager has dealt with it.
        std::vector<Ref<ITask>> tasks;
        for (VorTaskId id = 1; id <= c.queued; ++id) {
            tasks.push_back(pendingTask(Ref<ISSN>(session.get()), id));
            policy.queue(tasks.back());
        }
        answerSends(tep, c.sends);
        journal.clear();
        // The closing trace line is looked up at level ALL, so the collector has to take in
        // everything.
        collect(log4cxx::Level::getAll());

        ARMTestAccess::sendNextTaskToTep(*manager, c.pipeNum, Ref<IVorTep>(tep.get()));

        EXPECT_EQ(c.calls, journal.calls());
        EXPECT_TRUE(log->contains("ALL", std::string("ARM::sendNextTaskToTep ") + c.finished)) << c.finished;
        // Refusal lines start with their code. Gathering their levels checks both how many there
        // are and how loud they are: DEBUG for an unusable instance manager, WARN for another
        // refusal, none for the fatal class.
        std::vector<std::string> refusals;
        for (const testing_util::LogCollector::Line& line : log->lines())
            if (line.message.find("Code[S") == 0) refusals.push_back(line.level);
        EXPECT_EQ(c.errorLevel ? std::vector<std::string>{c.errorLevel} : std::vector<std::string>(), refusals);
        if (!c.sends.empty() && (c.sends[0] & 0x40000000)) {
            EXPECT_EQ(TaskRunning, tasks[0]->getState()) << "failed through its session, not requeued";
        }
        // Empty the policy for the next case.
        Ref<ITask> left;
        Ref<ISSN> owner;
        while (policy.getNextTask(Ref<IVorTep>(tep.get()), left, owner)) {
        }
        vor::setLastError(nullptr);
    }
}

// The instance manager may answer on another messaging thread before the
// send returns: the task must already be booked as running by then, or its
// result would be refused and the client never get it.
TEST_F(ARMDispatchTest, ATaskIsBookedBeforeTheInstanceManagerHasIt) {
    {
        restart("");
        Ref<armtest::ScriptedTep> tep = registered("t1");
        Ref<armtest::RecordingSession> session = recordingSession(1);
        policy.queue(pendingTask(Ref<ISSN>(session.get()), 1));
        std::vector<std::string> bookedAtSend;
        armtest::ScriptedTep* raw = tep.get();
        tep->onEnqueue = [&, raw](const Ref<ITask>& task) {
            // Copies the journal at the moment of the send. Read after the call, it could not tell
            // whether the booking came before the send or after it.
            bookedAtSend = journal.calls();
            raw->tasks.push_back(task);
            return 0;
        };
        journal.clear();

        ARMTestAccess::sendNextTaskToTep(*manager, 1, Ref<IVorTep>(tep.get()));

        EXPECT_EQ((std::vector<std::string>{"policy getNextTask t1", "session 1 onTaskDispatched 1 t1"}), bookedAtSend);
        Ref<ITask> left;
        Ref<ISSN> owner;
        while (policy.getNextTask(Ref<IVorTep>(tep.get()), left, owner)) {
        }
    }
}

TEST_F(ARMDispatchTest, AResultGoesToItsSessionAndTheNextTaskFollowsUnlessTheHostIsBlockedOrReclaimed) {
    struct Case {
        const char* name;
        ActionOnSI action;
        bool reclaimed;
        std::vector<std::string> after;
        std::vector<std::string> giveBack;
    };
    // The session gets the result in all three rows; what differs is what follows. Keeping alive
    // asks the policy for the next task, blocking takes the instance manager from the policy and
    // asks for a replacement, and a pending reclaim leaves both alone.
    const Case cases[] = {
        {"keep", SI_KEEP_ALIVE, false, {"policy getNextTask t1"}, {}},
        {"block the host", SI_BLOCK_HOST, false, {"policy removeResource t1"}, {"replace(h1, 1, sender)"}},
        {"reclaim pending", SI_KEEP_ALIVE, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart("");
        Ref<armtest::ScriptedTep> tep = registered("t1");
        tep->reclaimed = c.reclaimed;
        Ref<armtest::RecordingSession> session = recordingSession(1);
        Ref<ITask> task = heldTask(Ref<ISSN>(session.get()), 9, tep);
        journal.clear();
        xrm.clear();

        EXPECT_EQ(0, armtest::routeResult(*manager, Ref<sessiontest::FakeTep>(tep.get()), task, "out", c.action));

        // The first number after the name is the row's action, so it is put in from the case and
        // not written out.
        std::vector<std::string> expected{"session 1 onResult 9 00000000 t1 " + std::to_string(c.action) + "/1/5/0"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(expected, journal.calls());
        EXPECT_EQ(c.giveBack, xrm.callsOf("replace"));
        vor::setLastError(nullptr);
    }

}

// A registered instance manager loses its entry and lowers the internal count by one in either
// form. The forms part when the manager does not hold it: the first still asks for a replacement
// and writes the event, the second tells the policy and does no more. In both of those rows the
// count stays unchanged.
TEST_F(ARMDispatchTest, TheFailurePathGivesTheSlotBackAndBlocksWithTheErrorOrTheMethodsText) {
    EventFile events("ork");
    ASSERT_TRUE(events.ok);
    struct Case {
        const char* name;
        bool variant1;
        bool known;
        std::vector<std::string> giveBack;
    };
    const Case cases[] = {
        {"registered, first form", false, true, {"replace(h1, 1, sender)"}},
        {"registered, second form", true, true, {"replace(h1, 1, sender)"}},
        {"in neither map, first form", false, false, {"replace(h1, 1, sender)"}},
        {"in neither map, second form", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart("");
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h1", 0));
        if (c.known) {
            ARMTestAccess::addStarting(*manager, Ref<IVorTep>(tep.get()));
            VorActionsInfo ready = decisionOf(SI_KEEP_ALIVE);
            // The instance manager is entered as starting first, and its ready answer then makes
            // it a registered one.
            manager->onReady(0, Ref<IVorTep>(tep.get()), "S", &ready);
        }
        const int32_t refs = ARMTestAccess::internalRefs(*manager);
        // The event file runs on through all rows, so new events are counted from this size.
        const size_t eventsBefore = events.messagesOf(75013).size();
        journal.clear();
        xrm.clear();
        // No error object: the method's name (2 has none) stands in.
        const VorActionsInfo block(SI_BLOCK_HOST, WORKLOAD_FAIL, static_cast<ServiceMethod>(2), 0);

        ARMTestAccess::onErrorHelper(*manager, Ref<IVorTep>(tep.get()), "S", block, c.variant1);

        EXPECT_EQ(std::vector<std::string>{"policy removeResource t1"}, journal.calls());
        EXPECT_EQ(c.giveBack, xrm.calls());
        EXPECT_TRUE(ARMTestAccess::registered(*manager).empty());
        EXPECT_EQ(c.known ? refs - 1 : refs, ARMTestAccess::internalRefs(*manager));
        const std::vector<std::string> blocked = events.messagesOf(75013);
        // A blocking event goes with each replacement request, so the fourth row expects neither.
        // This has to be an ASSERT: back() below must not be called on an empty vector.
        ASSERT_EQ(eventsBefore + c.giveBack.size(), blocked.size());
        if (!c.giveBack.empty()) {
            const std::string text = armsupport::catalogueText(
                                         75013, {"app1", "h1", "S", "none or not registered",
                                                 armsupport::catalogueText(32091, {"unknown"})})
                                         .c_str();
            EXPECT_NE(std::string::npos, blocked.back().find(text)) << blocked.back();
        }
    }
}

// The count shows that the work is done once. The failure during the reclaim leaves it at refs,
// the reclaim brings it to refs - 1, and the late failure report, with the flag cleared but the
// entry gone, leaves it there. Were both paths to lower it, it would end at refs - 2.
TEST_F(ARMDispatchTest, AFailureDuringAReclaimLeavesTheEntryTheSlotAndTheCountToTheReclaim) {
    Ref<armtest::ScriptedTep> tep = registered("t1");
    tep->reclaimed = true;
    const int32_t refs = ARMTestAccess::internalRefs(*manager);
    journal.clear();
    xrm.clear();
    ARMTestAccess::onErrorHelper(*manager, Ref<IVorTep>(tep.get()), "S", decisionOf(SI_BLOCK_HOST));
    EXPECT_EQ(std::vector<std::string>{"policy removeResource t1"}, journal.calls());
    EXPECT_EQ(std::vector<std::string>{"t1"}, ARMTestAccess::registered(*manager));
    EXPECT_TRUE(xrm.calls().empty());
    EXPECT_EQ(refs, ARMTestAccess::internalRefs(*manager));
    // The reclaim then ends it, lowering the count once.
    manager->onTepReclaim(Ref<IVorTep>(tep.get()), Ref<ISSN>());
    EXPECT_EQ(refs - 1, ARMTestAccess::internalRefs(*manager));
    // A second failure report of an instance manager already gone lowers nothing more.
    tep->reclaimed = false;
    ARMTestAccess::onErrorHelper(*manager, Ref<IVorTep>(tep.get()), "S", decisionOf(SI_KEEP_ALIVE));
    EXPECT_EQ(refs - 1, ARMTestAccess::internalRefs(*manager));
}

// With a task named, the session is told first, then loses the instance manager, and the policy
// gets it back last. Without a task the session is told and nothing is returned. An unbound
// instance manager has no session to tell but still goes back to the policy, and during a reclaim
// nothing is returned.
TEST_F(ARMDispatchTest, AnAcknowledgementTellsTheSessionAndReturnsTheInstanceManagerWhenItNamesATask) {
    struct Case {
        const char* name;
        bool cancel;
        int32_t code;
        bool withTask;
        bool bound;
        bool reclaimed;
        std::vector<std::string> calls;
        size_t warnings;
    };
    const Case cases[] = {
        {"cancel with a failure code",
         true,
         ARM_DISPATCH_TEST_FAILED,
         true,
         true,
         false,
         {"session 1 onCancelTask " + hex(ARM_DISPATCH_TEST_FAILED) + " t1 4", "session 1 removeResource t1",
          "policy returnResources t1"},
         1},
        {"suspend with a failure code",
         false,
         ARM_DISPATCH_TEST_FAILED,
         true,
         true,
         false,
         {"session 1 onSuspendTask t1 4", "session 1 removeResource t1", "policy returnResources t1"},
         0},
        {"cancel without a task", true, 0, false, true, false, {"session 1 onCancelTask 00000000 t1 none"}, 0},
        {"suspend without a task", false, 0, false, true, false, {"session 1 onSuspendTask t1 none"}, 0},
        {"cancel of an unbound instance manager", true, 0, true, false, false, {"policy returnResources t1"}, 0},
        {"cancel during a reclaim", true, 0, true, true, true, {"session 1 onCancelTask 00000000 t1 4"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h1"));
        tep->reclaimed = c.reclaimed;
        Ref<armtest::RecordingSession> session = recordingSession(1);
        if (c.bound) tep->contextSession = Ref<ISSN>(session.get());
        Ref<ITask> task = c.withTask ? pendingTask(Ref<ISSN>(session.get()), 4) : Ref<ITask>();
        journal.clear();
        collect();
        // The error object is set in all rows, also in those with code 0, so the single warning
        // must come from the failure code of a cancel and not from an error being there.
        vor::setLastError(new VorErrorInfo(ARM_DISPATCH_TEST_FAILED, "tep:2", "", "", vor::ArgList{"gone"}));

        const int32_t result = c.cancel ? manager->OnCancelTask(c.code, Ref<IVorTep>(tep.get()), task)
                                        : manager->OnSuspendTask(c.code, Ref<IVorTep>(tep.get()),
                                                                 Ref<ISSN>(session.get()), task);

        EXPECT_EQ(0, result);
        EXPECT_EQ(c.calls, journal.calls());
        EXPECT_EQ(c.warnings, log->messagesAt("WARN").size());
        vor::setLastError(nullptr);
    }
    // Out of service both refuse.
    Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h1"));
    // Comes last because the manager is not started again afterwards. The two calls refuse with
    // different codes, though neither is given a task.
    ASSERT_EQ(0, manager->applicationShutdown());
    EXPECT_EQ(static_cast<int32_t>(0x89007d28), manager->OnCancelTask(0, Ref<IVorTep>(tep.get()), Ref<ITask>()));
    EXPECT_EQ(static_cast<int32_t>(0x890084d1),
              manager->OnSuspendTask(0, Ref<IVorTep>(tep.get()), Ref<ISSN>(), Ref<ITask>()));
    vor::setLastError(nullptr);
}

}  // namespace
