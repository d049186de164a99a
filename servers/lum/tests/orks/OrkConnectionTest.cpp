// The director's link to one registered session manager over a registration
// channel that records what is sent: the attributes it keeps, each request
// on the wire, the version check, the case without a sender, failed sends,
// the log-level memory and how the link and its server end.
#include "messaging/tests/CallTestSupport.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrkConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using calltest::RecordingChannel;
using corvCDRMarshal::Owned;
using lum_test::takeLastErrorCode;
typedef const ACE_CString& Text;
typedef Owned<IOrkCallBack> CallBack;
typedef Owned<IVorErrorInfo> Error;

// A registration server whose answers do nothing; counts its deletion.
class QuietRegistrationServer : public IOrkRegisterServer {
public:
    // Static, so it counts over the whole run of the program: servers of earlier tests have added
    // to it, and a test must compare it with a value read beforehand, not with 0 or 1.
    static inline std::atomic<int> deleted{0};
    using IOrkRegisterServer::IOrkRegisterServer;

    void getAppInfoResp(CallBack, Text, Text, Owned<AppOutput>) override {}
    void getAppInfoRespFailed(CallBack, Text, Text, Error) override {}
    void getSessionInfoResp(CallBack, Text, Text, uint32_t, Text) override {}
    void getSessionInfoRespFailed(CallBack, Text, Text, Error) override {}
    void getTaskInfoResp(CallBack, Text, Text, uint32_t, Text) override {}
    void getTaskInfoRespFailed(CallBack, Text, Text, Error) override {}
    void terminateTaskResp(CallBack, Text, Text, Owned<TaskTerminateResultVector>) override {}
    void terminateTaskRespFail(CallBack, Text, Text, Error) override {}
    void terminateSessionResp(CallBack, Text, Text) override {}
    void terminateSessionRespFailed(CallBack, Text, Text, Error) override {}
    void stopSessionResp(CallBack, Text, Text) override {}
    void stopSessionRespFailed(CallBack, Text, Text, Error) override {}
    void resumeSessionResp(CallBack, Text, Text) override {}
    void resumeSessionRespFailed(CallBack, Text, Text, Error) override {}
    void modSessionResp(CallBack, Text, Text) override {}
    void modSessionRespFailed(CallBack, Text, Text, Error) override {}
    void setLogLevelResp(CallBack, Text, Text) override {}
    void setLogLevelRespFailed(CallBack, Text, Text, Error) override {}
    void disableAppResp(CallBack, Text, Text) override {}
    void disableAppRespFailed(CallBack, Text, Text, Error) override {}
    void shutdownAppResp(CallBack, Text, Text) override {}
    void shutdownAppRespFailed(CallBack, Text, Text, Error) override {}

protected:
    // Protected, so outside code cannot delete a server directly; the tests call destroy(). The
    // count moves only when the object itself goes, which lets a test tell the end of the channel
    // from the end of the object.
    ~QuietRegistrationServer() override { ++deleted; }
};

// A copy of one call that can be compared by value. It owns its octets, so it stays readable after
// the send is completed and the message blocks are gone.
struct Sent {
    std::string type;
    std::string body;
    bool operator==(const Sent& other) const { return type == other.type && body == other.body; }
};
// Used by gtest when a comparison fails. The body is marshalled binary data, so only its length is
// printed: two calls that differ in content alone can look the same in the failure text.
std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << sent.type << " (" << sent.body.size() << " octets)";
}

// Builds what the channel should have recorded for a call, by marshalling the arguments through
// the same Call type and prefixing the interface name: ping_Call becomes "IOrkRegisterResp::ping".
// It therefore fits calls of IOrkRegisterResp only. The argument types must match what marshal()
// takes, with a pointer where it expects one.
template <class Call, class... A>
Sent expected(const A&... arguments) {
    Call call;
    call.marshal(arguments...);
    std::string body;
    // A marshalled message may be a chain of blocks. Joining the unread part of each makes the
    // comparison independent of where the chain was split; takeSent() flattens recorded bodies in
    // the same way.
    for (const ACE_Message_Block* block = call.getMessageBlock(); block; block = block->cont())
        body.append(block->rd_ptr(), block->length());
    return Sent{std::string("IOrkRegisterResp::") + Call::methodName, body};
}

class OrkConnectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void SetUp() override {
        // The server's stub and the client's proxy share one channel, so whatever a link sends
        // through this server ends up in channel->sent.
        server = new QuietRegistrationServer(new tranzo::Stub("IOrkRegister", channel));
        server->setClient(new IOrkRegisterRespClient(new IOrkRegisterRespProxy("IOrkRegisterResp", channel)));
        // The order matters: the link reads the process id from the first entry and the start time
        // from the third. The tests for pings expect this "4711" in the error.
        attributes.push_back("4711");
        attributes.push_back("host");
        attributes.push_back("1234567890123");
    }
    void TearDown() override {
        // Sends still open are completed first, because their handlers are called with the
        // channel, which must still exist. The channel goes last, after the server that uses it.
        takeSent();
        // Null when a test has already ended the server itself.
        if (server) server->destroy();
        channel->destroy();
    }

    // A null server means the fixture's own one, so a link without any server cannot be made here;
    // such a test constructs OrkConnection directly. The attributes are taken as they are at the
    // time of the call, so a test that changes them must do so first.
    Ref<OrkConnection> link(int32_t version = 3, IOrkRegisterServer* through = nullptr) {
        return Ref<OrkConnection>(
            new OrkConnection(through ? through : server, "ork-1", "h1:5000", version, attributes));
    }

    // What was sent since the last call; each send is completed, which frees its call.
    std::vector<Sent> takeSent() {
        std::vector<Sent> sent;
        for (const RecordingChannel::Sent& s : channel->sent) {
            std::string body;
            for (const ACE_Message_Block* block = s.body; block; block = block->cont())
                body.append(block->rd_ptr(), block->length());
            sent.push_back(Sent{s.type, body});
            // The body must be copied before this line, since completing the send frees the blocks
            // it was read from.
            s.handler->send_CB(s.act, 0, channel);
        }
        // The entries now point to freed calls, so they must not be completed a second time.
        // Clearing also makes the next takeSent() return only newer calls.
        channel->sent.clear();
        return sent;
    }

    // Every request of the link with the same arguments, by name.
    std::vector<std::pair<std::string, std::function<int32_t(OrkConnection&)>>> requests() {
        // The lambdas refer to the fixture, not to copies: task ids added after this list was
        // built are still seen when a request runs, and the list must not outlive the test. The
        // order is part of the contract, as one test compares the entries by index with its table
        // of wire calls. ping() is not in the list because it takes no arguments and fails with a
        // different code.
        return {
            {"getAppInfo", [&](OrkConnection& c) { return c.getAppInfo(nullptr, "c1", app); }},
            {"disableApp", [&](OrkConnection& c) { return c.disableApp(nullptr, "c1", app); }},
            {"shutdownApp", [&](OrkConnection& c) { return c.shutdownApp(nullptr, "c1", app); }},
            {"propagateLogLevel", [&](OrkConnection& c) { return c.propagateLogLevel(nullptr, "c1", app, "lg", 4); }},
            {"getSessionInfo", [&](OrkConnection& c) { return c.getSessionInfo(nullptr, "c1", app, "q", 9); }},
            {"getTaskInfo", [&](OrkConnection& c) { return c.getTaskInfo(nullptr, "c1", app, "q", 9); }},
            {"terminateTask",
             [&](OrkConnection& c) { return c.terminateTask("u", nullptr, "c1", app, 5, &ids, "f", "why", "1.2"); }},
            {"terminateSession",
             [&](OrkConnection& c) { return c.terminateSession("u", nullptr, "c1", app, 5, "f", "why"); }},
            {"stopSession", [&](OrkConnection& c) { return c.stopSession("u", nullptr, "c1", app, 5, "f", "why"); }},
            {"resumeSession",
             [&](OrkConnection& c) { return c.resumeSession("u", nullptr, "c1", app, 5, "f", "why"); }},
            {"modSession", [&](OrkConnection& c) { return c.modSession("u", nullptr, "c1", app, 5, "f", "m=1"); }},
        };
    }

    // Created with the fixture, before SetUp() hands it to the server and the client; destroyed in
    // TearDown().
    RecordingChannel* channel = new RecordingChannel();
    QuietRegistrationServer* server = nullptr;
    VorStringVector attributes;
    // A text that appears in no other argument, so finding it in a body proves that the
    // application name was sent.
    const ACE_CString app{"secret-app"};
    // Empty unless a test fills it, so terminateTask is also sent with an empty list in other
    // tests.
    TaskIdList ids{};
    // The default record. The requests pass a null callback, and the calls expected on the wire
    // carry this record in its place.
    const IOrkCallBack record{};
};

