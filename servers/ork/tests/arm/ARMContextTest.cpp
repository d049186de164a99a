// A session's context on an instance manager: the bind answer's decision
// table, giving up a session after a failed or too often retried bind, the
// refused acknowledgement, the unbind answer, and the answers to session
// updates with "ABORT_ON_SESSIONUPDATE_FAIL".
#include "servers/ork/tests/ARMTepFixture.h"
#include "testing/ScopedEnv.h"

namespace {

using armtest::decisionOf;
using armtest::hex;

const int32_t ARM_CONTEXT_TEST_FAILED = static_cast<int32_t>(0x890084d9);
// The tests never pass this code in. The session is shown it when the answer itself was 0 but the
// decision was still retry or fail.
const int32_t FAIL_CONFIGURED = static_cast<int32_t>(0x89007d50);

// Two kinds of session are used. A recording session goes straight into the manager's table and
// writes its calls to the journal, which shows what the manager asked of it and in which order. A
// session from open() is used where its state, the front end's notice and the counters are the
// point.
class ARMContextTest : public ARMTepFixture {
protected:
    // A recording session in the manager's table.
    Ref<armtest::RecordingSession> entered(uint32_t id) {
        // The table gets a Ref to the same object, so fields a test sets after this call, such as
        // type, lastUpdate or contextAckAnswer, are what the manager meets later.
        Ref<armtest::RecordingSession> session = recordingSession(id);
        ARMTestAccess::enter(*manager, Ref<ISSN>(session.get()));
        return session;
    }
    uint32_t abortedSessions() {
        AppOutput info{};
        EXPECT_EQ(0, manager->getAppInfo(info));
        return info.counters[AppOutput::ABORTED_SESSIONS];
    }
};

// Three actions, three results and two codes give eighteen rows. Each row binds its own session to
// its own instance manager, gathers the steps from the journal and the trace lines in the order
// they came, and compares whole lists, so an extra, missing or misplaced step fails the row.
TEST_F(ARMContextTest, TheBindAnswersDecisionChoosesTheStepsAndTheirOrder) {
    const std::string N = hex(ARM_CONTEXT_TEST_FAILED);
    const std::string C = hex(FAIL_CONFIGURED);
    const char* const EXECUTE = "ARM::executeOnSetContext Entered";
    const char* const EXECUTE_ERROR = "ARM::executeErrorOnSetContext Entered";
    const char* const ERROR_HELPER = "ARM::unregisterTepWithSCM Entered: called From <ARM::onErrorHelper>";
    const std::string REMOVE = "session removeResource";
    struct Case {
        ActionOnSI action;
        ActionOnWorkload result;
        int32_t code;
        std::vector<std::string> steps;
    };
    const std::string failedTep = "onFailedTep " + N;
    const std::string configuredTep = "onFailedTep " + C;
    // The blocking rows show why order matters. With code 0 a retry first gives up the instance
    // manager and then reports the configured failure, while a fail reports first and gives up
    // last. With a failure code the report comes first in both, so for a retry the giving up falls
    // between onFailedTep and EXECUTE_ERROR.
    const Case cases[] = {
        {SI_KEEP_ALIVE, WORKLOAD_SUCCEED, 0, {EXECUTE}},
        {SI_KEEP_ALIVE, WORKLOAD_SUCCEED, ARM_CONTEXT_TEST_FAILED, {failedTep, EXECUTE}},
        {SI_KEEP_ALIVE, WORKLOAD_RETRY, 0, {configuredTep, EXECUTE_ERROR}},
        {SI_KEEP_ALIVE, WORKLOAD_RETRY, ARM_CONTEXT_TEST_FAILED, {failedTep, EXECUTE_ERROR}},
        {SI_KEEP_ALIVE, WORKLOAD_FAIL, 0, {configuredTep, EXECUTE_ERROR}},
        {SI_KEEP_ALIVE, WORKLOAD_FAIL, ARM_CONTEXT_TEST_FAILED, {failedTep, EXECUTE_ERROR}},
        {SI_RESTART_SERVICE, WORKLOAD_SUCCEED, 0, {EXECUTE}},
        {SI_RESTART_SERVICE, WORKLOAD_SUCCEED, ARM_CONTEXT_TEST_FAILED, {failedTep, EXECUTE}},
        {SI_RESTART_SERVICE, WORKLOAD_RETRY, 0, {configuredTep, EXECUTE_ERROR}},
        {SI_RESTART_SERVICE, WORKLOAD_RETRY, ARM_CONTEXT_TEST_FAILED, {failedTep, EXECUTE_ERROR}},
        {SI_RESTART_SERVICE, WORKLOAD_FAIL, 0, {configuredTep, EXECUTE_ERROR}},
        {SI_RESTART_SERVICE, WORKLOAD_FAIL, ARM_CONTEXT_TEST_FAILED, {failedTep, EXECUTE_ERROR}},
        {SI_BLOCK_HOST, WORKLOAD_SUCCEED, 0, {ERROR_HELPER, REMOVE}},
        {SI_BLOCK_HOST, WORKLOAD_SUCCEED, ARM_CONTEXT_TEST_FAILED, {failedTep, ERROR_HELPER, REMOVE}},
        {SI_BLOCK_HOST, WORKLOAD_RETRY, 0, {ERROR_HELPER, REMOVE, configuredTep, EXECUTE_ERROR}},
        {SI_BLOCK_HOST, WORKLOAD_RETRY, ARM_CONTEXT_TEST_FAILED, {failedTep, ERROR_HELPER, REMOVE, EXECUTE_ERROR}},
        {SI_BLOCK_HOST, WORKLOAD_FAIL, 0, {configuredTep, EXECUTE_ERROR, ERROR_HELPER, REMOVE}},
        {SI_BLOCK_HOST, WORKLOAD_FAIL, ARM_CONTEXT_TEST_FAILED, {failedTep, EXECUTE_ERROR, ERROR_HELPER, REMOVE}},
    };
    // One manager serves all rows, so the counter gives every row a fresh session id and a fresh
    // name: the first row has session 1 and t1, the eighteenth session 18 and t18.
    uint32_t next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE("action " + std::to_string(c.action) + " result " + std::to_string(c.result) + " code " +
                     hex(c.code));
        const std::string id = "t" + std::to_string(next);
        Ref<armtest::ScriptedTep> tep = registered(id.c_str());
        Ref<armtest::RecordingSession> session = entered(next++);
        collect();
        if (c.code < 0) vor::setLastError(new VorErrorInfo(c.code, "tep:3", "", "", vor::ArgList{"bind"}));
        VorActionsInfo decision = decisionOf(c.action, c.result, METHOD_SESSION_ENTER);

        EXPECT_EQ(0, manager->onSetContext(c.code, Ref<ISSN>(session.get()), Ref<IVorTep>(tep.get()), &decision));

        // The session's calls carry its id and the instance manager's; the
        // manager's steps are its trace lines.
        const std::string own = std::to_string(next - 1) + " ";
        // Pairs the text to look for with the short label used in the table. The space at the end
        // of own keeps session 1 from matching the lines of sessions 10 to 18, and the code inside
        // the text tells a failed bind from a configured failure.
        const std::vector<std::pair<std::string, std::string>> labels{
            {"session " + own + failedTep + " " + id, failedTep},
            {"session " + own + configuredTep + " " + id, configuredTep},
            {EXECUTE, EXECUTE},
            {EXECUTE_ERROR, EXECUTE_ERROR},
            {ERROR_HELPER, ERROR_HELPER},
            {"session " + own + "removeResource " + id, REMOVE}};
        std::vector<std::string> fragments;
        for (const auto& label : labels) fragments.push_back(label.first);
        std::vector<std::string> found;
        for (const std::string& fragment : trail(fragments))
            for (const auto& label : labels)
                if (label.first == fragment) found.push_back(label.second);
        EXPECT_EQ(c.steps, found);
        // The error object would otherwise still be set when a later row with code 0 starts.
        vor::setLastError(nullptr);
    }
}

