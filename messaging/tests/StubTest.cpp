/*
 * Exercises tranzo::Stub on a tranzo::Channel. bind() registers each prototype call under
 * StubName::method; receive_CB() finds the prototype by that text, and a fresh clone reads the
 * body and goes to the completion. A receive_CB() with an error ends one type, and the completion
 * is told once the last has ended. The tests play the channel by calling receive_CB() directly,
 * and probe a type with channel->receive(), which answers 0 when it was free and -61008 when it is
 * taken. The last test covers callbacks that do not apply to a proxy or a stub.
 */
#include "messaging/tests/CallTestSupport.h"
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/calls/Proxy.h"
#include "messaging/calls/Stub.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using calltest::BytesCall;
using calltest::Completion;
using calltest::Heard;
using calltest::Held;
using coretest::LogCollector;
using coretest::RecorderRef;

// The calls belong to the stub once bind() is called, even if it fails; callers never delete them.
// A result of -1 makes every call of the set fail to read its body.
ACE_Unbounded_Set<tranzo::Call*> prototypes(std::initializer_list<const char*> names, int unmarshalResult = 0) {
    ACE_Unbounded_Set<tranzo::Call*> set;
    for (const char* name : names) set.insert(new BytesCall(name, "", unmarshalResult));
    return set;
}

// The owner's reference on a stub, given up with destroy.
struct OwnedStub {
    // Destroys the stub when the test body ends, also after a failed assertion, and so before
    // TearDown counts the live calls. Tests that call destroy() themselves use a plain pointer,
    // since a second one would give up a reference too many.
    explicit OwnedStub(tranzo::Stub* stub) : p(stub) {}
    ~OwnedStub() { p->destroy(); }
    tranzo::Stub* operator->() const { return p; }
    tranzo::Stub* get() const { return p; }
    tranzo::Stub* p;
};

class StubTest : public ::testing::Test {
protected:
    // Stubs are gone by now, so a call still alive here is a prototype or clone that nobody
    // released.
    void TearDown() override {
        channel->destroy();
        EXPECT_EQ(0, BytesCall::live.load());
    }

    // Delivers a message of the type as the channel does.
    void deliver(tranzo::Stub* stub, const char* type, const std::string& bytes) {
        // The block is handed over with the call; nothing on this side releases it.
        stub->receive_CB(0, type, coretest::block(bytes), channel);
    }

    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    Held<Completion> completion{new Completion()};
};

TEST_F(StubTest, BindNeedsAChannelAndPrototypes) {
    OwnedStub unattached(new tranzo::Stub("S"));
    EXPECT_EQ(-1, unattached->bind(prototypes({"a"}), completion.get()));
    OwnedStub stub(new tranzo::Stub("S", channel));
    EXPECT_EQ(-1, stub->bind(ACE_Unbounded_Set<tranzo::Call*>(), completion.get()));
    // Neither refused bind may keep a reference to the completion.
    EXPECT_EQ(1, completion->references());
}

TEST_F(StubTest, BoundTypesAreStubNameAndMethodOnTheChannel) {
    tranzo::Stub* stub = new tranzo::Stub("S", channel);
    ASSERT_EQ(0, stub->bind(prototypes({"a", "b"}), completion.get()));
    // A second handler that serves as a probe: its receive() fails only while the stub holds the
    // type.
    RecorderRef other;
    EXPECT_EQ(-61008, channel->receive("S::a", other.get(), 0));
    EXPECT_EQ(-61008, channel->receive("S::b", other.get(), 0));
    EXPECT_EQ(0, channel->receive("S::c", other.get(), 0));
    // The fixture's one and two entries for "a" and "b" make 3.
    EXPECT_EQ(3, completion->references());  // one per method-table entry
    // destroy unbinds the types and drops the creator's reference.
    EXPECT_EQ(0, stub->destroy());
    EXPECT_EQ(0, channel->receive("S::a", other.get(), 0));
    EXPECT_EQ(1, completion->references());
}