TEST_F(OrkConnectionTest, ThePidAndStartTimeComeFromTheFirstAndThirdAttribute) {
    const struct {
        std::vector<const char*> attributes;
        int32_t pid;
        int32_t startTime;
    } cases[] = {
        {{}, 0, 0},
        {{"4711"}, 4711, 0},
        {{"4711", "h"}, 4711, 0},
        // The low 32 bits of 1234567890123.
        {{"4711", "h", "1234567890123"}, 4711, 1912276171},
        {{" -12abc", "h", "7"}, -12, 7},
    };
    for (const auto& c : cases) {
        attributes.clear();
        for (const char* a : c.attributes) attributes.push_back(a);
        // Built inside the loop, after the attributes were replaced. Version 2 differs from the
        // default of link(), so the check below shows that the given version is kept.
        Ref<OrkConnection> connection = link(2);
        EXPECT_EQ(c.pid, connection->getOrkPid()) << c.attributes.size();
        EXPECT_EQ(c.startTime, connection->getOrkStartTime()) << c.attributes.size();
        EXPECT_EQ(ACE_CString("h1:5000"), connection->getOrkUrl());
        EXPECT_EQ(2, connection->getOrkVersion());
    }
    // Each half is read on its own, so a non-digit stops only its own piece.
    const struct {
        const char* text;
        // 64 bits, unlike getOrkStartTime(), which keeps the low 32: 1234567890123 is 287 *
        // 4294967296 + 1912276171, so the link reports 1912276171 while startTimeOf() returns the
        // full number.
        int64_t startTime;
    } times[] = {{"1234567890123", 1234567890123LL}, {"4294967296", 4294967296LL}, {"7", 7}, {"", 0},
                 {"12x45678", 125678}};
    // "12x45678" splits into "12x4" and "5678". The first reads as 12, the second as 5678, and 12
    // * 10000 + 5678 gives 125678; a single read of the whole text would stop at the x and give
    // 12.
    for (const auto& t : times) EXPECT_EQ(t.startTime, OrkConnection::startTimeOf(t.text)) << t.text;
}

