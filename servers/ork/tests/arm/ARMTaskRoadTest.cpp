// The whole road of a session's tasks with the real scheduling policy,
// sessions and instance-manager connection: an instance manager that the
// test drives on loopback registers, has the session bound and gets one
// task at a time, the next only after the result of the one before; with a
// deeper pipe it holds up to that many, and with an idle linger it stays
// with its session for that long after the session ran out of tasks.
#include "servers/ork/tests/ARMSessionFixture.h"
#include "testing/Eventually.h"
#include "servers/ork/tests/FakeInstanceManager.h"
#include "messaging/wire/TaskRecords.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "messaging/wire/VorActionsInfo.h"
#include "common/wire/VorVersion.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using tepconntest::FakeInstanceManager;

const int WAIT_MS = 30000;

class ARMTaskRoadTest : public ARMSessionFixture {
protected:
    void SetUp() override {
        ARMSessionFixture::SetUp();
        tepManager->init("0.0.0.0:0");
        ASSERT_TRUE(tepManager->startup());
        const std::string url = tepManager->getListenUrl().c_str();
        address = "127.0.0.1:" + url.substr(url.rfind(':') + 1);
    }
    void TearDown() override {
        // The instance manager never answers its deregistration: no wait for it.
        ARMTestAccess::setCleanupPause(*manager, [] {});
        manager->applicationShutdown();
        im.reset();
        tepManager->clean();
        vor::setLastError(nullptr);
        ARMSessionFixture::TearDown();
    }

    // Starts an instance manager on a granted slot and has it register and
    // report its service "S" ready, as the instance manager program does.
    void registerInstanceManager() {
        xrm.clear();
        ASSERT_EQ(0, manager->onResource(orktest::slotOn("h1")));
        ASSERT_TRUE(xrm.waitFor("provisionAs"));
        ASSERT_EQ(1u, xrm.started().size());
        const std::string line = xrm.started()[0].commandLine;
        const size_t from = line.find(" -i ") + 4;
        const std::string tepId = line.substr(from, line.find(" -a ") - from);
        im.reset(new FakeInstanceManager(address, tepId));
        ASSERT_EQ(0, im->waitConnected());
        const ACE_CString id(tepId.c_str()), info("4321");
        ASSERT_EQ(0, im->answers().Register(&id, &info, &vor::productVersion()));
        ASSERT_TRUE(im->waitFor("GroupAllocateService", 1, WAIT_MS));
        AllocResultVector services;
        services.push_back(new AllocResult());
        services[0]->serviceName = new ACE_CString("S");
        services[0]->serviceId = new ACE_CString("s1");
        services[0]->info = new ACE_CString("55");
        const VorActionsInfo ready(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_REGISTER, 0);
        EXPECT_EQ(0, im->answers().GroupAllocateServiceResult(&success, &services, &ready));
        deleteAllocResults(new AllocResultVector(std::move(services)));
        ASSERT_TRUE(testing_util::eventually([&] { return ARMTestAccess::registered(*manager).size() == 1; },
                                             WAIT_MS));
    }

    // The id of the task the n-th EnqueueTask carried.
    uint32_t sentTask(size_t n) {
        auto& call = im->calls("EnqueueTask").at(n).as<ITepSession::EnqueueTask_Call>();
        EXPECT_EQ(0, call.getStatus());
        return call.argument<2>()->at(0)->taskId;
    }
    void sendResult(uint32_t sessionId, uint32_t taskId, const char* output) {
        TaskOutputVector outputs;
        outputs.push_back(new TaskOutputItem());
        outputs[0]->taskId = taskId;
        outputs[0]->data = new ACE_Message_Block(std::strlen(output) + 1);
        outputs[0]->data->copy(output, std::strlen(output));
        const ACE_CString id("s1");
        const VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_INVOKE, 0);
        EXPECT_EQ(0, im->answers().EnqueueTaskResult(&success, &id, sessionId, &outputs, &decision));
        for (TaskOutputItem* item : outputs) delete item;
    }

    // A session with common data (so it is bound with a context) and the
    // ids of its tasks, bound to the instance manager: true once the bind
    // was answered.
    bool bindSessionWithTasks(size_t count, Ref<ISSN>& session, std::vector<VorTaskId>& ids) {
        SessionRequest* request = ARMSessionFixture::request("Plain");
        request->commonData.size(2);
        request->commonData.copy("cd", 2);
        request->sendAsap = true;
        // Counted first: the bind may come before the tasks are all submitted.
        const size_t bindsBefore = im->calls("BindService").size();
        if (manager->createSession(request, frontEnd.get(), session) != 0) return false;
        for (size_t n = 0; n < count; ++n) ids.push_back(sessiontest::submit(session));
        if (!im->waitFor("BindService", bindsBefore + 1, WAIT_MS)) return false;
        const ACE_CString serviceId("s1");
        const VorActionsInfo bound(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_SESSION_ENTER, 0);
        return im->answers().BindServiceResult(&success, &serviceId, session->getId(), &bound) == 0;
    }
    // The task road's settings, a registered instance manager and a session
    // of that many tasks bound to it.
    void openRoad(uint32_t depth, uint32_t lingerMs, size_t count, Ref<ISSN>& session, std::vector<VorTaskId>& ids) {
        ARMTestAccess::setTaskRoad(*manager, depth, lingerMs);
        ASSERT_NO_FATAL_FAILURE(registerInstanceManager());
        ASSERT_TRUE(bindSessionWithTasks(count, session, ids));
    }
    // With that linger, a session of one task whose result came back: its
    // instance manager now lingers with it.
    void lingerAfterOneTask(uint32_t lingerMs, Ref<ISSN>& session, std::vector<VorTaskId>& ids) {
        ASSERT_NO_FATAL_FAILURE(openRoad(1, lingerMs, 1, session, ids));
        ASSERT_TRUE(im->waitFor("EnqueueTask", 1, WAIT_MS));
        sendResult(session->getId(), ids[0], "r1");
        ASSERT_TRUE(testing_util::eventually([&] { return frontEnd->resultsSoFar().size() == 1; }, WAIT_MS));
    }
    std::vector<VorTaskId> sentTasks() {
        std::vector<VorTaskId> ids;
        for (size_t n = 0; n < im->calls("EnqueueTask").size(); ++n) ids.push_back(sentTask(n));
        return ids;
    }

    TepConnectionManager* tepManager = TepConnectionManager::instance();
    std::string address;
    std::unique_ptr<FakeInstanceManager> im;
    VorErrorInfo success{0, "", "", "", {}};
};

