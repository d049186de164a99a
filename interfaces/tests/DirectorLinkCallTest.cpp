// The director link in one process: the two interfaces' method tables, the
// bodies of their calls, the typed senders' checks, and the dialogue of a
// director and a session manager whose messages are relayed by the test
// from one recording channel to the stubs of both sides.
#include "messaging/tests/CallTestSupport.h"
#include "interfaces/tests/BytePattern.h"
#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/tests/DirectorLinkServers.h"
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/calls/Stub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using calltest::RecordingChannel;
using dirlinktest::TestDirector;
using dirlinktest::TestSessionManager;
using interfacetest::bodyBlock;
using interfacetest::bodyOf;
using interfacetest::bytesOf;
using interfacetest::hexOf;

// Copies a whole table into a vector, so EXPECT_EQ can compare it element by element and print
// both lists when they differ. The argument must be an array or a container: std::begin does not
// accept a plain pointer.
template <class Table>
std::vector<std::string> namesOf(const Table& table) {
    return std::vector<std::string>(std::begin(table), std::end(table));
}

// The tables are compared as ordered lists, so a method that is added, removed, renamed or moved
// fails here. Entry 0 is the interface's own name; the methods start at entry 1.
TEST(DirectorLinkTablesTest, TheNameTablesListTheMethodsInInterfaceOrder) {
    // The extra parentheses keep the commas of the braced list inside one macro argument; braces
    // alone would not stop the preprocessor from splitting it.
    EXPECT_EQ((std::vector<std::string>{
                  "IOrkRegister", "registerORK", "registerORKEx", "unregisterORK", "orkStatus", "getAppInfoResp",
                  "getAppInfoRespFailed", "getSessionInfoResp", "getSessionInfoRespFailed", "getTaskInfoResp",
                  "getTaskInfoRespFailed", "terminateTaskResp", "terminateTaskRespFail", "terminateSessionResp",
                  "terminateSessionRespFailed", "stopSessionResp", "stopSessionRespFailed", "resumeSessionResp",
                  "resumeSessionRespFailed", "modSessionResp", "modSessionRespFailed", "setLogLevelResp",
                  "setLogLevelRespFailed", "disableAppResp", "disableAppRespFailed", "shutdownAppResp",
                  "shutdownAppRespFailed", "prestartApplicationResp", "restartApplicationResp",
                  "cleanupApplicationsResp"}),
              namesOf(IOrkRegister::InterfaceNameTable));
    EXPECT_EQ((std::vector<std::string>{"IOrkRegisterResp", "ping", "orkRegistered", "orkRegisterFailed",
                                        "orkUnregistered", "orkUnregisteredFailed", "getAppInfo", "getSessionInfo",
                                        "getTaskInfo", "terminateTask", "terminateSession", "stopSession",
                                        "resumeSession", "modSession", "disableApp", "shutdownApp", "setLogLevel",
                                        "syncLogLevel", "prestartApplication", "restartApplication",
                                        "cleanupApplications"}),
              namesOf(IOrkRegisterResp::InterfaceNameTable));

    // One prototype per method, in table order.
    for (auto check : {std::make_pair(&IOrkRegister::registerPrototypes, namesOf(IOrkRegister::InterfaceNameTable)),
                       std::make_pair(&IOrkRegisterResp::registerPrototypes,
                                      namesOf(IOrkRegisterResp::InterfaceNameTable))}) {
        // The comparison below is order-sensitive, so it holds when registerPrototypes inserts the
        // calls in table order and the set iterates in insertion order.
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        check.first(prototypes);
        // Starts with entry 0, the interface name, for which there is no prototype. The method
        // names then land at the same indexes as in the table.
        std::vector<std::string> names{check.second[0]};
        for (tranzo::Call* call : prototypes) {
            names.push_back(call->getName().c_str());
            // No stub is bound here to take the prototypes over, so the test frees them itself.
            // The name has already been copied into a std::string that outlives the call.
            delete call;
        }
        EXPECT_EQ(check.second, names);
    }
}

