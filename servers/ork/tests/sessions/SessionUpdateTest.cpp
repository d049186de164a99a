// Session updates: numbering, the client's answer, and bringing every bound
// instance up to date one update after the other.
#include "testing/ErrorExpectations.h"
#include "servers/ork/sessions/OrkContext.h"
#include "servers/ork/tests/SessionFixture.h"

namespace {

using sessiontest::FakeTep;

// Each test starts from a session that is created and initialised in SetUp, before any update
// exists. The base SetUp has to run first, since create() belongs to the base fixture.
class SessionUpdateTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        session = create();
        session->init();
    }

    // An update from the client with the common data text.
    int32_t update(const char* context, const std::string& data = "new data") {
        // The block gets one byte more than the text, so even an empty text allocates something.
        // copy() moves the write pointer by data.size(), so length() later reports the text
        // without the spare byte.
        SessionUpdate record;
        record.commonData = new ACE_Message_Block(data.size() + 1);
        record.commonData->copy(data.data(), data.size());
        return session->update(context, &record);
    }

    Ref<SSN> session;
};

TEST_F(SessionUpdateTest, UpdatesAreNumberedFromOneAndKept) {
    ASSERT_EQ(0, update("u1", "first"));
    ASSERT_EQ(0, update("u2", "second"));
    EXPECT_EQ((std::vector<std::string>{"updated u1", "updated u2"}), frontEnd->calls);
    for (uint32_t number : {1u, 2u}) {
        Ref<IVorContext> context;
        ASSERT_TRUE(session->hasUpdate(number, context));
        EXPECT_EQ(number, context->getUpdateSeqNum());
        ACE_Message_Block* data = nullptr;
        context->getCommonData(data);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(number == 1 ? "first" : "second", std::string(data->rd_ptr(), data->length()));
        // getCommonData hands out a block that the caller has to release; without this call each
        // round would keep a reference.
        data->release();
    }
    Ref<IVorContext> none;
    // Two updates were made, so 1 and 2 are the numbers that exist and 3 is the first one past the
    // end.
    EXPECT_FALSE(session->hasUpdate(3, none));
    EXPECT_FALSE(session->hasUpdate(0, none)) << "the creation data has no number";
}

TEST_F(SessionUpdateTest, IdleInstancesAreSentTheUpdateUnlessTheSessionIsSuspended) {
    Ref<FakeTep> good(new FakeTep("a", "h1", 1)), failing(new FakeTep("b", "h2", 2));
    failing->updateResult = code(0x890084ec);
    SSNTestAccess::bindIdle(*session, Ref<IVorTep>(good.get()));
    SSNTestAccess::bindIdle(*session, Ref<IVorTep>(failing.get()));
    ASSERT_EQ(0, update("u1"));
    // The fake notes the number of an update even when it answers with a failure. The updates
    // lists therefore show that both sends were tried, and the waiting and idle lists show which
    // one succeeded.
    EXPECT_EQ((std::vector<uint32_t>{1}), good->updates);
    EXPECT_EQ((std::vector<uint32_t>{1}), failing->updates);
    EXPECT_EQ((std::vector<std::string>{"a"}), SSNTestAccess::waiting(*session));
    EXPECT_EQ((std::vector<std::string>{"b"}), SSNTestAccess::idle(*session)) << "it catches up when it asks for work";

    session->suspend("s");
    ASSERT_EQ(0, update("u2"));
    // The suspended session still accepts, answers and keeps u2 as number 2. The instances stay at
    // one update each because the sending alone is left out.
    EXPECT_EQ(1u, good->updates.size());
    EXPECT_EQ(1u, failing->updates.size()) << "nothing is sent while suspended";
    EXPECT_EQ("updated u2", frontEnd->calls.back());
    Ref<IVorContext> kept;
    EXPECT_TRUE(session->hasUpdate(2, kept));
}