// Each request is one IOrkRegisterResp call with the callback record, the
// client id and the link's ork id; the session and task views leave the
// application name out.
TEST_F(OrkConnectionTest, EachRequestIsOneCallWithTheLinksOrkId) {
    // Filled before anything is marshalled, so that the expected terminateTask call and the real
    // one both carry a list with entries.
    ids.push_back(3);
    ids.push_back(4);
    const ACE_CString user("u"), filter("f"), comment("why"), query("q"), loggerName("lg"), modStr("m=1");
    typedef IOrkRegisterResp R;
    // Must stay in the order of requests(). Two details differ from the requests:
    // propagateLogLevel goes out as setLogLevel, and the "1.2" given to terminateTask is not among
    // the arguments on the wire.
    const Sent wire[] = {
        expected<R::getAppInfo_Call>(&record, ACE_CString("c1"), ACE_CString("ork-1"), &app),
        expected<R::disableApp_Call>(&record, ACE_CString("c1"), ACE_CString("ork-1"), &app),
        expected<R::shutdownApp_Call>(&record, ACE_CString("c1"), ACE_CString("ork-1"), &app),
        expected<R::setLogLevel_Call>(&record, ACE_CString("c1"), ACE_CString("ork-1"), &app, &loggerName, 4),
        expected<R::getSessionInfo_Call>(&record, ACE_CString("c1"), ACE_CString("ork-1"), &query, 9u),
        expected<R::getTaskInfo_Call>(&record, ACE_CString("c1"), ACE_CString("ork-1"), &query, 9u),
        expected<R::terminateTask_Call>(&user, &record, ACE_CString("c1"), ACE_CString("ork-1"), &app, 5u, &ids,
                                        &filter, &comment),
        expected<R::terminateSession_Call>(&user, &record, ACE_CString("c1"), ACE_CString("ork-1"), &app, 5u, &filter,
                                           &comment),
        expected<R::stopSession_Call>(&user, &record, ACE_CString("c1"), ACE_CString("ork-1"), &app, 5u, &filter,
                                      &comment),
        expected<R::resumeSession_Call>(&user, &record, ACE_CString("c1"), ACE_CString("ork-1"), &app, 5u, &filter,
                                        &comment),
        expected<R::modSession_Call>(&user, &record, ACE_CString("c1"), ACE_CString("ork-1"), &app, 5u, &filter,
                                     &modStr),
    };
    Ref<OrkConnection> connection = link();
    const auto all = requests();
    // Stops the test here on a mismatch, because the loop uses one index for both lists and would
    // otherwise read past the end of the table.
    ASSERT_EQ(std::size(wire), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(0, all[i].second(*connection)) << all[i].first;
        // takeSent() empties the record on each round, so comparing with a list of one also proves
        // that the request sent nothing else.
        EXPECT_EQ(std::vector<Sent>{wire[i]}, takeSent()) << all[i].first;
    }
    // Checks the raw octets as well, without relying on expected(): the name must not appear
    // anywhere in the body.
    for (const char* view : {"getSessionInfo", "getTaskInfo"}) {
        for (const auto& request : all)
            if (request.first == view) request.second(*connection);
        for (const Sent& sent : takeSent()) EXPECT_EQ(std::string::npos, sent.body.find("secret-app")) << view;
    }
    EXPECT_EQ(0, connection->ping());
    EXPECT_EQ(std::vector<Sent>{expected<R::ping_Call>()}, takeSent());
}

TEST_F(OrkConnectionTest, EachRequestIsTracedOnEntryAndExit) {
    testing_util::LogCollector log("lum.orkManager.OrkConnection");
    Ref<OrkConnection> connection = link();
    connection->getAppInfo(nullptr, "c1", app);
    connection->terminateSession("u", nullptr, "c2", app, 5, "f", "why");
    // Set after two accepted requests, so the trace shows both outcomes. The code in the last line
    // is the low 16 bits of the result: 0xC80062A7 ends in 0x62A7, which is 25255.
    channel->sendResult = -1;
    connection->getSessionInfo(nullptr, "c3", app, "q", 1);
    EXPECT_EQ((std::vector<std::string>{
                  "OrkConnection::getAppInfo(): OrkConnection::getAppInfo() Entered: client id: <c1>, app name: "
                  "secret-app",
                  "OrkConnection::getAppInfo(): OrkConnection::getAppInfo() Finished:  hr: <0> sev: <0> code: <0>",
                  "OrkConnection::terminateSession(): OrkConnection::terminateSession() Entered: client id: <c2>, "
                  "session id: 5, filter: f",
                  "OrkConnection::terminateSession(): OrkConnection::terminateSession() Finished:  hr: <0> sev: <0> "
                  "code: <0>",
                  "OrkConnection::getSessionInfo(): OrkConnection::getSessionInfo() Entered: client id: <c3>, sql "
                  "query: q",
                  "OrkConnection::getSessionInfo(): OrkConnection::getSessionInfo() Finished:  hr: <" +
                      std::to_string(lum::ORK_REQUEST_NOT_SENT) + "> sev: <1> code: <25255>"}),
              log.messagesAt("DEBUG"));
    // The whole WARN list is compared, so the two requests that succeeded must not have added a
    // line.
    EXPECT_EQ((std::vector<std::string>{"OrkConnection::getSessionInfo(): cannot get session info for client c3"}),
              log.messagesAt("WARN"));
}