TEST_F(StubTest, AReceivedMessageReachesTheCompletionAsAFreshClone) {
    OwnedStub stub(new tranzo::Stub("S", channel));
    // Keeps the prototypes' addresses so that they can be compared with the delivered call further
    // down.
    ACE_Unbounded_Set<tranzo::Call*> set = prototypes({"a", "b"});
    ASSERT_EQ(0, stub->bind(set, completion.get()));
    deliver(stub.get(), "S::b", "payload");
    ASSERT_EQ(1u, completion->heard().size());
    const Heard heard = completion->heard()[0];
    EXPECT_EQ(Heard::COMPLETE, heard.kind);
    EXPECT_EQ(0, heard.error);
    EXPECT_EQ("b", heard.name);
    EXPECT_EQ("payload", heard.received);
    tranzo::Call** prototype = nullptr;
    // Only addresses are compared here; the delivered clone is already deleted, as the count below
    // shows.
    for (auto it = set.begin(); it.next(prototype); it.advance()) EXPECT_NE(*prototype, heard.call);
    EXPECT_EQ(2, BytesCall::live.load());  // only the prototypes are left
}

// The stub remembers recent types by the address of their text: a text
// that changes in place, or whose method went, must not reach the old one.
TEST_F(StubTest, ATypeTextReusedInPlaceReachesItsOwnMethod) {
    OwnedStub stub(new tranzo::Stub("S", channel));
    ASSERT_EQ(0, stub->bind(prototypes({"a", "b", "c"}), completion.get()));
    // One buffer serves every delivery, so the address never changes while the text does. A lookup
    // that trusted the address alone would send "S::b" to "a". The longest text, "S::zz", takes 6
    // of the 8 bytes.
    char type[8];
    const struct {
        const char* text;
        const char* method;  // null: dropped
    } cases[] = {{"S::a", "a"}, {"S::a", "a"}, {"S::b", "b"}, {"S::zz", nullptr}, {"S::a", "a"},
                 {"S::c", "c"}, {"S::b", "b"}, {"S::c", "c"}, {"S::a", "a"}};
    size_t expected = 0;
    for (const auto& c : cases) {
        std::snprintf(type, sizeof(type), "%s", c.text);
        deliver(stub.get(), type, c.text);
        if (c.method) ++expected;
        // The count stays put for the dropped type and grows by one for each of the others, which
        // ends at 8 for the nine cases.
        ASSERT_EQ(expected, completion->heard().size()) << c.text;
        if (c.method) {
            EXPECT_EQ(c.method, completion->heard().back().name) << c.text;
        }
    }
    std::snprintf(type, sizeof(type), "S::b");
    stub->receive_CB(-10057, type, nullptr, channel);  // b's reception ends
    // Same address and same text as a type that worked before: ending the type must also clear
    // what was remembered for it.
    deliver(stub.get(), type, "late");
    EXPECT_EQ(expected, completion->heard().size());
    // Ending "b" leaves the other types bound, so this one still arrives as the ninth.
    deliver(stub.get(), "S::c", "still");
    ASSERT_EQ(expected + 1, completion->heard().size());
    EXPECT_EQ("c", completion->heard().back().name);
}

TEST_F(StubTest, AMessageOfAnUnboundMethodIsDroppedWithADebugLine) {
    OwnedStub stub(new tranzo::Stub("S", channel));
    ASSERT_EQ(0, stub->bind(prototypes({"a"}), completion.get()));
    LogCollector log("tranzo.Stub", log4cxx::Level::getDebug());
    deliver(stub.get(), "S::zz", "x");
    EXPECT_TRUE(log.contains("DEBUG", ", error=0) find() error - cannot find method S::zz ."));
    EXPECT_TRUE(completion->heard().empty());
}

