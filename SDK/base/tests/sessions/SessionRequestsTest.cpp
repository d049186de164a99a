#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/streams/StreamAllocation.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <atomic>

// A session's own requests of its session manager (attributes, common-data
// updates, the local close) and the manager's suspend and resume, against
// the session-manager stand-in on loopback.
namespace {

using kelo::BaseSession;
using kelo::InterfaceSmartPtr;
using kelo_test::DeliveryFixture;
using testing_util::LogCollector;

const int32_t SESSION_REQUESTS_TEST_NULL_ARGUMENT = static_cast<int32_t>(0x86004E35);
const int32_t CREATE_QUERY = static_cast<int32_t>(0x86004E36);

// The session's "recoverable" is what the manager returns, compared exactly
// with "true".
TEST_F(DeliveryFixture, OpeningReadsRecoverableExactly) {
    struct Case {
        const char* attributes;
        bool recoverable;
    } cases[] = {{"recoverable=TRUE", false}, {"recoverable=true", true}, {"other=true", false}};
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        steer(std::string("session-attributes ") + c.attributes);
        BaseSession* session = nullptr;
        ASSERT_EQ(0, open(std::to_string(20 + opened).c_str(), 0, &session));
        ++opened;
        EXPECT_EQ(c.recoverable, session->getIsRecoverable());
        EXPECT_EQ(static_cast<size_t>(opened), managerLinesAtLeast("getAttributes ", opened).size());
    }
}

// Updates take ids from 0 and are released by the manager's answer; a
// session whose own common data is empty (opened by id) cannot be updated.
TEST_F(DeliveryFixture, UpdatesTakeIdsFromZero) {
    InterfaceSmartPtr<kelo::IOutputStream> common;
    ASSERT_EQ(0, kelo::ikeloAllocateOutputStream(&common));
    const int32_t value = 5;
    ASSERT_EQ(0, common->write(&value, 1, 0));
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session, "s1", nullptr, common.get()));
    LogCollector debug("api.base.actions.UpdateSession", log4cxx::Level::getDebug());
    EXPECT_EQ(0, session->update(message(1).get(), nullptr));
    EXPECT_EQ(0, session->update(message(2).get(), nullptr));
    EXPECT_TRUE(debug.contains("DEBUG", "Common data update <0> send attempted"));
    EXPECT_TRUE(debug.contains("DEBUG", "Common data update <1> send attempted"));
    const std::vector<std::string> updates = managerLinesAtLeast("update ", 2);
    ASSERT_EQ(2u, updates.size());
    EXPECT_NE(std::string::npos, updates[0].find(" bytes=8 on ")) << updates[0];
    EXPECT_FALSE(session->findUpdateData(0, nullptr));
    EXPECT_FALSE(session->findUpdateData(1, nullptr));

    EXPECT_EQ(SESSION_REQUESTS_TEST_NULL_ARGUMENT, session->update(nullptr, nullptr));
    EXPECT_EQ("messageStream", kelo_test::takeLastException().description);
    BaseSession* opened = nullptr;
    ASSERT_EQ(0, open("30", 0, &opened));
    EXPECT_EQ(CREATE_QUERY, opened->update(message().get(), nullptr));
    EXPECT_EQ("BaseSession::update - attempt to update common data, but no original common data provided.",
              kelo_test::takeLastException().description);
    EXPECT_EQ(2u, managerLinesAtLeast("update ", 2).size());
}

// An action that counts the suspends and resumes passed on to it.
class CountingAction : public kelo_test::QuietSessionAction {
public:
    explicit CountingAction(BaseSession* session) : QuietSessionAction(session, "") {}
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    std::atomic<int> suspends{0};
    std::atomic<int> resumes{0};
};

// suspend twice, resume once: the session is not suspended, and every
// pending action was told twice and once.
TEST_F(DeliveryFixture, SuspendAndResumeReachEveryPendingAction) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    std::vector<InterfaceSmartPtr<kelo::IAction>> actions;
    std::vector<CountingAction*> counting;
    for (int i = 0; i < 2; ++i) {
        CountingAction* made = new CountingAction(session);
        counting.push_back(made);
        InterfaceSmartPtr<kelo::IAction> action;
        *&action = made;
        InterfaceSmartPtr<kelo::IWaitHandle> wait;
        *&wait = session->submit(action.get(), true);
        actions.push_back(action);
    }
    session->suspend();
    EXPECT_TRUE(session->getIsSuspended());
    session->suspend();
    session->resume();
    EXPECT_FALSE(session->getIsSuspended());
    for (CountingAction* action : counting) {
        EXPECT_EQ(2, action->suspends.load());
        EXPECT_EQ(1, action->resumes.load());
    }
    for (auto& action : actions) session->cancel(action.get());
}

// The local terminate closes at the manager only a valid, connected session;
// on an ended or unconnected one it sends nothing and keeps the stored error.
TEST_F(DeliveryFixture, LocalTerminateOnlyOnceAndOnlyWhenConnected) {
    auto error = [](const char* text) {
        return kelo::createError(static_cast<int32_t>(0x86004E89), text, "test", __LINE__);
    };
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    session->terminate(error("first").get(), 1);
    EXPECT_FALSE(session->getIsValid());
    EXPECT_EQ(1u, managerLinesAtLeast("session-close 0 on " + session->getRemoteSessionName(), 1).size());
    session->terminate(error("second").get(), 1);

    BaseSession* unconnected = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &unconnected, "s2"));
    unconnected->setIsConnected(false);
    unconnected->terminate(error("third").get(), 1);
    EXPECT_TRUE(unconnected->getIsValid());

    EXPECT_EQ(1u, managerLinesAtLeast("session-close ", 1).size());
    InterfaceSmartPtr<kelo::IException> stored;
    session->getException(&stored);
    EXPECT_EQ("first", kelo_test::view(stored.get()).description);
    unconnected->getException(&stored);
    EXPECT_FALSE(stored);
    EXPECT_EQ(static_cast<int32_t>(0x86004E89), session->fetchTaskOutput(0, 0, nullptr));
    EXPECT_EQ("first", kelo_test::takeLastException().description);
}

}  // namespace