TEST_F(SessionUpdateTest, AnInstanceGetsEveryUpdateInTurnThenWork) {
    ASSERT_EQ(0, update("u1"));
    ASSERT_EQ(0, update("u2"));
    Ref<FakeTep> tep(new FakeTep("a", "h1", 1));
    // Bound with the creation data and acknowledged: it reports sequence 0.
    SSNTestAccess::bindWaiting(*session, Ref<IVorTep>(tep.get()));
    ASSERT_TRUE(session->contextAck(Ref<IVorTep>(tep.get())));
    uint32_t next = 1;
    bool waitForAck = true;
    while (waitForAck) {
        // Bounds the loop: numbers 1 and 2 are sent and 3 finds nothing left. A dispatch that went
        // on asking for an acknowledgement would otherwise never end the test.
        ASSERT_LE(next, 3u);
        ASSERT_TRUE(session->dispatchSessionUpdate(Ref<IVorTep>(tep.get()), next, waitForAck));
        if (!waitForAck) break;
        EXPECT_EQ((std::vector<std::string>{"a"}), SSNTestAccess::waiting(*session));
        // Acknowledges the number just sent. The instance stays among the waiting ones between
        // updates and becomes active when the dispatch for number 3 clears waitForAck.
        ASSERT_TRUE(session->onSessionUpdate(Ref<IVorTep>(tep.get()), next));
        ++next;
    }
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), tep->updates);
    EXPECT_EQ((std::vector<std::string>{"a"}), SSNTestAccess::active(*session));
    EXPECT_TRUE(SSNTestAccess::waiting(*session).empty());
}

TEST_F(SessionUpdateTest, AnInstanceBehindIsSentTheNextUpdateWhenItAsksForWork) {
    ASSERT_EQ(0, update("u1"));
    ASSERT_EQ(0, update("u2"));
    Ref<FakeTep> tep(new FakeTep("a", "h1", 1));
    SSNTestAccess::bindActive(*session, Ref<IVorTep>(tep.get()));
    sessiontest::submit(session.get());
    Ref<ITask> task;
    bool removed = false;
    // A task is pending, yet none is handed out: the instance has seen no update, so it is sent
    // number 1, the oldest it lacks rather than the latest, and has to acknowledge it first.
    EXPECT_FALSE(session->getNextTask(Ref<IVorTep>(tep.get()), task, removed, false));
    EXPECT_EQ((std::vector<uint32_t>{1}), tep->updates);
    EXPECT_EQ((std::vector<std::string>{"a"}), SSNTestAccess::waiting(*session));
}

TEST_F(SessionUpdateTest, DispatchWithoutSuchAnUpdate) {
    Ref<FakeTep> waiting(new FakeTep("w", "h1", 1)), other(new FakeTep("o", "h2", 2));
    SSNTestAccess::bindWaiting(*session, Ref<IVorTep>(waiting.get()));
    bool waitForAck = true;
    // This instance is not among the waiting ones, so the call fails and clears waitForAck, which
    // starts as true to make the change visible.
    EXPECT_FALSE(session->dispatchSessionUpdate(Ref<IVorTep>(other.get()), 1, waitForAck));
    EXPECT_FALSE(waitForAck);
    // Here the instance is waiting but there is no update 1. That counts as success: it is up to
    // date and moves to the active ones.
    EXPECT_TRUE(session->dispatchSessionUpdate(Ref<IVorTep>(waiting.get()), 1, waitForAck));
    EXPECT_FALSE(waitForAck);
    EXPECT_EQ((std::vector<std::string>{"w"}), SSNTestAccess::active(*session));

    // A suspended or ended session sends nothing and moves nothing.
    SSNTestAccess::bindWaiting(*session, Ref<IVorTep>(other.get()));
    session->suspend("s");
    EXPECT_TRUE(session->dispatchSessionUpdate(Ref<IVorTep>(other.get()), 1, waitForAck));
    EXPECT_EQ((std::vector<std::string>{"o"}), SSNTestAccess::waiting(*session));
}

TEST_F(SessionUpdateTest, AFailedSendLeavesTheInstanceWhereItWas) {
    ASSERT_EQ(0, update("u1"));
    Ref<FakeTep> tep(new FakeTep("a", "h1", 1));
    tep->updateResult = code(0x890084ec);
    SSNTestAccess::bindWaiting(*session, Ref<IVorTep>(tep.get()));
    bool waitForAck = true;
    EXPECT_FALSE(session->dispatchSessionUpdate(Ref<IVorTep>(tep.get()), 1, waitForAck));
    EXPECT_FALSE(waitForAck);
    EXPECT_EQ((std::vector<std::string>{"a"}), SSNTestAccess::waiting(*session));
    // The failed send shows in the false result and the cleared waitForAck; no last error is left
    // for the caller to collect.
    EXPECT_EQ(nullptr, vor::takeLastError());
}

}  // namespace