// With no arguments the body ends right after the flag. The padding seen behind the flag in other
// bodies belongs to the argument that follows, not to the flag.
TEST(DirectorLinkBodyTest, APingIsTheFlagOctetAlone) {
    IOrkRegisterResp::ping_Call sent;
    sent.marshal();
    EXPECT_EQ("01", hexOf(bodyOf(sent)));
    IOrkRegisterResp::ping_Call received;
    // get() lends the block for this one statement; the temporary returned by bodyBlock still owns
    // it. The calls of receive_CB use release() instead, because there the block changes hands.
    ASSERT_EQ(0, received.unmarshal(bodyBlock(bodyOf(sent)).get()));
    EXPECT_EQ(0, received.getStatus());
}

TEST(DirectorLinkBodyTest, ArgumentsFollowTheFlagEachAlignedFromTheBodysStart) {
    // The handle's two numbers appear in no pattern below: in getSessionInfoResp the first
    // argument after the flag is already the client id "c1".
    const IOrkCallBack handle{3, 4};
    // The empty filter still has a length: 01000000 for the closing zero, then 00. In
    // terminateTask three padding octets follow it, so that the length of "c" starts at a multiple
    // of 4.
    const ACE_CString user("u"), app("app"), filter(""), comment("c");
    TaskIdList ids;
    ids.push_back(9);
    // The code is sent as a signed 32-bit number, so -2 becomes feffffff.
    VorErrorInfo error(-2, "", "", "", {});
    // The constructor sets the capacity; copy appends the octets and advances the write position,
    // which gives the block its length. A block travels without a closing zero: "<p" is 02000000
    // 3c70, where a string of the same text would have length 3.
    ACE_Message_Block profile(size_t(2));
    profile.copy("<p", 2);
    VorMessageBlockVector applications;
    applications.push_back(new ACE_Message_Block(size_t(1)));
    applications[0]->copy("x", 1);
    // The cast selects the constructor that takes a size; a plain 0 would convert to a pointer
    // overload just as well. The empty block keeps its place in the list: the count 2, then
    // 01000000 78 with padding, then 00000000.
    applications.push_back(new ACE_Message_Block(size_t(0)));
    const struct {
        const char* what;
        std::string body;
        const char* pattern;
        // True when the pattern covers just the start of the body. For orkRegisterFailed it ends
        // after the error code.
        bool errorFollows;
    } cases[] = {
        {"getSessionInfoResp: the handle adds nothing",
         bodyOf(IOrkRegister::getSessionInfoResp_Call(&handle, "c1", "o", 5, "r")),
         "01??????" "03000000" "633100" "??" "02000000" "6f00" "????" "05000000" "02000000" "7200", false},
        {"orkRegisterFailed", bodyOf(IOrkRegisterResp::orkRegisterFailed_Call("o", &error)),
         "01??????" "02000000" "6f00" "????" "feffffff", true},
        {"getAppInfo with an empty application name",
         bodyOf(IOrkRegisterResp::getAppInfo_Call(&handle, "c", "o", &filter)),
         "01??????" "02000000" "6300" "????" "02000000" "6f00" "????" "01000000" "00", false},
        {"terminateTask", bodyOf(IOrkRegisterResp::terminateTask_Call(&user, &handle, "c", "o", &app, 6, &ids, &filter,
                                                                       &comment)),
         "01??????" "02000000" "7500" "????" "02000000" "6300" "????" "02000000" "6f00" "????" "04000000" "61707000"
         "06000000" "01000000" "09000000" "01000000" "00" "??????" "02000000" "6300", false},
        {"prestartApplication", bodyOf(IOrkRegisterResp::prestartApplication_Call("o", &profile)),
         "01??????" "02000000" "6f00" "????" "02000000" "3c70", false},
        {"cleanupApplications", bodyOf(IOrkRegisterResp::cleanupApplications_Call(applications)),
         "01??????" "02000000" "01000000" "78" "??????" "00000000", false},
    };
    for (const auto& c : cases) {
        // Both strings use two characters per octet, so the pattern's length is also the right
        // place to cut. For a shorter body, substr from 0 returns what there is and does not
        // throw.
        const std::string hex = hexOf(c.body);
        // The error object's own form follows its code.
        const std::string compared = c.errorFollows ? hex.substr(0, std::strlen(c.pattern)) : hex;
        EXPECT_TRUE(interfacetest::matchesPattern(c.pattern, compared)) << c.what << ": " << hex;
    }
}

