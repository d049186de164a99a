// A received call reaches the typed method of its name with its arguments
// and its state; the call and whatever it read are freed in every case.
#include "interfaces/tests/CallTestUtil.h"
#include "messaging/core/Channel.h"
#include "messaging/calls/Stub.h"
#include "interfaces/tests/TestServers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <type_traits>

namespace {

using interfacetest::bodyBlock;
using interfacetest::bodyOf;
using interfacetest::EchoServer;

// A received call read from the first length bytes of the sent call's body.
template <class Into = void, class Call>
auto* received(const Call& sent, size_t length = std::string::npos) {
    using Made = std::conditional_t<std::is_void_v<Into>, Call, Into>;
    Made* call = new Made();
    EXPECT_EQ(0, call->unmarshal(bodyBlock(bodyOf(sent).substr(0, length)).get()));
    return call;
}

class DispatchTest : public ::testing::Test {
protected:
    void TearDown() override {
        server->destroy();
        EXPECT_EQ(0, TestToken::live.load());
    }
    EchoServer* server = new EchoServer();
};

TEST_F(DispatchTest, TheMethodOfTheCallsNameRunsWithItsArguments) {
    server->complete(0, received(ITestEcho::say_Call("ab", 7)));
    TestToken first, second;
    first.text = "a";
    second.text = "b";
    server->complete(0, received(ITestEcho::hold_Call(&first, &second, 3)));
    EXPECT_EQ((std::vector<std::string>{"say state=0 text=ab number=7", "hold state=0 first=a second=b after=3"}),
              server->lines.all());
    EXPECT_EQ(0, server->getState());
}

TEST_F(DispatchTest, ACallThatDidNotArriveWholeRunsWithItsNegativeState) {
    server->complete(0, received(ITestEcho::say_Call("ab", 7), 11));
    TestToken token;
    const std::string whole = bodyOf(ITestEcho::hold_Call(&token, &token, 3));
    ITestEcho::hold_Call* cut = new ITestEcho::hold_Call();
    ASSERT_EQ(0, cut->unmarshal(bodyBlock(whole.substr(0, 9)).get()));  // the first token only
    server->complete(0, cut);
    EXPECT_EQ((std::vector<std::string>{"say state=-2", "hold state=-2"}), server->lines.all());
    EXPECT_EQ(0, server->getState());
    EXPECT_EQ(1, TestToken::live.load());  // the sender's own; what was read is freed
}

// One receiver serves several channels at once: a whole call dispatched on
// another thread while a cut one runs neither sees nor changes its state.
TEST_F(DispatchTest, ACallsStateBelongsToTheThreadThatDispatchesIt) {
    struct Sharing : EchoServer {
        void hold(corvCDRMarshal::Owned<TestToken> first, corvCDRMarshal::Owned<TestToken> second,
                  int32_t after) override {
            std::thread other([this] { complete(0, received(ITestEcho::say_Call("ab", 7))); });
            other.join();
            EchoServer::hold(std::move(first), std::move(second), after);
        }
    };
    Sharing* sharing = new Sharing();
    TestToken token;
    const std::string whole = bodyOf(ITestEcho::hold_Call(&token, &token, 3));
    ITestEcho::hold_Call* cut = new ITestEcho::hold_Call();
    ASSERT_EQ(0, cut->unmarshal(bodyBlock(whole.substr(0, 9)).get()));  // the first token only
    sharing->complete(0, cut);
    EXPECT_EQ((std::vector<std::string>{"say state=0 text=ab number=7", "hold state=-2"}), sharing->lines.all());
    EXPECT_EQ(0, sharing->getState());
    sharing->destroy();
}

TEST_F(DispatchTest, ErrorsNullCallsAndUnknownNamesRunNoMethodAndFreeTheCall) {
    TestToken token;
    server->complete(-10057, received(ITestEcho::hold_Call(&token, &token, 3)));
    server->complete(0, nullptr);
    server->complete(0, received(ITestCounter::add_Call(uint32_t(1))));
    // Only the end of reception is heard, by the server's own complete.
    EXPECT_EQ(std::vector<std::string>{"end ITestEcho error=-10057"}, server->lines.all());
    EXPECT_EQ(1, TestToken::live.load());
}

// A call runs the method of its name only when it is that method's call
// type or derives from it; a call of another class under the name runs none.
TEST_F(DispatchTest, TheMethodRunsForItsCallTypeAndTypesDerivedFromIt) {
    struct DerivedSay : ITestEcho::say_Call {};
    struct NamedLikeSay : tranzo::Call {
        NamedLikeSay() : tranzo::Call("say") {}
        tranzo::Call* clone() const override { return new NamedLikeSay(); }
        const ACE_Message_Block* getMessageBlock() const override { return nullptr; }
        int unmarshal(const ACE_Message_Block*) override { return 0; }
    };
    const struct {
        const char* name;
        tranzo::Call* call;
        std::vector<std::string> lines;
    } cases[] = {
        {"its own type", received(ITestEcho::say_Call("ab", 7)), {"say state=0 text=ab number=7"}},
        {"a derived type", received<DerivedSay>(ITestEcho::say_Call("cd", 9)), {"say state=0 text=cd number=9"}},
        {"another class of the name", new NamedLikeSay(), {}},
    };
    std::vector<std::string> heard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->complete(0, c.call);
        heard.insert(heard.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(heard, server->lines.all());
    }
}

TEST_F(DispatchTest, AMethodThatThrowsStillFreesTheCallAndResetsTheState) {
    struct Throwing : EchoServer {
        void hold(corvCDRMarshal::Owned<TestToken>, corvCDRMarshal::Owned<TestToken>, int32_t) override {
            throw std::runtime_error("failed");
        }
    };
    Throwing* throwing = new Throwing();
    TestToken token;
    EXPECT_THROW(throwing->complete(0, received(ITestEcho::hold_Call(&token, &token, 3))), std::runtime_error);
    EXPECT_EQ(0, throwing->getState());
    EXPECT_EQ(1, TestToken::live.load());
    throwing->destroy();
}

// A server that also sends the reverse interface has one reference count.
class Both : public ITestEchoClient, public ITestCounter::CallCompletionImp {
public:
    explicit Both(bool& deleted) : ITestEchoClient(nullptr), deleted_(deleted) {}
    ~Both() override { deleted_ = true; }
    void add(uint32_t) override {}
    void subtract(uint32_t) override {}
    void reset() override {}
    using ITestCounter::CallCompletionImp::destroy;

private:
    bool& deleted_;
};

TEST(CountingTest, AnObjectInSeveralRolesHasOneCountStartingAtOne) {
    bool deleted = false;
    Both* both = new Both(deleted);
    tranzo::CallCompletion* asSender = static_cast<ITestEchoClient*>(both);
    tranzo::CallCompletion* asReceiver = static_cast<ITestCounter::CallCompletionImp*>(both);
    asSender->reference();
    asReceiver->reference();
    EXPECT_EQ(2, asSender->release());
    EXPECT_EQ(1, asReceiver->release());
    EXPECT_EQ(0, both->destroy());
    EXPECT_TRUE(deleted);
}

}  // namespace

namespace {

// An interface whose prototypes name a method twice binds nothing: the
// stub's table ends empty and the channel's types stay free.
TEST(ServingTest, PrototypesWithADuplicatedMethodNameLeaveTheStubEmpty) {
    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    EchoServer* server = new EchoServer();
    tranzo::Stub* stub = new tranzo::Stub(ITestEcho::InterfaceNameTable[0], channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    ITestEcho::registerPrototypes(prototypes);
    prototypes.insert(new ITestEcho::say_Call());
    EXPECT_EQ(-61008, stub->bind(prototypes, server));
    stub->receive_CB(0, "ITestEcho::say", bodyBlock(bodyOf(ITestEcho::say_Call("ab", 7))).release(), channel);
    EXPECT_TRUE(server->lines.all().empty());
    tranzo::Stub* again = new tranzo::Stub(ITestEcho::InterfaceNameTable[0], channel);
    ACE_Unbounded_Set<tranzo::Call*> once;
    ITestEcho::registerPrototypes(once);
    EXPECT_EQ(0, again->bind(once, server));
    again->destroy();
    stub->destroy();
    server->destroy();
    channel->destroy();
}

}  // namespace
