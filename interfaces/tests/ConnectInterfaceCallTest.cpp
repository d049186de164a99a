// The director's connect interfaces in one process: their method tables,
// the bodies of their calls, what a receiver gets from a body (empty
// blocks, no list, no error, a cut call), the director's typed sender with
// its checks and results, and the server skeleton's ends.
#include "interfaces/tests/BytePattern.h"
#include "messaging/tests/CallTestSupport.h"
#include "messaging/tests/CoreTestSupport.h"
#include "interfaces/tests/Recorders.h"
#include "interfaces/marshal/ServerSkeleton.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <functional>

namespace {

using calltest::RecordingChannel;
using clientiftest::DirectorAnswerRecorder;
using clientiftest::DirectorConnectRecorder;
using corvCDRMarshal::Owned;
using coretest::LogCollector;
using interfacetest::bodyBlock;
using interfacetest::bodyOf;
using interfacetest::hexOf;

typedef std::vector<std::string> Lines;

template <class Table>
Lines namesOf(const Table& table) {
    return Lines(std::begin(table), std::end(table));
}

template <class Interface>
Lines prototypeNames() {
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    Interface::registerPrototypes(prototypes);
    Lines names{Interface::InterfaceNameTable[0]};
    for (tranzo::Call* call : prototypes) {
        names.push_back(call->getName().c_str());
        delete call;
    }
    return names;
}

ACE_Message_Block* connectInterfaceCallTestBlockOf(const std::string& bytes) {
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size());
    block->copy(bytes.data(), bytes.size());
    return block;
}
typedef std::unique_ptr<ACE_Message_Block, interfacetest::ReleaseBlock> Block;

// The line the receiver writes for the body, as the stub would hand it over.
template <class Call, class Receiver>
std::string received(Receiver& receiver, const std::string& body) {
    Call* call = new Call();
    call->unmarshal(bodyBlock(body).get());
    receiver.complete(0, call);
    const Lines lines = receiver.lines.all();
    return lines.empty() ? "" : lines.back();
}

TEST(ConnectInterfaceTablesTest, TheTablesAndPrototypesListTheMethodsInOrder) {
    EXPECT_EQ((Lines{"IVorAPIConnect", "connect", "reconnect"}), namesOf(IVorAPIConnect::InterfaceNameTable));
    EXPECT_EQ((Lines{"IVorAPIConnectResp", "connectionEstablished", "connectionFailed", "reconnectionEstablished",
                     "reconnectionFailed"}),
              namesOf(IVorAPIConnectResp::InterfaceNameTable));
    EXPECT_EQ(namesOf(IVorAPIConnect::InterfaceNameTable), prototypeNames<IVorAPIConnect>());
    EXPECT_EQ(namesOf(IVorAPIConnectResp::InterfaceNameTable), prototypeNames<IVorAPIConnectResp>());
}