// A director and a session manager on one recording channel: the test
// relays every message sent to the stub of its interface, completing each
// send as the channel would, until nothing more is sent.
class DialogueTest : public ::testing::Test {
protected:
    // Runs after the member initializers, when the channel, proxies and stubs exist. The manager
    // takes the attributes in its constructor, so they are filled first. If a bind fails, the test
    // body is skipped but TearDown still runs, so the manager has to be set before the first
    // ASSERT.
    void SetUp() override {
        attributes.push_back("host=a");
        attributes.push_back("cpu=2");
        manager = new TestSessionManager(managerProxy, "ork-1", "tranzo:TCPIPv4||127.0.0.1:1", attributes);
        // Each stub serves what the other side sends: the manager sends through IOrkRegister,
        // which the director serves, and the director sends through IOrkRegisterResp, which the
        // manager serves.
        ASSERT_EQ(0, bind<IOrkRegister>(directorStub, directorServer));
        // The manager both sends and serves. The cast hands the stub its serving base; the tests
        // call sending methods such as registerORK on the same object.
        ASSERT_EQ(0, bind<IOrkRegisterResp>(managerStub, static_cast<IOrkRegisterResp::CallCompletionImp*>(manager)));
    }
    void TearDown() override {
        // Completes sends that a test has left open, so that their send_CB runs while the objects
        // behind them still exist.
        relay();
        // The order matters. The stubs go first, so that nothing is dispatched to a destroyed
        // server; each sender goes before the proxy it sends through; the channel, on which stubs
        // and proxies were built, goes last.
        directorStub->destroy();
        managerStub->destroy();
        director->destroy();
        directorProxy->destroy();
        manager->destroy();
        managerProxy->destroy();
        directorServer->destroy();
        channel->destroy();
    }

    // Interface cannot be deduced from the arguments, so callers name it. The server must
    // implement that same interface, which the parameter types do not check.
    template <class Interface>
    int bind(tranzo::Stub* stub, tranzo::CallCompletion* server) {
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        Interface::registerPrototypes(prototypes);
        return stub->bind(prototypes, server);
    }

    // Answers are sent from inside receive_CB, so the list grows while the loop runs and its size
    // is read again on each pass. One call thus follows a whole dialogue: a ping reaches the
    // manager, its registerORKEx is appended and then reaches the director. The index survives
    // between calls, so no message is delivered twice.
    void relay() {
        while (relayed < channel->sent.size()) {
            // A copy and not a reference: the delivery below can append to the vector, and a
            // reallocation would leave a reference dangling.
            const RecordingChannel::Sent sent = channel->sent[relayed++];
            // The octets are taken before send_CB, because the sender may give up its body once it
            // is told that the send has ended.
            const std::string body = bytesOf(sent.body);
            sent.handler->send_CB(sent.act, 0, channel);
            // The test looks for the longer name with its "::". "IOrkRegister" alone begins the
            // types of both interfaces and would not tell them apart.
            tranzo::Stub* stub = sent.type.rfind("IOrkRegisterResp::", 0) == 0 ? managerStub : directorStub;
            // The stub gets a new block, not the sender's, much as if it had come from another
            // process. release() gives the block up, so the test does not free it.
            stub->receive_CB(0, sent.type.c_str(), bodyBlock(body).release(), channel);
        }
    }