TEST_F(ARMTaskRoadTest, AnInstanceManagerGetsItsNextTaskOnlyAfterTheResultOfTheOneBefore) {
    ASSERT_NO_FATAL_FAILURE(registerInstanceManager());
    SessionRequest* request = ARMSessionFixture::request("Plain");
    request->commonData.size(2);
    request->commonData.copy("cd", 2);
    request->sendAsap = true;
    Ref<ISSN> session;
    ASSERT_EQ(0, manager->createSession(request, frontEnd.get(), session));
    const VorTaskId first = sessiontest::submit(session);
    const VorTaskId second = sessiontest::submit(session);
    ASSERT_NE(0u, first);
    ASSERT_NE(0u, second);

    // The scheduling binds the session; its acknowledgement brings the first task.
    ASSERT_TRUE(im->waitFor("BindService", 1, WAIT_MS));
    auto& bind = im->calls("BindService")[0].as<ITepSession::BindService_Call>();
    EXPECT_EQ(session->getId(), bind.argument<1>());
    const ACE_CString serviceId("s1");
    const VorActionsInfo bound(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_SESSION_ENTER, 0);
    EXPECT_EQ(0, im->answers().BindServiceResult(&success, &serviceId, session->getId(), &bound));
    ASSERT_TRUE(im->waitFor("EnqueueTask", 1, WAIT_MS));
    EXPECT_EQ(first, sentTask(0));

    // While its result is held back nothing more is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(1u, im->calls("EnqueueTask").size());

    sendResult(session->getId(), first, "r1");
    ASSERT_TRUE(im->waitFor("EnqueueTask", 2, WAIT_MS));
    EXPECT_EQ(second, sentTask(1));
    sendResult(session->getId(), second, "r2");

    ASSERT_TRUE(testing_util::eventually([&] { return session->getNumDone() == 2; }, WAIT_MS));
    ASSERT_TRUE(testing_util::eventually([&] { return frontEnd->resultsSoFar().size() == 2; }, WAIT_MS));
    EXPECT_EQ("r1", frontEnd->resultsSoFar()[0].output);
    EXPECT_EQ("r2", frontEnd->resultsSoFar()[1].output);
    EXPECT_EQ(2u, im->calls("EnqueueTask").size());
}