TEST_F(ARMContextTest, AFailDecisionOnASuccessfulBindAbortsTheSessionAndSendsNothing) {
    Ref<ISSN> session = open();
    Ref<armtest::ScriptedTep> tep = registered("t1");
    // A task waits in the policy, so a manager that carried on after the abort would have
    // something to send and the last two checks could catch it.
    policy.queue(pendingTask(session, 1));
    const uint32_t abortedBefore = abortedSessions();
    journal.clear();
    VorActionsInfo decision = decisionOf(SI_KEEP_ALIVE, WORKLOAD_FAIL, METHOD_SESSION_ENTER);

    EXPECT_EQ(0, manager->onSetContext(0, session, Ref<IVorTep>(tep.get()), &decision));

    EXPECT_EQ(SessionAborted, session->getState());
    ASSERT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ("BindServiceFailed: FATAL - ", frontEnd->terminated[0].reason);
    EXPECT_EQ(abortedBefore + 1, abortedSessions());
    EXPECT_EQ(1u, manager->getNumTerminatedBySystem());
    std::string warned;
    ASSERT_TRUE(log->waitFor("WARN", "Code[S32080]", &warned, 0));
    EXPECT_NE(std::string::npos, warned.find("The fail action is configured on the successful session")) << warned;
    EXPECT_NE(std::string::npos, warned.find(armsupport::catalogueText(32080, {"4321", "55", "h1", "app1"}).c_str()))
        << warned;
    EXPECT_TRUE(journal.of("policy getNextTask").empty());
    EXPECT_TRUE(tep->sent.empty());
}