    // The lines each side recorded while the action's messages were relayed.
    std::pair<std::vector<std::string>, std::vector<std::string>> exchange(const std::function<int()>& action) {
        // The recorders keep their lines for the life of the fixture, so the sizes are noted first
        // and just the new lines are returned. With 4 lines before and 1 added, the result holds
        // the line at index 4.
        const size_t managerBefore = manager->lines.all().size();
        const size_t directorBefore = directorServer->lines.all().size();
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_EQ(0, action());
        relay();
        // Held in locals so that begin and end below belong to the same vector.
        const std::vector<std::string> managerLines = manager->lines.all(), directorLines = directorServer->lines.all();
        return {std::vector<std::string>(managerLines.begin() + managerBefore, managerLines.end()),
                std::vector<std::string>(directorLines.begin() + directorBefore, directorLines.end())};
    }

    // Members are initialized in the order of their declaration, so the channel has to stay first:
    // the proxies and stubs are built with it. directorProxy stands before director for the same
    // reason.
    RecordingChannel* channel = new RecordingChannel();
    IOrkRegisterRespProxy* directorProxy = new IOrkRegisterRespProxy("IOrkRegisterResp", channel);
    IOrkRegisterRespClient* director = new IOrkRegisterRespClient(directorProxy);
    TestDirector* directorServer = new TestDirector();
    tranzo::Stub* directorStub = new tranzo::Stub("IOrkRegister", channel);
    IOrkRegisterProxy* managerProxy = new IOrkRegisterProxy("IOrkRegister", channel);
    VorStringVector attributes;
    TestSessionManager* manager = nullptr;
    tranzo::Stub* managerStub = new tranzo::Stub("IOrkRegisterResp", channel);
    // Index of the first message in channel->sent not yet relayed; equal to the list's size when
    // nothing is pending.
    size_t relayed = 0;

    // What the requests carry.
    const IOrkCallBack handle{7, 8};
    // An empty string is not a null pointer: empty is accepted and arrives as '', while the
    // senders refuse null with -1.
    const ACE_CString user{"admin"}, app{"app"}, filter{"sessionId = \"5\""}, comment{"why"}, query{"state = \"run\""},
        logger{"kelo.ork"}, empty{""};
    // The recorders print the code after the word error, so this one shows as error-5. A code of 0
    // counts as no error on arrival, so success shows as null.
    VorErrorInfo error{-5, "", "", "", {}};
    VorErrorInfo success{0, "", "", "", {}};
};

typedef std::vector<std::string> Lines;