TEST_F(ARMTaskRoadTest, APipeOfFourKeepsFourTasksOnTheInstanceManagerAndEveryTaskComesBackOnceInOrder) {
    Ref<ISSN> session;
    std::vector<VorTaskId> ids;
    ASSERT_NO_FATAL_FAILURE(openRoad(4, 0, 6, session, ids));

    // The bind's acknowledgement fills the pipe, in the session's order.
    ASSERT_TRUE(im->waitFor("EnqueueTask", 4, WAIT_MS));
    EXPECT_EQ(std::vector<VorTaskId>(ids.begin(), ids.begin() + 4), sentTasks());
    // Each result makes room for one more.
    sendResult(session->getId(), ids[0], "r1");
    ASSERT_TRUE(im->waitFor("EnqueueTask", 5, WAIT_MS));
    sendResult(session->getId(), ids[1], "r2");
    ASSERT_TRUE(im->waitFor("EnqueueTask", 6, WAIT_MS));
    EXPECT_EQ(ids, sentTasks());

    // With the queue empty and tasks still held, results send nothing and
    // the instance manager stays bound under them.
    sendResult(session->getId(), ids[2], "r3");
    sendResult(session->getId(), ids[3], "r4");
    sendResult(session->getId(), ids[4], "r5");
    ASSERT_TRUE(testing_util::eventually([&] { return session->getNumDone() == 5; }, WAIT_MS));
    EXPECT_TRUE(im->calls("UnbindService").empty());
    sendResult(session->getId(), ids[5], "r6");

    ASSERT_TRUE(testing_util::eventually([&] { return frontEnd->resultsSoFar().size() == 6; }, WAIT_MS));
    const std::vector<sessiontest::RecordingFrontEnd::Result> results = frontEnd->resultsSoFar();
    for (size_t n = 0; n < 6; ++n) EXPECT_EQ("r" + std::to_string(n + 1), results[n].output);
    EXPECT_EQ(6u, im->calls("EnqueueTask").size());
    // Once it holds nothing and the session nothing, it is released as before.
    EXPECT_TRUE(im->waitFor("UnbindService", 1, WAIT_MS));
}

TEST_F(ARMTaskRoadTest, TheTasksQueuedOnALostInstanceManagerGoBackInOrderAndRunOnTheNextOne) {
    Ref<ISSN> session;
    std::vector<VorTaskId> ids;
    ASSERT_NO_FATAL_FAILURE(openRoad(4, 0, 5, session, ids));
    ASSERT_TRUE(im->waitFor("EnqueueTask", 4, WAIT_MS));
    sendResult(session->getId(), ids[0], "r1");
    ASSERT_TRUE(im->waitFor("EnqueueTask", 5, WAIT_MS));

    // The connection ends with four tasks on it: all four wait again.
    im.reset();
    ASSERT_TRUE(testing_util::eventually([&] { return session->getNumPending() == 4; }, WAIT_MS));
    EXPECT_EQ(0, session->getNumRunning());

    // The next instance manager runs them in the session's order.
    ASSERT_NO_FATAL_FAILURE(registerInstanceManager());
    const ACE_CString serviceId("s1");
    const VorActionsInfo bound(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_SESSION_ENTER, 0);
    ASSERT_TRUE(im->waitFor("BindService", 1, WAIT_MS));
    EXPECT_EQ(0, im->answers().BindServiceResult(&success, &serviceId, session->getId(), &bound));
    ASSERT_TRUE(im->waitFor("EnqueueTask", 4, WAIT_MS));
    EXPECT_EQ(std::vector<VorTaskId>(ids.begin() + 1, ids.end()), sentTasks());
    for (size_t n = 1; n < ids.size(); ++n) sendResult(session->getId(), ids[n], "again");
    ASSERT_TRUE(testing_util::eventually([&] { return session->getNumDone() == 5; }, WAIT_MS));
    EXPECT_EQ(5u, frontEnd->resultsSoFar().size());
}

TEST_F(ARMTaskRoadTest, AnIdleInstanceManagerLingersWithItsSessionAndIsReleasedAfterTheLinger) {
    Ref<ISSN> session;
    std::vector<VorTaskId> ids;
    ASSERT_NO_FATAL_FAILURE(lingerAfterOneTask(300, session, ids));

    // A task submitted while it lingers goes straight to it, still bound.
    ids.push_back(sessiontest::submit(session));
    ASSERT_TRUE(im->waitFor("EnqueueTask", 2, WAIT_MS));
    EXPECT_EQ(ids, sentTasks());
    EXPECT_TRUE(im->calls("UnbindService").empty());
    EXPECT_EQ(1u, im->calls("BindService").size());
    sendResult(session->getId(), ids[1], "r2");

    // After the linger the policy lets it go, as it does at once without one.
    ASSERT_TRUE(im->waitFor("UnbindService", 1, WAIT_MS));
    auto& unbind = im->calls("UnbindService")[0].as<ITepSession::UnbindService_Call>();
    EXPECT_EQ(session->getId(), unbind.argument<1>());
    ASSERT_TRUE(testing_util::eventually([&] { return frontEnd->resultsSoFar().size() == 2; }, WAIT_MS));
    EXPECT_EQ(2u, im->calls("EnqueueTask").size());
}

TEST_F(ARMTaskRoadTest, ASessionThatClosesWhileItsInstanceManagerLingersReleasesItOnce) {
    Ref<ISSN> session;
    std::vector<VorTaskId> ids;
    ASSERT_NO_FATAL_FAILURE(lingerAfterOneTask(200, session, ids));

    // Closed during the linger, the session lets it go at once; the
    // linger's end then finds it gone and leaves it alone.
    ASSERT_EQ(0, manager->closeSession(session->getId()));
    ASSERT_TRUE(im->waitFor("UnbindService", 1, WAIT_MS));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(1u, im->calls("UnbindService").size());
    EXPECT_EQ(1u, im->calls("EnqueueTask").size());
}

}  // namespace