TEST_F(StubTest, ABodyThatCannotBeReadIsLoggedAndNeverCompleted) {
    OwnedStub stub(new tranzo::Stub("S", channel));
    // The -1 goes to the prototype and has to carry over to its clone, which is the one that reads
    // the body.
    ASSERT_EQ(0, stub->bind(prototypes({"broken"}, -1), completion.get()));
    LogCollector log("tranzo.Stub", log4cxx::Level::getError());
    deliver(stub.get(), "S::broken", "x");
    std::string line;
    EXPECT_TRUE(log.waitFor("ERROR", "Code[S61011]", &line, 0));
    EXPECT_NE(std::string::npos, line.find("TRANZO_DESERIALIZE_FAIL")) << line;
    EXPECT_TRUE(completion->heard().empty());
}

TEST_F(StubTest, AMethodNameBoundTwiceLeavesTheTableEmptyAndTheTypesFree) {
    tranzo::Stub* stub = new tranzo::Stub("S", channel);
    LogCollector log("tranzo.Stub", log4cxx::Level::getError());
    // The two "a" calls are different pointers, so the set keeps both and the clash appears only
    // when bind() compares names. Everything bound until then is undone.
    EXPECT_EQ(-61008, stub->bind(prototypes({"a", "b", "a", "c"}), completion.get()));
    std::string line;
    EXPECT_TRUE(log.waitFor("ERROR", "Code[S61010]", &line, 0));
    EXPECT_NE(std::string::npos, line.find("TRANZO_STUB_BIND_DUPLICATED")) << line;
    EXPECT_EQ(1, completion->references());
    EXPECT_EQ(0, BytesCall::live.load());
    {
        LogCollector debug("tranzo.Stub", log4cxx::Level::getDebug());
        // Even the first "a" is gone: a failed bind leaves no part of the table in use.
        deliver(stub, "S::a", "x");
        EXPECT_TRUE(debug.contains("DEBUG", "cannot find method S::a ."));
    }
    // The types the stub had bound are free again for a new stub.
    tranzo::Stub* again = new tranzo::Stub("S", channel);
    // The first stub is not destroyed yet, so its failed bind itself must have freed the types.
    EXPECT_EQ(0, again->bind(prototypes({"a", "b"}), completion.get()));
    again->destroy();
    stub->destroy();
}

TEST_F(StubTest, ATypeHeldByAnotherHandlerIsRefusedAndStaysWithIt) {
    RecorderRef other;
    ASSERT_EQ(0, channel->receive("S::b", other.get(), 0));
    tranzo::Stub* stub = new tranzo::Stub("S", channel);
    // "b" is taken by the other handler, so the whole bind fails and what it had bound is given
    // back.
    EXPECT_EQ(-61008, stub->bind(prototypes({"a", "b", "c"}), completion.get()));
    RecorderRef probe;
    EXPECT_EQ(0, channel->receive("S::a", probe.get(), 0));     // unbound again
    EXPECT_EQ(-61008, channel->receive("S::b", probe.get(), 0));  // still the other handler's
    EXPECT_EQ(0, BytesCall::live.load());
    stub->destroy();
}

// A stub destroyed while its bind is under way (here from inside the bind, as
// a handler of the channel may): the bind ends on the channel it started with
// and gives up every type it bound, those the destroy did not see among them.
TEST_F(StubTest, ADestroyDuringTheBindLeavesNoTypeBound) {
    // Counts the references taken on the stub and uses the second as a hook to destroy it in the
    // middle of bind().
    class DestroyedOnItsFirstBinding : public tranzo::Stub {
    public:
        using tranzo::Stub::Stub;
        tranzo::Stub* reference() override {
            // Taken before the destroy() below, so that giving up the creator's reference does not
            // delete the stub while it is still running.
            tranzo::Stub* self = tranzo::Stub::reference();
            // The first is the bind's own, the second the channel's for the first type.
            if (++taken == 2) destroy();
            return self;
        }
        // Counts only calls of reference(); the creator's own reference is not among them.
        int taken = 0;
    };
    tranzo::Stub* stub = new DestroyedOnItsFirstBinding("S", channel);
    // The creator's reference is given up within this call, so the test must not destroy the stub
    // again. The bind still reports success.
    EXPECT_EQ(0, stub->bind(prototypes({"a", "b"}), completion.get()));
    RecorderRef other;
    EXPECT_EQ(0, channel->receive("S::a", other.get(), 0));
    // A type bound after the destroy has already run is the one that would stay behind if bind()
    // did not check at its end.
    EXPECT_EQ(0, channel->receive("S::b", other.get(), 0));
    EXPECT_EQ(1, completion->references());
}