// The flag octet, then each argument at its alignment from the body's start;
// a list is its count and its texts, a block its length and its octets.
TEST(ConnectInterfaceBodyTest, ArgumentsFollowTheFlagEachAligned) {
    VorStringVector attributes;
    attributes.push_back("u");
    attributes.push_back("n");
    const Block token(connectInterfaceCallTestBlockOf("t")), profile(connectInterfaceCallTestBlockOf(std::string("<a/>") + '\0')), credential(connectInterfaceCallTestBlockOf("k"));
    VorErrorInfo error(-2, "", "", "", {});
    const struct {
        const char* what;
        std::string body;
        const char* pattern;
    } cases[] = {
        {"connectionEstablished",
         bodyOf(IVorAPIConnectResp::connectionEstablished_Call("x", "y", &attributes, token.get(), profile.get())),
         "01??????" "02000000" "7800" "????" "02000000" "7900" "????" "02000000" "02000000" "7500" "????"
         "02000000" "6e00" "????" "01000000" "74" "??????" "05000000" "3c612f3e00"},
        {"connect", bodyOf(IVorAPIConnect::connect_Call("c1", "a", credential.get())),
         "01??????" "03000000" "633100" "??" "02000000" "6100" "????" "01000000" "6b"},
        {"reconnectionFailed: the error's code follows the id",
         bodyOf(IVorAPIConnectResp::reconnectionFailed_Call("k9", &error)).substr(0, 16),
         "01??????" "03000000" "6b3900" "??" "feffffff"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(interfacetest::matchesPattern(c.pattern, hexOf(c.body))) << c.what << ": " << hexOf(c.body);
    EXPECT_EQ(57u, cases[0].body.size());
}

// What the receivers get: a block of length 0 as an empty block, an empty
// list as none, an error code of 0 or more as no error, and a call cut
// inside its second argument with state -2 and no credential.
TEST(ConnectInterfaceBodyTest, ReceiversGetEmptyBlocksNoListsNoErrorsAndCutCalls) {
    DirectorConnectRecorder* director = new DirectorConnectRecorder();
    DirectorAnswerRecorder* client = new DirectorAnswerRecorder();
    const Block empty(connectInterfaceCallTestBlockOf("")), credential(connectInterfaceCallTestBlockOf("key")), token(connectInterfaceCallTestBlockOf("t")), profile(connectInterfaceCallTestBlockOf("p"));
    VorStringVector none, attributes;
    attributes.push_back("h1:5000");
    attributes.push_back("u1");
    VorErrorInfo success(0, "", "", "", {}), positive(5, "", "", "", {}), failure(-7, "", "", "E", {});
    typedef IVorAPIConnect C;
    typedef IVorAPIConnectResp R;
    const std::string connect = bodyOf(C::connect_Call("c1", "application", credential.get()));

    EXPECT_EQ("connect state=0 contextId='c1' appName='app' userCredentials=<>",
              received<C::connect_Call>(*director, bodyOf(C::connect_Call("c1", "app", empty.get()))));
    EXPECT_EQ("connect state=-2 contextId='c1' appName='' userCredentials=null",
              received<C::connect_Call>(*director, connect.substr(0, connect.find("appl") + 3)));
    EXPECT_EQ("reconnect state=0 connectionId='k9' appName='app' userCredentials=<key>",
              received<C::reconnect_Call>(*director, bodyOf(C::reconnect_Call("k9", "app", credential.get()))));

    EXPECT_EQ("connectionEstablished state=0 contextId='c1' connectionId='k' connectionAttrs=null token=<t> "
              "appProfile=<p>",
              received<R::connectionEstablished_Call>(
                  *client, bodyOf(R::connectionEstablished_Call("c1", "k", &none, token.get(), profile.get()))));
    EXPECT_EQ("reconnectionEstablished state=0 connectionId='k' connectionAttrs=['h1:5000','u1'] token=<>",
              received<R::reconnectionEstablished_Call>(
                  *client, bodyOf(R::reconnectionEstablished_Call("k", &attributes, empty.get()))));
    EXPECT_EQ("connectionFailed state=0 contextId='c1' errorInfo=null",
              received<R::connectionFailed_Call>(*client, bodyOf(R::connectionFailed_Call("c1", &success))));
    EXPECT_EQ("reconnectionFailed state=0 connectionId='k' errorInfo=null",
              received<R::reconnectionFailed_Call>(*client, bodyOf(R::reconnectionFailed_Call("k", &positive))));
    EXPECT_EQ("reconnectionFailed state=0 connectionId='k' errorInfo=error(-7,E)",
              received<R::reconnectionFailed_Call>(*client, bodyOf(R::reconnectionFailed_Call("k", &failure))));
    director->destroy();
    client->destroy();
}

class ConnectSenderTest : public ::testing::Test {
protected:
    void TearDown() override {
        sender->destroy();
        proxy->destroy();
        channel->destroy();
    }

    RecordingChannel* channel = new RecordingChannel();
    IVorAPIConnectRespProxy* proxy = new IVorAPIConnectRespProxy("IVorAPIConnectResp", channel);
    IVorAPIConnectRespClient* sender = new IVorAPIConnectRespClient(proxy);
    VorStringVector attributes;
    const Block token{connectInterfaceCallTestBlockOf("t")}, profile{connectInterfaceCallTestBlockOf("p")};
    VorErrorInfo error{-5, "", "", "", {}};
};

// The first null pointer argument, in argument order, is reported under the
// sender's name; the result is -1 and nothing is sent.
TEST_F(ConnectSenderTest, TheFirstNullArgumentIsAssertedAndNothingIsSent) {
    IVorAPIConnectClient* clientSide = new IVorAPIConnectClient(proxy);
    LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    const struct {
        std::function<int()> send;
        const char* asserted;
    } cases[] = {
        {[&] { return sender->connectionEstablished("c", "k", &attributes, token.get(), nullptr); },
         "VOR_ASSERT: <appProfile != 0> failed File: IVorAPIConnectRespClient"},
        {[&] { return sender->connectionEstablished("c", "k", nullptr, token.get(), nullptr); },
         "VOR_ASSERT: <connectionAttrs != 0> failed File: IVorAPIConnectRespClient"},
        {[&] { return sender->connectionEstablished("c", "k", &attributes, nullptr, profile.get()); },
         "VOR_ASSERT: <token != 0> failed File: IVorAPIConnectRespClient"},
        {[&] { return sender->connectionFailed("c", nullptr); },
         "VOR_ASSERT: <errorInfo != 0> failed File: IVorAPIConnectRespClient"},
        {[&] { return sender->reconnectionEstablished("k", nullptr, nullptr); },
         "VOR_ASSERT: <connectionAttrs != 0> failed File: IVorAPIConnectRespClient"},
        {[&] { return sender->reconnectionEstablished("k", &attributes, nullptr); },
         "VOR_ASSERT: <token != 0> failed File: IVorAPIConnectRespClient"},
        {[&] { return sender->reconnectionFailed("k", nullptr); },
         "VOR_ASSERT: <errorInfo != 0> failed File: IVorAPIConnectRespClient"},
        {[&] { return clientSide->connect("c", "a", nullptr); },
         "VOR_ASSERT: <userCredentials != 0> failed File: IVorAPIConnectClient"},
    };
    for (const auto& c : cases) {
        const size_t before = log.lines().size();
        EXPECT_EQ(-1, c.send()) << c.asserted;
        const auto lines = log.lines();
        ASSERT_EQ(before + 1, lines.size()) << c.asserted;
        EXPECT_EQ(c.asserted, lines.back().message.substr(0, lines.back().message.find(" Line:")));
    }
    EXPECT_TRUE(channel->sent.empty());
    clientSide->destroy();
}

// Each answer goes out under its wire name; without a proxy every answer is
// -9, and the call it made is freed (many such sends keep no memory).
TEST_F(ConnectSenderTest, AnswersGoOutUnderTheirNamesAndWithoutAProxyAreRefusedWithMinusNine) {
    attributes.push_back("h1:5000");
    const std::function<int()> answers[] = {
        [&] { return sender->connectionEstablished("c", "k", &attributes, token.get(), profile.get()); },
        [&] { return sender->connectionFailed("c", &error); },
        [&] { return sender->reconnectionEstablished("k", &attributes, token.get()); },
        [&] { return sender->reconnectionFailed("k", &error); },
    };
    for (const auto& answer : answers) EXPECT_EQ(0, answer());
    Lines sent;
    for (const RecordingChannel::Sent& s : channel->sent) {
        sent.push_back(s.type);
        s.handler->send_CB(s.act, 0, channel);
    }
    EXPECT_EQ((Lines{"IVorAPIConnectResp::connectionEstablished", "IVorAPIConnectResp::connectionFailed",
                     "IVorAPIConnectResp::reconnectionEstablished", "IVorAPIConnectResp::reconnectionFailed"}),
              sent);

    sender->setProxy(nullptr);
    for (const auto& answer : answers) EXPECT_EQ(-9, answer());
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 2000; ++i)
        for (const auto& answer : answers) answer();
    EXPECT_LT(mallinfo2().uordblks, before + 256 * 1024);
    EXPECT_EQ(4u, channel->sent.size());
}

// A skeleton whose own end is counted: destroy unbinds the stub once, and
// the last reference frees the sender and its proxy.
class CountedServer : public corvCDRMarshal::ServerSkeleton<IVorAPIConnect, IVorAPIConnectRespClient> {
public:
    static inline std::atomic<int> deleted{0};
    explicit CountedServer(tranzo::Stub* stub) : ServerSkeleton(stub, "CountedServer", "test.CountedServer") {}
    void connect(const ACE_CString&, const ACE_CString&, Owned<ACE_Message_Block>) override {}
    void reconnect(const ACE_CString&, const ACE_CString&, Owned<ACE_Message_Block>) override {}

protected:
    ~CountedServer() override { ++deleted; }
};

TEST(ServerSkeletonTest, DestroyEndsTheServerOnceAndTheLastReferenceFreesTheSender) {
    LogCollector log("test.CountedServer");
    RecordingChannel* channel = new RecordingChannel();
    tranzo::Stub* stub = new tranzo::Stub("IVorAPIConnect", channel);
    CountedServer* server = new CountedServer(stub);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IVorAPIConnect::registerPrototypes(prototypes);
    ASSERT_EQ(0, stub->bind(prototypes, server));
    IVorAPIConnectRespProxy* proxy = new IVorAPIConnectRespProxy("IVorAPIConnectResp", channel);
    proxy->reference();  // the test's own
    server->setClient(new IVorAPIConnectRespClient(proxy));
    EXPECT_EQ(server->getClient()->getProxy(), proxy);
    server->reference();  // a holder besides the channel, such as a manager's link

    CountedServer::deleted = 0;
    server->destroy();
    server->destroy();
    EXPECT_EQ((Lines{"CountedServer::destroy(): Cleanup stub"}), log.messagesAt("DEBUG"));
    EXPECT_EQ(0, CountedServer::deleted);
    // The stub let go of its bindings: another stub may take the names.
    tranzo::Stub* next = new tranzo::Stub("IVorAPIConnect", channel);
    calltest::Completion* completion = new calltest::Completion();
    ACE_Unbounded_Set<tranzo::Call*> again;
    IVorAPIConnect::registerPrototypes(again);
    EXPECT_EQ(0, next->bind(again, completion));
    next->destroy();
    completion->release();

    server->release();
    EXPECT_EQ(1, CountedServer::deleted);
    // Sender and proxy were both released with the server.
    EXPECT_EQ(0, proxy->release());
    channel->destroy();
}

}  // namespace