// A manager below interface version 3 cannot terminate tasks: nothing is
// sent and the refusal names the request and the application's version.
TEST_F(OrkConnectionTest, TerminateTaskNeedsVersionThree) {
    testing_util::LogCollector log("lum.orkManager.OrkConnection");
    Ref<OrkConnection> old = link(2);
    EXPECT_EQ(lum::ORK_VERSION_TOO_OLD, old->terminateTask("u", nullptr, "c1", app, 5, &ids, "f", "why", "1.2"));
    // The caller owns the error it takes, hence the unique_ptr here and the plain deletes in other
    // tests.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    // The "1.2" is the last argument of the call, passed on as text; the link's own interface
    // version, 2, does not appear in the error.
    EXPECT_EQ((vor::ArgList{"terminate task", "1.2"}), error->getArguments());
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(log.contains("WARN", "OrkConnection::terminateTask(): terminateTask is not supported by this version"));

    // The lowest version that is accepted, so that 2 and 3 together pin the limit.
    Ref<OrkConnection> current = link(3);
    EXPECT_EQ(0, current->terminateTask("u", nullptr, "c1", app, 5, &ids, "f", "why", "1.2"));
    const std::vector<Sent> sent = takeSent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("IOrkRegisterResp::terminateTask", sent[0].type);
}

// Without a sender every request is dropped with NOT_SENT (so that no
// command waits for its answer) and a DEBUG line, while
// a ping fails with the pid and the URL: with no server, and with a server
// that got no sender.
TEST_F(OrkConnectionTest, WithoutASenderRequestsAreDroppedAndAPingFails) {
    // Has neither a stub nor a client, as setClient() is never called on it. The fixture does not
    // know this server, so the test ends it itself.
    QuietRegistrationServer* senderless = new QuietRegistrationServer(nullptr);
    // The casts give both entries one type; without them the element type of the list could not be
    // deduced from a null pointer and a derived class.
    for (IOrkRegisterServer* through : {static_cast<IOrkRegisterServer*>(nullptr),
                                        static_cast<IOrkRegisterServer*>(senderless)}) {
        testing_util::LogCollector log("lum.orkManager.OrkConnection");
        // Made directly, because link() would replace the null server with the fixture's.
        Ref<OrkConnection> connection(new OrkConnection(through, "ork-1", "h1:5000", 3, attributes));
        for (const auto& request : requests())
            EXPECT_EQ(IOrkConnection::NOT_SENT, request.second(*connection)) << request.first;
        // A level has to be remembered first, or syncLogLevel() would have nothing to send. It
        // returns 0 although nothing goes out; the DEBUG line checked below is the trace of the
        // drop.
        connection->recordLogLevel("lg", 1);
        EXPECT_EQ(0, connection->syncLogLevel(app));
        EXPECT_EQ(lum::ORK_PING_FAILED, connection->ping());
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ASSERT_TRUE(error);
        EXPECT_EQ((vor::ArgList{"4711", "h1:5000"}), error->getArguments());
        EXPECT_TRUE(log.contains("DEBUG", "OrkConnection::getAppInfo(): No connection set up with ork for "
                                          "application secret-app. orkId: ork-1, orkUrl:h1:5000"));
        EXPECT_TRUE(log.contains("DEBUG", "OrkConnection::getTaskInfo(): No connection set up with ork to execute "
                                          "query: q. orkId: ork-1, orkUrl:h1:5000"));
        EXPECT_TRUE(log.contains("DEBUG", "OrkConnection::syncLogLevel(): No connection set up with ork for "
                                          "application secret-app. orkId: ork-1, orkUrl:h1:5000"));
        EXPECT_TRUE(log.contains("WARN", "OrkConnection::ping(): cannot ping ork h1:5000"));
    }
    EXPECT_TRUE(takeSent().empty());
    // Both links ended with their round of the loop, so none still holds this server.
    senderless->destroy();
}

