#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"
#include "messaging/wire/WireError.h"

#include <memory>

namespace {

using sessiontest::FakeTep;
using sessiontest::ScriptedSSN;
using sessiontest::submit;
using testing_util::LogCollector;

typedef std::vector<std::string> Ids;

Ids idsOf(const std::vector<Ref<IVorTep>>& teps) {
    Ids ids;
    for (const Ref<IVorTep>& tep : teps) ids.push_back(tep->getTepId().c_str());
    return ids;
}

class SessionDispatchTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        makeSessions();
    }

    // Two fresh Open sessions of the type "Batch": one with common data, one without.
    void makeSessions() {
        Request request;
        request.type = "Batch";
        request.commonData = commonData;
        session = createScripted(request, 5);
        // Without common data by default.
        request.commonData.clear();
        plain = createScripted(request, 6);
    }

    Ref<FakeTep> tep(const char* id, const char* host = "h1", int32_t pid = 1) {
        return Ref<FakeTep>(new FakeTep(id, host, pid));
    }

    std::string commonData = "common";
    Ref<ScriptedSSN> session;
    Ref<ScriptedSSN> plain;
};

TEST_F(SessionDispatchTest, AnInstanceThatRefusesTheTaskLeavesTheSessionAndTheTaskWaits) {
    const struct {
        const char* name;
        int32_t refusal;
        const char* level;
    } cases[] = {
        {"suspending", code(0x890084e8), "DEBUG"},
        {"reclaimed or cleaned up", code(0x890084eb), "DEBUG"},
        {"not sent", code(0x890084dd), "DEBUG"},
        {"any other refusal", code(0x89000001), "WARN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        submit(plain.get());
        submit(plain.get());
        Ref<FakeTep> refusing = tep("t1");
        refusing->enqueueResult = c.refusal;
        LogCollector log("ork.orkcore.SSN");
        EXPECT_FALSE(plain->addResource(refusing.get(), false));
        EXPECT_TRUE(log.contains(c.level, "Code[S" + std::to_string(c.refusal & 0xffffff) + "]"));
        EXPECT_EQ(1u, refusing->sent.size());
        EXPECT_EQ((std::vector<VorTaskId>{1, 2}), SSNTestAccess::pendingIds(*plain));
        Ref<ITask> first;
        ASSERT_EQ(0, plain->getTask(1, first));
        EXPECT_EQ(TaskPending, first->getState());
        EXPECT_EQ(0, plain->getNumRunning());
        EXPECT_EQ(0, plain->getNumTeps());
        EXPECT_EQ(nullptr, vor::takeLastError());
    }
}

TEST_F(SessionDispatchTest, ASendThatThrowsOrFailsFatallyFailsTheTask) {
    const struct {
        const char* name;
        int32_t thrown;
        int32_t returned;
        bool removeTepIfIdle;
        bool bound;
        Ids idle;
    } cases[] = {
        {"thrown, instance kept", code(0x89000001), 0, false, true, {"t1"}},
        {"thrown, instance dropped", code(0x89000001), 0, true, false, {}},
        {"fatal class, instance kept", 0, code(0xc9007d2b), false, true, {"t1"}},
        {"fatal class, instance dropped", 0, code(0xc9007d2b), true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        submit(plain.get());
        Ref<FakeTep> failing = tep("t1");
        failing->enqueueThrows = c.thrown;
        failing->enqueueResult = c.returned;
        EXPECT_EQ(c.bound, plain->addResource(failing.get(), c.removeTepIfIdle));
        EXPECT_EQ(c.idle, SSNTestAccess::idle(*plain));
        EXPECT_TRUE(SSNTestAccess::active(*plain).empty());
        Ref<ITask> task;
        ASSERT_EQ(0, plain->getTask(1, task));
        EXPECT_EQ(TaskError, task->getState());
        ACE_Message_Block* output = task->getOutput();
        std::unique_ptr<IVorErrorInfo> error(readErrorBlock(output));
        output->release();
        ASSERT_NE(nullptr, error);
        EXPECT_EQ(c.thrown ? c.thrown : c.returned, error->getCode());
        EXPECT_EQ((std::vector<VorTaskId>{1}), SSNTestAccess::doneIds(*plain));
        EXPECT_EQ(0, plain->getNumRunning());
        EXPECT_EQ(1, plain->getNumError());
    }
}

TEST_F(SessionDispatchTest, BindingAnInstance) {
    const struct {
        const char* name;
        bool withCommonData;
        bool pendingTask;
        int32_t state;
        bool removeTepIfIdle;
        bool result;
        Ids active, idle, waiting;
        std::vector<std::string> contexts;
    } cases[] = {
        {"common data: waits", true, true, SessionOpen, false, true, {}, {}, {"t1"}, {"common"}},
        {"a pending task", false, true, SessionOpen, true, true, {"t1"}, {}, {}, {"none"}},
        {"nothing to do, kept", false, false, SessionOpen, false, true, {}, {"t1"}, {}, {"none"}},
        {"nothing to do, given back", false, false, SessionOpen, true, false, {}, {}, {}, {"none"}},
        {"suspended session", false, true, SessionSuspended, false, false, {}, {}, {}, {}},
        {"closed session", true, false, SessionClosed, false, false, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        Ref<ScriptedSSN> target = c.withCommonData ? session : plain;
        if (c.pendingTask) submit(target.get());
        SSNTestAccess::setState(*target, c.state);
        Ref<FakeTep> lent = tep("t1");
        EXPECT_EQ(c.result, target->addResource(lent.get(), c.removeTepIfIdle));
        EXPECT_EQ(c.active, SSNTestAccess::active(*target));
        EXPECT_EQ(c.idle, SSNTestAccess::idle(*target));
        EXPECT_EQ(c.waiting, SSNTestAccess::waiting(*target));
        EXPECT_EQ(c.contexts, lent->contexts);
        EXPECT_EQ(!c.contexts.empty(), lent->contextSession.get() == target.get());
        EXPECT_EQ(c.active.empty() ? 0u : 1u, lent->sent.size());
        EXPECT_FALSE(SSNTestAccess::binding(*target));
    }
}

// The binding flag keeps the paging code from dropping the common data; a
// binding that gives up must not leave it set.
TEST_F(SessionDispatchTest, ABindingThatGivesUpClearsItsBindingFlag) {
    const struct {
        const char* name;
        bool readFailed;
        bool commonDataGone;
    } cases[] = {
        {"common data could not be read back", true, false},
        {"no common data after the read", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        SSNTestAccess::setCommonDataReadFailed(*session, c.readFailed);
        session->commonDataGone = c.commonDataGone;
        Ref<FakeTep> lent = tep("t1");
        EXPECT_FALSE(session->addResource(lent.get(), false));
        EXPECT_FALSE(SSNTestAccess::binding(*session));
        EXPECT_TRUE(lent->contexts.empty());
        EXPECT_EQ(0, session->getNumTeps());
    }
}

TEST_F(SessionDispatchTest, ATaskSubmittedWhileAnInstanceIsIdleGoesToItAtOnce) {
    Ref<FakeTep> lent = tep("t1");
    ASSERT_TRUE(plain->addResource(lent.get(), false));
    ASSERT_EQ(Ids{"t1"}, SSNTestAccess::idle(*plain));
    submit(plain.get());
    EXPECT_EQ(1u, lent->sent.size());
    EXPECT_EQ(Ids{"t1"}, SSNTestAccess::active(*plain));
    EXPECT_TRUE(SSNTestAccess::idle(*plain).empty());
    EXPECT_EQ(1, plain->getNumRunning());
    // Running, with the instance's host and service process, before the send.
    Ref<ITask> task = lent->tasks.at(0);
    TaskInfoList records;
    task->getTaskInfo(nullptr, records);
    EXPECT_STREQ("Running", records.at(0).state.c_str());
    EXPECT_STREQ("h1", records.at(0).runHost.c_str());
    EXPECT_EQ(1, records.at(0).siPid);
}

TEST_F(SessionDispatchTest, AnInstanceBehindOnUpdatesGetsTheNextUpdateBeforeATask) {
    const struct {
        const char* name;
        int32_t instanceAt;
        bool sent;
        bool waits;
        bool handedOut;
        std::vector<std::pair<std::string, uint32_t>> updates;
        Ids waiting;
    } cases[] = {
        {"one behind: up to date", 4, true, true, true, {}, {}},
        {"two behind, update waits for its answer", 3, true, true, false, {{"t1", 4}}, {"t1"}},
        {"two behind, update needs no answer", 3, true, false, true, {{"t1", 4}}, {}},
        {"two behind, update not sent", 3, false, false, true, {{"t1", 4}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        submit(plain.get());
        SSNTestAccess::setContextSeqCounter(*plain, 5);
        plain->updateSent = c.sent;
        plain->updateWaits = c.waits;
        Ref<FakeTep> bound = tep("t1");
        bound->contextSeqNum = c.instanceAt;
        SSNTestAccess::bindActive(*plain, bound.get());
        Ref<ITask> task;
        bool removed = true;
        EXPECT_EQ(c.handedOut, plain->getNextTask(bound.get(), task, removed, false));
        EXPECT_FALSE(removed);
        EXPECT_EQ(c.updates, plain->updates);
        EXPECT_EQ(c.waiting, SSNTestAccess::waiting(*plain));
        EXPECT_EQ(c.handedOut ? Ids{"t1"} : Ids{}, SSNTestAccess::active(*plain));
        EXPECT_EQ(c.handedOut ? 1 : 0, plain->getNumRunning());
    }
}

TEST_F(SessionDispatchTest, AnInstanceWithoutWorkGoesIdleOrLeaves) {
    const struct {
        const char* name;
        int32_t state;
        bool pendingTask;
        bool removeTepIfIdle;
        bool removed;
        Ids idle;
    } cases[] = {
        {"no task, kept", SessionOpen, false, false, false, {"t1"}},
        {"no task, given back", SessionOpen, false, true, true, {}},
        {"suspended with a task pending", SessionSuspended, true, false, false, {"t1"}},
        {"closed with a task pending", SessionClosed, true, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        if (c.pendingTask) submit(plain.get());
        SSNTestAccess::setState(*plain, c.state);
        Ref<FakeTep> bound = tep("t1");
        SSNTestAccess::bindActive(*plain, bound.get());
        Ref<ITask> task;
        bool removed = !c.removed;
        EXPECT_FALSE(plain->getNextTask(bound.get(), task, removed, c.removeTepIfIdle));
        EXPECT_EQ(c.removed, removed);
        EXPECT_EQ(c.idle, SSNTestAccess::idle(*plain));
        EXPECT_TRUE(SSNTestAccess::active(*plain).empty());
        EXPECT_EQ(c.pendingTask ? 1 : 0, plain->getNumQueued());
    }
}

TEST_F(SessionDispatchTest, RemovingAnInstance) {
    const struct {
        const char* name;
        const char* where;
        int32_t grace;
        int32_t suspendResult;
        bool result;
        bool suspendPending;
        std::vector<VorTaskId> pending;
        Ids active;
    } cases[] = {
        {"waiting for its acknowledgement", "waiting", 0, 0, true, false, {}, {}},
        {"idle", "idle", 0, 0, true, false, {}, {}},
        {"active without a task", "active", 0, 0, true, false, {}, {}},
        {"running a task, no grace", "running", 0, 0, true, false, {1}, {}},
        {"holding three tasks (a deeper pipe), no grace: all back in order", "running three", 0, 0, true, false,
         {1, 2, 3}, {}},
        {"running a task, grace period", "running", 5, 0, false, true, {}, {"t1"}},
        {"running a task, suspend refused", "running", 5, code(0x890084ed), true, false, {1}, {}},
        {"not the session's", "none", 0, 0, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        Ref<FakeTep> bound = tep("t1");
        bound->suspendResult = c.suspendResult;
        const std::string where = c.where;
        if (where == "waiting") SSNTestAccess::bindWaiting(*plain, bound.get());
        if (where == "idle") SSNTestAccess::bindIdle(*plain, bound.get());
        if (where == "active") SSNTestAccess::bindActive(*plain, bound.get());
        if (where == "running") {
            submit(plain.get());
            ASSERT_TRUE(plain->addResource(bound.get(), false));
        }
        if (where == "running three") {
            for (int n = 0; n < 3; ++n) submit(plain.get());
            ASSERT_TRUE(plain->addResource(bound.get(), false));
            bool removed = false;
            for (int n = 0; n < 2; ++n)
                ASSERT_TRUE(SSNTestAccess::findAndExecuteTask(*plain, bound.get(), removed, false));
            ASSERT_EQ(3, plain->getNumRunning());
        }
        bool suspendPending = !c.suspendPending;
        EXPECT_EQ(c.result, plain->removeResource(bound.get(), suspendPending, c.grace));
        EXPECT_EQ(c.suspendPending, suspendPending);
        EXPECT_EQ(c.pending, SSNTestAccess::pendingIds(*plain));
        EXPECT_EQ(c.active, SSNTestAccess::active(*plain));
        EXPECT_EQ(c.active.size(), static_cast<size_t>(plain->getNumTeps()));
        if (where == "running") {
            EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{6, c.grace}}), bound->suspends);
            EXPECT_EQ(c.pending.empty() ? 1 : 0, plain->getNumRunning());
        }
        if (where == "running three") { EXPECT_EQ(0, plain->getNumRunning()); }
    }
}

TEST_F(SessionDispatchTest, AReclaimedInstanceGivesItsTasksBack) {
    submit(plain.get());
    submit(plain.get());
    submit(plain.get());
    Ref<FakeTep> reclaimed = tep("t1");
    ASSERT_TRUE(plain->addResource(reclaimed.get(), false));
    bool removed = false;
    ASSERT_TRUE(SSNTestAccess::findAndExecuteTask(*plain, reclaimed.get(), removed, false));
    ASSERT_EQ(2, plain->getNumRunning());
    plain->onTepReclaim(reclaimed.get());
    EXPECT_TRUE(reclaimed->tasks.empty());
    EXPECT_TRUE(SSNTestAccess::active(*plain).empty());
    // Back at the front in the order they were sent, before the one never sent.
    EXPECT_EQ((std::vector<VorTaskId>{1, 2, 3}), SSNTestAccess::pendingIds(*plain));
    EXPECT_EQ(0, plain->getNumRunning());
}

TEST_F(SessionDispatchTest, FailedInstancesKeepTheFiveNewestDistinctPairs) {
    const struct {
        const char* name;
        int32_t code;
        const char* host;
        int32_t pid;
        std::vector<std::pair<std::string, std::string>> left;
    } cases[] = {
        {"a pair equal to a newer one", -1, "h3", 3, {{"h2", "2"}, {"h3", "3"}, {"h4", "4"}, {"h5", "5"}}},
        {"a pair equal to the oldest", -1, "h1", 1, {{"h2", "2"}, {"h3", "3"}, {"h4", "4"}, {"h5", "5"}, {"h1", "1"}}},
        {"a new pair", -1, "h6", 6, {{"h2", "2"}, {"h3", "3"}, {"h4", "4"}, {"h5", "5"}, {"h6", "6"}}},
        {"not a failure", 0, "h6", 6, {{"h1", "1"}, {"h2", "2"}, {"h3", "3"}, {"h4", "4"}, {"h5", "5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeSessions();
        for (const char* pair : {"1", "2", "3", "4", "5"})
            SSNTestAccess::addFailedTep(*plain, (std::string("h") + pair).c_str(), pair);
        plain->onFailedTep(c.code, tep("t1", c.host, c.pid).get());
        EXPECT_EQ(c.left, SSNTestAccess::failedTeps(*plain));
    }
}

TEST_F(SessionDispatchTest, GivingInstancesBack) {
    for (const char* id : {"i3", "i1", "i2"}) SSNTestAccess::bindIdle(*plain, tep(id).get());
    SSNTestAccess::bindWaiting(*plain, tep("w1").get());
    SSNTestAccess::bindActive(*plain, tep("a1").get());

    std::vector<Ref<IVorTep>> full{tep("x1").get(), tep("x2").get(), tep("x3").get()};
    plain->returnIdleTeps(full, 3);
    EXPECT_EQ((Ids{"x1", "x2", "x3"}), idsOf(full));
    std::vector<Ref<IVorTep>> some{tep("x1").get()};
    plain->returnIdleTeps(some, 3);
    EXPECT_EQ((Ids{"x1", "i1", "i2"}), idsOf(some));
    EXPECT_EQ(Ids{"i3"}, SSNTestAccess::idle(*plain));

    std::vector<Ref<IVorTep>> all;
    plain->returnAllTeps(all);
    EXPECT_EQ((Ids{"w1", "i3", "a1"}), idsOf(all));
    EXPECT_EQ(0, plain->getNumTeps());

    SSNTestAccess::bindWaiting(*plain, tep("w2").get());
    SSNTestAccess::bindWaiting(*plain, tep("w1").get());
    SSNTestAccess::bindIdle(*plain, tep("i1").get());
    std::vector<Ref<IVorTep>> waiting;
    plain->returnWaitingAckTeps(waiting);
    EXPECT_EQ((Ids{"w1", "w2"}), idsOf(waiting));
    EXPECT_EQ(Ids{"i1"}, SSNTestAccess::idle(*plain));
}

TEST_F(SessionDispatchTest, AContextAcknowledgementIsAcceptedInEveryState) {
    for (int32_t state : {SessionOpen, SessionSuspended, SessionClosed, SessionAborted}) {
        SCOPED_TRACE(sessionStateToString(state));
        SSNTestAccess::setState(*session, state);
        SSNTestAccess::bindWaiting(*session, tep("t1").get());
        EXPECT_TRUE(session->contextAck(tep("t1").get()));
        EXPECT_EQ(Ids{"t1"}, SSNTestAccess::waiting(*session)) << "no map changes";
    }
    LogCollector root(log4cxx::Logger::getRootLogger());
    EXPECT_FALSE(session->contextAck(Ref<IVorTep>()));
    EXPECT_EQ(nullptr, vor::takeLastError());
    EXPECT_TRUE(root.contains("ERROR", "VOR_ASSERT: <tep != 0> failed File: OrkSession Line: "));
}

TEST_F(SessionDispatchTest, AbsentInstancesAndTasksAreRefused) {
    LogCollector root(log4cxx::Logger::getRootLogger());
    Ref<ITask> task;
    bool flag = false;
    std::vector<std::function<void()>> calls = {
        [&] { plain->addResource(Ref<IVorTep>(), false); },
        [&] { plain->removeResource(Ref<IVorTep>(), flag, 0); },
        [&] { plain->getNextTask(Ref<IVorTep>(), task, flag, false); },
        [&] { plain->onTepReclaim(Ref<IVorTep>()); },
        [&] { plain->onFailedTep(-1, Ref<IVorTep>()); },
    };
    for (auto& call : calls) EXPECT_EQ(code(0x890084d1), raisedBy(call).code);
    EXPECT_EQ(calls.size(), root.messagesAt("ERROR").size());

    // A task taken back from an instance must know its session.
    Ref<FakeTep> bound = tep("t1");
    bound->tasks.push_back(Ref<ITask>(new sessiontest::StoredTask(1, TaskRunning, -1, -1)));
    EXPECT_EQ(code(0x89007d18), raisedBy([&] { plain->onTepReclaim(bound.get()); }).code);
}

}  // namespace