TEST_F(StubTest, TheEndOfReceptionIsToldOnceAfterTheLastBoundType) {
    OwnedStub stub(new tranzo::Stub("S", channel));
    ASSERT_EQ(0, stub->bind(prototypes({"a", "b", "c"}), completion.get()));
    LogCollector log("tranzo.Stub", log4cxx::Level::getDebug());
    stub->receive_CB(-10057, "S::a", nullptr, channel);
    stub->receive_CB(-10057, "S::b", nullptr, channel);
    EXPECT_TRUE(completion->heard().empty());
    // A second end for "a" must not count for "c", or the completion would be told while a type is
    // still bound.
    stub->receive_CB(-10057, "S::a", nullptr, channel);  // already gone
    EXPECT_TRUE(completion->heard().empty());
    stub->receive_CB(-10057, "S::c", nullptr, channel);
    ASSERT_EQ(1u, completion->heard().size());
    EXPECT_EQ(Heard::COMPLETE, completion->heard()[0].kind);
    EXPECT_EQ(-10057, completion->heard()[0].error);
    // The end of reception carries no call, so a receiver has to look at the error before it
    // touches the call.
    EXPECT_EQ(nullptr, completion->heard()[0].call);
    EXPECT_TRUE(log.contains("DEBUG", ", error=-10057) ."));
    // The prototypes go with their types, although the stub itself lives on until its owner
    // destroys it.
    EXPECT_EQ(0, BytesCall::live.load());
    EXPECT_EQ(1, completion->references());
}

TEST_F(StubTest, AReceiverThatThrowsIsLoggedAndTheStubGoesOn) {
    OwnedStub stub(new tranzo::Stub("S", channel));
    ASSERT_EQ(0, stub->bind(prototypes({"a"}), completion.get()));
    completion->throwOnComplete = true;
    LogCollector log("tranzo.Stub", log4cxx::Level::getError());
    deliver(stub.get(), "S::a", "1");
    EXPECT_TRUE(log.contains("ERROR", "receiver failed"));
    completion->throwOnComplete = false;
    deliver(stub.get(), "S::a", "2");
    // Both deliveries were heard, the throwing one included. TearDown then checks that the clone
    // was released in spite of the exception.
    EXPECT_EQ(2u, completion->heard().size());
}

TEST(CallLayerSlotsTest, SlotsThatDoNotApplyLogTheirAssertionAndChangeNothing) {
    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    tranzo::Proxy* proxy = new tranzo::Proxy("P", ACE_Time_Value::zero);
    tranzo::Stub* stub = new tranzo::Stub("S");
    // Listens at the root logger because the lines of the proxy and of the stub are checked
    // together.
    LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    proxy->accept_CB(0, "peer", channel);
    proxy->receive_CB(0, "P::a", nullptr, channel);
    stub->connect_CB(0, "peer", channel);
    // A null act must do no harm here, since the callback only logs and uses none of its
    // arguments.
    stub->send_CB(nullptr, 0, channel);
    // The asserted expression is a negated string literal, so its quotes and the exclamation mark
    // are part of the logged text.
    for (const char* text : {"!\"Proxy::accept_CB() - not implemented\"", "!\"Proxy::receive_CB() - not implemented\"",
                             "!\"Stub::connect_CB() - not implemented\"", "!\"Stub::send_CB() - not implemented\""})
        EXPECT_TRUE(log.contains("ERROR", std::string("VOR_ASSERT: <") + text + "> failed File: ")) << text;
    BytesCall call("m");
    EXPECT_EQ(-1, proxy->send(&call, nullptr));  // accept_CB gave the proxy no channel
    EXPECT_EQ(0, proxy->destroy());
    EXPECT_EQ(0, stub->destroy());
    EXPECT_EQ(0, channel->destroy());
}

}  // namespace