// A refused send fails its request with 0xC80062A7 (a ping with
// 0xC80061CB), the log level's too: a level that did not go out is not
// answered as set. The proxy loses its channel with it, but gets the
// manager's channel, still open, back: the next requests go out.
TEST_F(OrkConnectionTest, AFailedSendFailsItsRequestAndTheNextOnesGoOut) {
    Ref<OrkConnection> connection = link();
    channel->sendResult = -1;
    EXPECT_EQ(lum::ORK_REQUEST_NOT_SENT, connection->getAppInfo(nullptr, "c1", app));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->getArguments().empty());
    // Runs the whole list while the channel still refuses, so a request that follows earlier
    // failures must report the same code as the first.
    for (const auto& request : requests()) {
        EXPECT_EQ(lum::ORK_REQUEST_NOT_SENT, request.second(*connection)) << request.first;
        // Each failed request leaves an error object that belongs to whoever takes it; it is
        // deleted here to avoid a leak.
        delete vor::takeLastError();
    }
    EXPECT_EQ(lum::ORK_PING_FAILED, connection->ping());
    EXPECT_EQ(lum::ORK_PING_FAILED, takeLastErrorCode());
    // A refused send is not recorded by the channel, so there is nothing to complete.
    EXPECT_TRUE(takeSent().empty());

    // The same link is used on purpose, with no reconnect in between.
    channel->sendResult = 0;
    for (const auto& request : requests()) EXPECT_EQ(0, request.second(*connection)) << request.first;
    EXPECT_EQ(0, connection->ping());
    // 11 requests and the ping make 12 calls; none of the refused ones is sent later.
    EXPECT_EQ(requests().size() + 1, takeSent().size());
}

// The levels are remembered per logger, the last one winning, and sent in
// logger-name order.
TEST_F(OrkConnectionTest, RememberedLevelsAreSentInLoggerOrder) {
    Ref<OrkConnection> connection = link();
    EXPECT_EQ(0, connection->recordLogLevel("b", 1));
    EXPECT_EQ(0, connection->recordLogLevel("a", 2));
    EXPECT_EQ(0, connection->recordLogLevel("b", 3));
    // Three records for two loggers give two calls: a with 2, then b with 3. Recording alone sends
    // nothing, or the list below would be longer.
    EXPECT_EQ(0, connection->syncLogLevel(app));
    const ACE_CString a("a"), b("b");
    typedef IOrkRegisterResp R;
    EXPECT_EQ((std::vector<Sent>{expected<R::syncLogLevel_Call>(&app, &a, 2),
                                 expected<R::syncLogLevel_Call>(&app, &b, 3)}),
              takeSent());
}

// The link holds its server: a server whose channel ended first is still
// there for the link, disconnecting it again does nothing, and the server
// goes with the link.
TEST_F(OrkConnectionTest, TheLinkHoldsItsServerWhichEndsOnce) {
    testing_util::LogCollector log("lum.orkManager.IOrkRegisterServer");
    const int before = QuietRegistrationServer::deleted;
    // Made before the server is destroyed, since the link's hold is what keeps the object alive
    // past that point.
    Ref<OrkConnection> connection = link();
    server->destroy();  // the channel's end
    // Keeps TearDown() from destroying the server a second time.
    server = nullptr;
    connection->disconnect();
    // destroy() and disconnect() together leave one DEBUG line, so the ending ran once.
    EXPECT_EQ(1u, log.messagesAt("DEBUG").size());
    EXPECT_EQ(before, QuietRegistrationServer::deleted);
    // The fixture's channel is still open, so a request through the ended server is still sent.
    EXPECT_EQ(0, connection->disableApp(nullptr, "c1", app));
    EXPECT_EQ(1u, takeSent().size());
    // Drops the last hold on the link, and with it the server. The count is checked right after,
    // so the deletion must happen within this assignment.
    connection = Ref<OrkConnection>();
    EXPECT_EQ(before + 1, QuietRegistrationServer::deleted);
}

}  // namespace