// Every request reaches its typed method with a fresh handle, and the
// session manager answers exactly once, echoing client id and manager id.
TEST_F(DialogueTest, EachRequestOfTheDirectorGetsItsOneAnswer) {
    // ids arrives as [1,2] and is answered with one result per id. none arrives as [] and its
    // answer carries no results, which the director records as null.
    TaskIdList ids, none;
    ids.push_back(1);
    ids.push_back(2);
    ACE_Message_Block profile(size_t(0));
    VorMessageBlockVector applications, noApplications;
    applications.push_back(new ACE_Message_Block(size_t(1)));
    applications[0]->copy("x", 1);
    applications.push_back(new ACE_Message_Block(size_t(0)));
    // The constant is too large for a positive int32_t. The cast gives 2298478593 - 4294967296 =
    // -1996488703, so the expected line ends in error-1996488703.
    const std::string failedCode = std::to_string(static_cast<int32_t>(0x89000001));
    const std::string restartCode = std::to_string(static_cast<int32_t>(0x89000002));
    // The cases run in this order on one pair of peers. The lambdas capture by reference, so the
    // arguments above must live until the loop has ended.
    const struct {
        std::function<int()> request;
        // The request as the manager receives it. The handle is sent as 7,8 and recorded as cb0,0,
        // since its numbers are not part of the body.
        Lines atManager;
        // What comes back to the director. It is empty for the four registration notices, for
        // syncLogLevel and for a cleanup with an empty list. A ping is answered with a
        // registerORKEx that carries the manager's id, address and attributes.
        Lines atDirector;
    } cases[] = {
        {[&] { return director->ping(); },
         {"ping state=0"},
         {"registerORKEx state=0 ork-1 tranzo:TCPIPv4||127.0.0.1:1 [host=a,cpu=2] 3"}},
        {[&] { return director->orkRegistered("ork-1"); }, {"orkRegistered state=0 ork-1"}, {}},
        {[&] { return director->orkRegisterFailed("ork-1", &error); }, {"orkRegisterFailed state=0 ork-1 error-5"}, {}},
        {[&] { return director->orkUnregistered("ork-1"); }, {"orkUnregistered state=0 ork-1"}, {}},
        {[&] { return director->orkUnregisteredFailed("ork-1", &error); },
         {"orkUnregisteredFailed state=0 ork-1 error-5"},
         {}},
        {[&] { return director->getAppInfo(&handle, "client-1", "ork-1", &app); },
         {"getAppInfo state=0 cb0,0 client-1 ork-1 'app'"},
         {"getAppInfoResp state=0 cb0,0 client-1 ork-1 1,2,3,4,5,6,7,8,-1,2{application=app}"}},
        {[&] { return director->getSessionInfo(&handle, "client-2", "ork-1", &query, 10); },
         {"getSessionInfo state=0 cb0,0 client-2 ork-1 'state = \"run\"' 10"},
         {"getSessionInfoResp state=0 cb0,0 client-2 ork-1 1 state = \"run\""}},
        {[&] { return director->getTaskInfo(&handle, "client-3", "ork-1", &query, 0); },
         {"getTaskInfo state=0 cb0,0 client-3 ork-1 'state = \"run\"' 0"},
         {"getTaskInfoRespFailed state=0 cb0,0 client-3 ork-1 error" + failedCode}},
        {[&] { return director->terminateTask(&user, &handle, "client-4", "ork-1", &app, 5, &ids, &filter, &comment); },
         {"terminateTask state=0 'admin' cb0,0 client-4 ork-1 'app' 5 [1,2] 'sessionId = \"5\"' 'why'"},
         {"terminateTaskResp state=0 cb0,0 client-4 ork-1 [1:0:terminated,2:0:terminated]"}},
        // An empty task list arrives as an empty list; no results arrive as none.
        {[&] { return director->terminateTask(&user, &handle, "client-5", "ork-1", &app, 5, &none, &empty, &empty); },
         {"terminateTask state=0 'admin' cb0,0 client-5 ork-1 'app' 5 [] '' ''"},
         {"terminateTaskResp state=0 cb0,0 client-5 ork-1 null"}},
        {[&] { return director->terminateSession(&user, &handle, "client-6", "ork-1", &app, 3, &filter, &comment); },
         {"terminateSession state=0 'admin' cb0,0 client-6 ork-1 'app' 3 'sessionId = \"5\"' 'why'"},
         {"terminateSessionResp state=0 cb0,0 client-6 ork-1"}},
        {[&] { return director->stopSession(&user, &handle, "client-7", "ork-1", &app, 3, &filter, &comment); },
         {"stopSession state=0 'admin' cb0,0 client-7 ork-1 'app' 3 'sessionId = \"5\"' 'why'"},
         {"stopSessionResp state=0 cb0,0 client-7 ork-1"}},
        {[&] { return director->resumeSession(&user, &handle, "client-8", "ork-1", &app, 3, &filter, &comment); },
         {"resumeSession state=0 'admin' cb0,0 client-8 ork-1 'app' 3 'sessionId = \"5\"' 'why'"},
         {"resumeSessionResp state=0 cb0,0 client-8 ork-1"}},
        {[&] { return director->modSession(&user, &handle, "client-9", "ork-1", &app, 3, &filter, &query); },
         {"modSession state=0 'admin' cb0,0 client-9 ork-1 'app' 3 'sessionId = \"5\"' 'state = \"run\"'"},
         {"modSessionResp state=0 cb0,0 client-9 ork-1"}},
        {[&] { return director->disableApp(&handle, "client-10", "ork-1", &app); },
         {"disableApp state=0 cb0,0 client-10 ork-1 'app'"},
         {"disableAppResp state=0 cb0,0 client-10 ork-1"}},
        {[&] { return director->shutdownApp(&handle, "client-11", "ork-1", &app); },
         {"shutdownApp state=0 cb0,0 client-11 ork-1 'app'"},
         {"shutdownAppResp state=0 cb0,0 client-11 ork-1"}},
        {[&] { return director->setLogLevel(&handle, "client-12", "ork-1", &app, &logger, -1); },
         {"setLogLevel state=0 cb0,0 client-12 ork-1 'app' 'kelo.ork' -1"},
         {"setLogLevelResp state=0 cb0,0 client-12 ork-1"}},
        {[&] { return director->syncLogLevel(&app, &logger, 5); }, {"syncLogLevel state=0 'app' 'kelo.ork' 5"}, {}},
        // A profile of length 0 arrives as a new empty block; a success value as no error.
        {[&] { return director->prestartApplication("ork-1", &profile); },
         {"prestartApplication state=0 ork-1 ''"},
         {"prestartApplicationResp state=0 ork-1 null"}},
        {[&] { return director->restartApplication("ork-1", &profile); },
         {"restartApplication state=0 ork-1 ''"},
         {"restartApplicationResp state=0 ork-1 error" + restartCode}},
        {[&] { return director->cleanupApplications(applications); },
         {"cleanupApplications state=0 ['x','']"},
         {"cleanupApplicationsResp state=0 ['x','']"}},
        {[&] { return director->cleanupApplications(noApplications); }, {"cleanupApplications state=0 []"}, {}},
    };
    for (const auto& c : cases) {
        // The relay runs until nothing is pending, so an answer is collected with its own request
        // and cannot turn up in the next case. A second answer would be an extra line and fail the
        // comparison.
        const auto lines = exchange(c.request);
        EXPECT_EQ(c.atManager, lines.first);
        EXPECT_EQ(c.atDirector, lines.second);
    }
}

