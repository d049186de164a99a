#include "servers/ork/arm/ARM.h"
#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/RecordingResManager.h"
#include "servers/ork/tests/SessionFixture.h"
#include "testing/StoreProfile.h"
#include "testing/TempDir.h"

#include <filesystem>

namespace {

using testing_util::LogCollector;

// The resource manager of app1 makes, finds, closes and forgets sessions;
// their ids go on after a restart of the manager.
class ARMSessionTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        reloadWithStoresIn(dir.path());
        history().path = dir.path().c_str();
    }
    // Started managers are taken out of service when the test ends.
    void TearDown() override {
        for (const Ref<ARM>& manager : started_) manager->applicationShutdown();
        vor::setLastError(nullptr);
        SessionFixture::TearDown();
    }
    Ref<ARM> startManager() {
        Ref<ARM> manager(new ARM(Ref<IApplicationProfile>(profile.get())));
        manager->init();
        started_.push_back(manager);
        return manager;
    }
    static SessionRequest* request(const char* type) {
        SessionRequest* made = new SessionRequest();
        made->name = "s";
        made->type = type;
        return made;
    }

    testing_util::TempDir dir;
    orktest::RecordingResManager xrm;
    std::vector<Ref<ARM>> started_;
};

TEST_F(ARMSessionTest, SessionsAreMadeFoundClosedAndForgotten) {
    Ref<ARM> manager = startManager();
    Ref<ISSN> session;
    ASSERT_EQ(0, manager->createSession(request("Plain"), frontEnd.get(), session));
    EXPECT_EQ(1u, session->getId());
    EXPECT_EQ(std::vector<uint32_t>{1}, frontEnd->createdIds);
    Ref<ISSN> found;
    ASSERT_EQ(0, manager->getSession(1, found));
    EXPECT_EQ(session, found);
    SessionInfo info;
    ASSERT_TRUE(found->getSessionInfo(nullptr, info));
    EXPECT_STREQ("Open", info.state.c_str());

    SessionRequest* refused = request("Missing");
    EXPECT_EQ(code(0x89007d0c), manager->createSession(refused, frontEnd.get(), found));
    delete vor::takeLastError();
    EXPECT_STREQ("Missing", refused->type.c_str()) << "a refused request stays the caller's";
    deleteSessionRequest(refused);

    ASSERT_EQ(0, manager->closeSession(1));
    EXPECT_EQ(SessionClosed, session->getState());
    EXPECT_EQ(code(0x89007d09), manager->getSession(1, found));
    EXPECT_EQ(std::vector<std::string>{"1"}, lastError().arguments);
    EXPECT_EQ(code(0x89007d09), manager->closeSession(1));
    delete vor::takeLastError();

    LogCollector log("ork.orkcore.SSN");
    session = nullptr;
    found = nullptr;
    // The history worker may hold the last reference until it has written the session.
    EXPECT_TRUE(log.waitFor("DEBUG", "SSN::~SSN Entered ... m_id: <1>"));
}

TEST_F(ARMSessionTest, SessionIdsGoOnAfterARestart) {
    Ref<ISSN> session;
    {
        Ref<ARM> manager = startManager();
        ASSERT_EQ(0, manager->createSession(request("Plain"), frontEnd.get(), session));
        EXPECT_EQ(1u, session->getId());
        ASSERT_EQ(0, manager->createSession(request("Plain"), frontEnd.get(), session));
        EXPECT_EQ(2u, session->getId());
        ASSERT_EQ(0, manager->closeSession(1));
        ASSERT_EQ(0, manager->closeSession(2));
    }
    Ref<ARM> restarted = startManager();
    ASSERT_EQ(0, restarted->createSession(request("Plain"), frontEnd.get(), session));
    EXPECT_EQ(101u, session->getId());
}

// The paging and journaling managers are made at the start over the
// profile's stores: one for the task data, one for the common data and one journal.
TEST(ARMPersistenceTest, PersistenceManagersAreMadeAtTheStart) {
    testing_util::TempDir dir;
    orktest::RecordingResManager xrm;
    // The resource manager registers with the process's boundary manager.
    boundary_test::processManager();
    Ref<ARM> manager(new ARM(store_test::profileWithStoresIn(dir.path())));
    manager->init();
    Ref<IPERequestAcceptor> tasks = manager->getPagingManager("PagingTasksInput");
    ASSERT_TRUE(tasks);
    EXPECT_EQ(tasks, manager->getPagingManager("PagingTasksOutput"));
    Ref<IPERequestAcceptor> common = manager->getPagingManager("PagingCommonData");
    ASSERT_TRUE(common);
    EXPECT_NE(tasks, common);
    EXPECT_FALSE(manager->getPagingManager("JournalingSessions"));
    bool fits = false;
    EXPECT_EQ(0, common->preValidatePagingRequest("PagingCommonData", 100, fits));
    EXPECT_TRUE(fits);
    EXPECT_TRUE(manager->getJournalingManager());
    EXPECT_EQ(0, manager->applicationShutdown());
}

}  // namespace