// The limit for this type is three. The first three answers each give the instance manager back
// and raise the session's count, from 0 to 3; the fourth finds the count at the limit and kills
// the session instead of raising it.
TEST_F(ARMContextTest, RetriesCountUpToTheSessionTypesLimitThenTheSessionEnds) {
    ASSERT_EQ(3u, profile->getSessionRetryLimit("Batch"));
    Ref<armtest::ScriptedTep> tep = registered("t1");
    Ref<armtest::RecordingSession> session = entered(1);
    session->type = "Batch";
    VorActionsInfo retry = decisionOf(SI_KEEP_ALIVE, WORKLOAD_RETRY, METHOD_SESSION_ENTER);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        journal.clear();
        EXPECT_EQ(0, manager->onSetContext(0, Ref<ISSN>(session.get()), Ref<IVorTep>(tep.get()), &retry));
        EXPECT_EQ((std::vector<std::string>{"session 1 onFailedTep " + hex(FAIL_CONFIGURED) + " t1",
                                            "policy onContextRemoved t1", "session 1 incrementRetryCount"}),
                  journal.calls())
            << attempt;
    }
    // Read before the last retry: the kill must raise the system's count and leave the user's as
    // it was.
    const uint32_t byUser = manager->getNumTerminatedByUser();
    journal.clear();
    EXPECT_EQ(0, manager->onSetContext(0, Ref<ISSN>(session.get()), Ref<IVorTep>(tep.get()), &retry));
    const std::vector<std::string> kills = journal.of("session 1 kill");
    ASSERT_EQ(1u, kills.size());
    const std::string reason = "session 1 kill BindServiceFailed: RETRYCOUNTEXCEEDED - ";
    EXPECT_EQ(reason, kills[0].substr(0, reason.size()));
    EXPECT_NE(std::string::npos, kills[0].find(armsupport::catalogueText(32081, {"3", "3"}).c_str())) << kills[0];
    EXPECT_EQ(1u, manager->getNumTerminatedBySystem());
    EXPECT_EQ(byUser, manager->getNumTerminatedByUser());

    // A retry while the service is not ready only gives the instance manager back.
    Ref<armtest::RecordingSession> other = entered(2);
    // The decision is still retry, but without a ready service the session's count stays at 0, so
    // this failure does not use up one of its retries.
    tep->serviceReady = false;
    journal.clear();
    EXPECT_EQ(0, manager->onSetContext(ARM_CONTEXT_TEST_FAILED, Ref<ISSN>(other.get()), Ref<IVorTep>(tep.get()), &retry));
    EXPECT_EQ((std::vector<std::string>{"session 2 onFailedTep " + hex(ARM_CONTEXT_TEST_FAILED) + " t1", "policy onContextRemoved t1"}),
              journal.calls());
    EXPECT_EQ(0, other->retries);
}