// Every method of the session manager's sender reaches its own typed method.
TEST_F(DialogueTest, EachCallOfTheSessionManagerReachesItsMethod) {
    // The sender accepts an empty list, which arrives as null; a null pointer in its place is
    // refused before anything is sent.
    const VorStringVector noAttributes;
    // No counter is set, so the recorder prints ten zeros before the pair n=v.
    AppOutput output;
    output.pairs.push_back({"n", "v"});
    TaskTerminateResultVector results;
    // The vector holds plain pointers and the sender is handed the vector's address, so the result
    // still belongs to the test.
    results.push_back(new TaskTerminateResult{4, -1, "busy"});
    VorMessageBlockVector applications;
    applications.push_back(new ACE_Message_Block(size_t(0)));
    const struct {
        std::function<int()> call;
        std::string atDirector;
    } cases[] = {
        {[&] { return manager->registerORK("ork-1", "u", &attributes); }, "registerORK state=0 ork-1 u [host=a,cpu=2]"},
        // An empty attribute list arrives as none.
        {[&] { return manager->registerORKEx("ork-1", "u", &noAttributes, 3); }, "registerORKEx state=0 ork-1 u null 3"},
        {[&] { return manager->unregisterORK("ork-1"); }, "unregisterORK state=0 ork-1"},
        {[&] { return manager->orkStatus("ork-1", 2); }, "orkStatus state=0 ork-1 2"},
        {[&] { return manager->getAppInfoResp(&handle, "c", "o", &output); },
         "getAppInfoResp state=0 cb0,0 c o 0,0,0,0,0,0,0,0,0,0{n=v}"},
        {[&] { return manager->getAppInfoRespFailed(&handle, "c", "o", &error); },
         "getAppInfoRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->getSessionInfoResp(&handle, "c", "o", 0, ""); }, "getSessionInfoResp state=0 cb0,0 c o 0 "},
        {[&] { return manager->getSessionInfoRespFailed(&handle, "c", "o", &error); },
         "getSessionInfoRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->getTaskInfoResp(&handle, "c", "o", 2, "r"); }, "getTaskInfoResp state=0 cb0,0 c o 2 r"},
        {[&] { return manager->getTaskInfoRespFailed(&handle, "c", "o", &error); },
         "getTaskInfoRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->terminateTaskResp(&handle, "c", "o", &results); },
         "terminateTaskResp state=0 cb0,0 c o [4:-1:busy]"},
        {[&] { return manager->terminateTaskRespFail(&handle, "c", "o", &error); },
         "terminateTaskRespFail state=0 cb0,0 c o error-5"},
        {[&] { return manager->terminateSessionResp(&handle, "c", "o"); }, "terminateSessionResp state=0 cb0,0 c o"},
        {[&] { return manager->terminateSessionRespFailed(&handle, "c", "o", &error); },
         "terminateSessionRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->stopSessionResp(&handle, "c", "o"); }, "stopSessionResp state=0 cb0,0 c o"},
        {[&] { return manager->stopSessionRespFailed(&handle, "c", "o", &error); },
         "stopSessionRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->resumeSessionResp(&handle, "c", "o"); }, "resumeSessionResp state=0 cb0,0 c o"},
        {[&] { return manager->resumeSessionRespFailed(&handle, "c", "o", &error); },
         "resumeSessionRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->modSessionResp(&handle, "c", "o"); }, "modSessionResp state=0 cb0,0 c o"},
        {[&] { return manager->modSessionRespFailed(&handle, "c", "o", &error); },
         "modSessionRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->setLogLevelResp(&handle, "c", "o"); }, "setLogLevelResp state=0 cb0,0 c o"},
        {[&] { return manager->setLogLevelRespFailed(&handle, "c", "o", &error); },
         "setLogLevelRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->disableAppResp(&handle, "c", "o"); }, "disableAppResp state=0 cb0,0 c o"},
        {[&] { return manager->disableAppRespFailed(&handle, "c", "o", &error); },
         "disableAppRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->shutdownAppResp(&handle, "c", "o"); }, "shutdownAppResp state=0 cb0,0 c o"},
        {[&] { return manager->shutdownAppRespFailed(&handle, "c", "o", &error); },
         "shutdownAppRespFailed state=0 cb0,0 c o error-5"},
        {[&] { return manager->prestartApplicationResp("o", &error); }, "prestartApplicationResp state=0 o error-5"},
        {[&] { return manager->restartApplicationResp("o", &success); }, "restartApplicationResp state=0 o null"},
        {[&] { return manager->cleanupApplicationsResp(applications); }, "cleanupApplicationsResp state=0 ['']"},
    };
    for (const auto& c : cases) {
        const auto lines = exchange(c.call);
        // The director records these calls and sends nothing back. A line at the manager would
        // mean a message delivered to the wrong stub or an unexpected request.
        EXPECT_EQ(Lines{}, lines.first);
        EXPECT_EQ(Lines{c.atDirector}, lines.second);
    }
    // Deleted after the last case, because the lambdas refer to the results until the loop has
    // ended.
    for (TaskTerminateResult* result : results) delete result;
}

// A body cut before its last argument is still dispatched, with the
// negative state and the arguments after the cut empty.
TEST_F(DialogueTest, ACutBodyReachesItsMethodWithItsNegativeState) {
    // The body ends with the comment: the length 04000000, then "why" and its closing zero, 8
    // octets in all. Cutting 6 leaves two octets of the length, so the comment cannot be read
    // while the arguments before it are whole.
    const std::string body =
        bodyOf(IOrkRegisterResp::terminateSession_Call(&user, &handle, "c", "o", &app, 3, &filter, &comment));
    managerStub->receive_CB(0, "IOrkRegisterResp::terminateSession",
                            bodyBlock(body.substr(0, body.size() - 6)).release(), channel);
    // Delivers an answer if the manager has sent one. Without this step the director's list would
    // be empty in any case and the last check would prove nothing.
    relay();
    // The state tells a cut comment from an empty one, since both arrive as ''. A server therefore
    // has to look at the state before it relies on the arguments.
    EXPECT_EQ((Lines{"terminateSession state=-8 'admin' cb0,0 c o 'app' 3 'sessionId = \"5\"' ''"}),
              manager->lines.all());
    EXPECT_TRUE(directorServer->lines.all().empty());  // nothing is answered
}

// A null in an asserted argument makes the sender log one error and return -1. The arguments are
// checked in order: terminateTask with both user and task ids null reports user, and with just the
// ids null reports taskIds.
TEST_F(DialogueTest, TheTypedSendersRefuseTheirFirstNullAssertedArgument) {
    // Attached to the root logger, to which other loggers pass their records by default, so the
    // clients' errors are seen whatever their loggers are called.
    coretest::LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    TaskIdList ids;
    AppOutput output;
    const struct {
        std::function<int()> call;
        // The logged text up to the source file. It uses the parameter's name as the client spells
        // it: callBack in one client, orkCallBack in the other.
        const char* asserted;
    } cases[] = {
        {[&] { return director->terminateTask(&user, &handle, "c", "o", &app, 1, nullptr, &filter, &comment); },
         "VOR_ASSERT: <taskIds != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return director->terminateTask(nullptr, &handle, "c", "o", &app, 1, nullptr, &filter, &comment); },
         "VOR_ASSERT: <user != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return director->orkRegisterFailed("o", nullptr); },
         "VOR_ASSERT: <errorInfo != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return director->getSessionInfo(&handle, "c", "o", nullptr, 1); },
         "VOR_ASSERT: <sqlQuery != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return director->modSession(&user, &handle, "c", "o", &app, 1, &filter, nullptr); },
         "VOR_ASSERT: <modStr != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return director->setLogLevel(nullptr, "c", "o", &app, nullptr, 1); },
         "VOR_ASSERT: <callBack != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return director->syncLogLevel(&app, nullptr, 1); },
         "VOR_ASSERT: <loggerName != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return director->prestartApplication("o", nullptr); },
         "VOR_ASSERT: <appProfile != 0> failed File: IOrkRegisterRespClient"},
        {[&] { return manager->getAppInfoRespFailed(&handle, "c", "o", nullptr); },
         "VOR_ASSERT: <errorInfo != 0> failed File: IOrkRegisterClient"},
        {[&] { return manager->getAppInfoRespFailed(nullptr, "c", "o", nullptr); },
         "VOR_ASSERT: <orkCallBack != 0> failed File: IOrkRegisterClient"},
        {[&] { return manager->registerORKEx("o", "u", nullptr, 3); },
         "VOR_ASSERT: <orkAttrs != 0> failed File: IOrkRegisterClient"},
        {[&] { return manager->getAppInfoResp(&handle, "c", "o", nullptr); },
         "VOR_ASSERT: <appOutput != 0> failed File: IOrkRegisterClient"},
        {[&] { return manager->terminateTaskResp(&handle, "c", "o", nullptr); },
         "VOR_ASSERT: <taskTerminateResult != 0> failed File: IOrkRegisterClient"},
        {[&] { return manager->terminateTaskRespFail(&handle, "c", "o", nullptr); },
         "VOR_ASSERT: <ErrorInfo != 0> failed File: IOrkRegisterClient"},
        {[&] { return manager->restartApplicationResp("o", nullptr); },
         "VOR_ASSERT: <errorInfo != 0> failed File: IOrkRegisterClient"},
    };
    for (const auto& c : cases) {
        const size_t before = log.lines().size();
        EXPECT_EQ(-1, c.call()) << c.asserted;
        const auto lines = log.lines();
        // ASSERT, because back() below needs a line to exist. Exactly one new line also shows that
        // the checks stopped at the first null.
        ASSERT_EQ(before + 1, lines.size()) << c.asserted;
        // Drops " Line:" and what follows, so the test does not depend on line numbers. Without
        // that marker find returns npos and the whole message is compared.
        EXPECT_EQ(c.asserted, lines.back().message.substr(0, lines.back().message.find(" Line:")));
    }
    // Shows that the refusals come before sending: none of the calls above reached the channel.
    EXPECT_TRUE(channel->sent.empty());
}

}  // namespace