// Without a reclaim the manager drops the entry, asks for a replacement on h1 and lowers its
// internal count by one. With a reclaim under way the entry, the slot and the count stay as they
// are, since the reclaim settles them itself. In neither pass is a task asked for.
TEST_F(ARMContextTest, ARefusedAcknowledgementReplacesTheSlotUnlessAReclaimIsUnderWay) {
    for (bool reclaimed : {false, true}) {
        SCOPED_TRACE(reclaimed ? "reclaim pending" : "no reclaim");
        restart("");
        Ref<armtest::ScriptedTep> tep = registered("t1");
        tep->reclaimed = reclaimed;
        Ref<armtest::RecordingSession> session = entered(1);
        session->contextAckAnswer = false;
        const int32_t refs = ARMTestAccess::internalRefs(*manager);
        xrm.clear();
        VorActionsInfo ok = decisionOf(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_SESSION_ENTER);

        EXPECT_EQ(0, manager->onSetContext(0, Ref<ISSN>(session.get()), Ref<IVorTep>(tep.get()), &ok));

        EXPECT_EQ(reclaimed ? std::vector<std::string>{"t1"} : std::vector<std::string>(),
                  ARMTestAccess::registered(*manager));
        EXPECT_EQ(reclaimed ? std::vector<std::string>() : std::vector<std::string>{"replace(h1, 0, none)"},
                  xrm.calls());
        EXPECT_EQ(reclaimed ? refs : refs - 1, ARMTestAccess::internalRefs(*manager));
        EXPECT_TRUE(journal.of("policy getNextTask").empty());
    }
}

// Both rows pass a failure code and a succeed result, so the action alone makes the difference.
// Keeping alive hands the instance manager back to the policy; blocking takes it from the policy,
// then from the session, and asks for a replacement.
TEST_F(ARMContextTest, AnUnbindAnswerFreesTheInstanceManagerOrBlocksItsHost) {
    struct Case {
        ActionOnSI action;
        std::vector<std::string> calls;
        std::vector<std::string> giveBack;
    };
    const Case cases[] = {
        {SI_KEEP_ALIVE, {"policy onContextRemoved t1"}, {}},
        {SI_BLOCK_HOST, {"policy removeResource t1", "session 1 removeResource t1"}, {"replace(h1, 1, sender)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        restart("");
        Ref<armtest::ScriptedTep> tep = registered("t1");
        Ref<armtest::RecordingSession> session = entered(1);
        journal.clear();
        xrm.clear();
        VorActionsInfo decision = decisionOf(c.action, WORKLOAD_SUCCEED, METHOD_SESSION_LEAVE);
        EXPECT_EQ(0, manager->onRemoveContext(ARM_CONTEXT_TEST_FAILED, Ref<ISSN>(session.get()), Ref<IVorTep>(tep.get()), "S",
                                              &decision));
        EXPECT_EQ(c.calls, journal.calls());
        EXPECT_EQ(c.giveBack, xrm.calls());
    }
}

// Aborting is the default: unset and empty both abort, and neither blanks around the word nor its
// case matter, as " TRUE " shows. Of the values tried, "false" and "no" leave the session open.
TEST_F(ARMContextTest, AFailedUpdateAbortsTheSessionAsTheEnvironmentSays) {
    struct Case {
        const char* value;  // null: unset
        bool aborts;
    };
    const Case cases[] = {{nullptr, true}, {"", true}, {" TRUE ", true}, {"true", true}, {"false", false},
                          {"no", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::string("\"") + c.value + "\"" : std::string("unset"));
        // The manager is not restarted between rows, so it has to read the variable after its
        // start for the rows to differ.
        testing_util::ScopedEnv setting("ABORT_ON_SESSIONUPDATE_FAIL", c.value);
        Ref<ISSN> session = open();
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h1"));
        // From here to the end of the pass this local hides the fixture's open(), so the session
        // has to be opened above it. The count is compared as a difference because sessions that
        // earlier rows left open are in it too.
        const uint32_t open = manager->getNumOpen();
        const uint32_t bySystem = manager->getNumTerminatedBySystem();
        const uint32_t byUser = manager->getNumTerminatedByUser();
        frontEnd->terminated.clear();
        vor::setLastError(new VorErrorInfo(ARM_CONTEXT_TEST_FAILED, "tep:4", "", "", vor::ArgList{"update"}));

        EXPECT_EQ(0, manager->onSessionUpdate(ARM_CONTEXT_TEST_FAILED, Ref<IVorTep>(tep.get()), session, 1));

        EXPECT_EQ(c.aborts ? SessionAborted : SessionOpen, session->getState());
        if (c.aborts) {
            ASSERT_EQ(1u, frontEnd->terminated.size());
            EXPECT_EQ("Abort on session update fail", frontEnd->terminated[0].reason);
        }
        EXPECT_EQ(c.aborts ? open - 1 : open, manager->getNumOpen());
        // Neither counter moves, unlike a failed bind, whose abort is counted as the system's.
        EXPECT_EQ(bySystem, manager->getNumTerminatedBySystem());
        EXPECT_EQ(byUser, manager->getNumTerminatedByUser());
        vor::setLastError(nullptr);
    }
}

// Update 3 is acknowledged in every row, and the manager then offers update 4. If 3 was the last
// update and the instance manager still waits for its first task, the policy is asked and task 7
// goes out. With update 4 outstanding, or with tasks already running, nothing more happens.
TEST_F(ARMContextTest, TheFirstTaskFollowsTheLastUpdateAndOnlyForAnInstanceManagerStillWaiting) {
    struct Case {
        const char* name;
        uint32_t lastUpdate;
        bool waiting;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"updates 1 to 3: the first task",
         3,
         true,
         {"session 1 onSessionUpdate 3 t1", "session 1 dispatchSessionUpdate 4 t1", "policy getNextTask t1",
          "session 1 onTaskDispatched 7 t1"}},
        {"update 4 comes first", 4, true, {"session 1 onSessionUpdate 3 t1", "session 1 dispatchSessionUpdate 4 t1"}},
        {"already running tasks", 3, false, {"session 1 onSessionUpdate 3 t1", "session 1 dispatchSessionUpdate 4 t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart("");
        Ref<armtest::ScriptedTep> tep = registered("t1");
        Ref<armtest::RecordingSession> session = entered(1);
        session->lastUpdate = c.lastUpdate;
        session->waiting = c.waiting;
        policy.queue(pendingTask(Ref<ISSN>(session.get()), 7));
        journal.clear();

        EXPECT_EQ(0, manager->onSessionUpdate(0, Ref<IVorTep>(tep.get()), Ref<ISSN>(session.get()), 3));

        EXPECT_EQ(c.calls, journal.calls());
        Ref<ITask> left;
        Ref<ISSN> owner;
        // In the second and third rows task 7 is still queued and could reach the next row.
        // Draining calls the policy too, so it comes after the journal has been checked.
        while (policy.getNextTask(Ref<IVorTep>(tep.get()), left, owner)) {
        }
    }
    // A freshly bound instance manager asks for update 1 first.
    restart("");
    Ref<armtest::ScriptedTep> tep = registered("t1");
    Ref<armtest::RecordingSession> session = entered(1);
    // Three updates exist, yet the manager begins at 1 for a newly bound instance manager, after
    // the acknowledgement, and does not ask the policy for a task.
    session->lastUpdate = 3;
    journal.clear();
    VorActionsInfo ok = decisionOf(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_SESSION_ENTER);
    EXPECT_EQ(0, manager->onSetContext(0, Ref<ISSN>(session.get()), Ref<IVorTep>(tep.get()), &ok));
    EXPECT_EQ((std::vector<std::string>{"session 1 contextAck t1", "session 1 dispatchSessionUpdate 1 t1"}),
              journal.calls());
}

}  // namespace
