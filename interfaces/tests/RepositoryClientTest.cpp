// The repository client against the fake repository service on loopback:
// its time-outs from the environment, connecting, the blocking calls with
// what they return, and what happens to an answer that comes too late.
#include "base/KeloI18n.h"
#include "testing/fakerepository/FakeRepository.h"
#include "testing/LogCollector.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "testing/ScopedEnv.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

using RepositoryServiceStub::RepositoryService;
using testing_util::FakeRepository;
using testing_util::LogCollector;
using testing_util::ScopedEnv;

// Runs a real RepositoryService client against a FakeRepository that is steered by text commands
// and records the requests it gets. A blocking call returns null on success or an error object
// that the caller owns, and hands its results back through reference parameters; its last argument
// is the time-out in seconds. Most checks therefore read the returned error, the filled parameters
// and the client's log lines together. Some tests call the client's completion methods directly,
// to deliver an answer or a channel loss at an exact moment.
const char* const CLIENT_LOGGER = "RepositoryServiceStub.RepositoryService";
// Error codes are compared as signed 32-bit values, so a constant with its top bit set is
// negative: 0x87014c1d becomes -2029958115.
const int32_t NOT_SENT_OR_ANSWERED = static_cast<int32_t>(0x87014c1du);
// Expected when the channel is lost under a call in flight. It carries two arguments, the first
// being the method's name, where a time-out carries the URL alone.
const int32_t CALL_FAILED = static_cast<int32_t>(0xd0014c1eu);

// Clients are given up through destroy(), so a plain unique_ptr with its delete would not do.
// unique_ptr does not call this for a null pointer.
struct Destroy {
    void operator()(RepositoryService* client) const { client->destroy(); }
};
typedef std::unique_ptr<RepositoryService, Destroy> ClientPtr;
// Wrapping each returned error at once frees it even where a test merely compares it with null.
typedef std::unique_ptr<IVorErrorInfo> ErrorPtr;

// Keeps the order in which the lines were logged and drops the client's other DEBUG lines, so a
// test can compare the whole list.
std::vector<std::string> timeoutLines(const LogCollector& log) {
    std::vector<std::string> found;
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.find("timeout to:") != std::string::npos) found.push_back(line);
    return found;
}

TEST(RepositoryClientTimeoutTest, TimeOutsComeFromTheEnvironment) {
    struct Case {
        const char* connection;
        const char* request;
        int32_t connectionTimeout;
        int32_t requestTimeout;
        std::vector<std::string> lines;
    };
    // The scope ends in a blank and each expected text begins with one, so the logged line has two
    // blanks after the colon.
    const char* const scope = "RepositoryService::initTimeouts(): ";
    // Unset, "0" and "x" leave 300 and log nothing. "-1" becomes the largest 32-bit value. A
    // connection time-out of "15" is raised to 16 while "20" stays as it is, and the request
    // time-out accepts 7, so it does not share that lower bound.
    const Case cases[] = {
        {nullptr, nullptr, 300, 300, {}},
        {"15", nullptr, 16, 300, {std::string(scope) + " Set connection timeout to: 16"}},
        {"-1", nullptr, 2147483647, 300, {std::string(scope) + " Set connection timeout to: 2147483647"}},
        {nullptr, "0", 300, 300, {}},
        {nullptr, "x", 300, 300, {}},
        {"20", "7", 20, 7,
         {std::string(scope) + " Set connection timeout to: 20", std::string(scope) + " Set request timeout to: 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.connection ? c.connection : "unset") + "/" + (c.request ? c.request : "unset"));
        // The variables and the collector must be in place before the client is built, because its
        // constructor reads the environment and logs what it set. Leaving the scope undoes them in
        // reverse order, after the client is gone.
        ScopedEnv connection("BAX_CONNECTION_TIMEOUT", c.connection);
        ScopedEnv request("BAX_REQUEST_TIMEOUT", c.request);
        LogCollector log(CLIENT_LOGGER);
        ClientPtr client(new RepositoryService());
        EXPECT_EQ(c.connectionTimeout, client->getConnectionTimeout());
        EXPECT_EQ(c.requestTimeout, client->getRequestTimeout());
        EXPECT_EQ(c.lines, timeoutLines(log));
    }
}

TEST(RepositoryClientConnectTest, AnEmptyUrlIsRefusedWithoutAnAttempt) {
    LogCollector log(CLIENT_LOGGER);
    ClientPtr client(new RepositoryService());
    EXPECT_EQ(-1, client->connect("", true, 0));
    // The client logs "Connect server" when it tries to connect, so the absence of such a line
    // shows that the empty URL was turned down beforehand.
    for (const std::string& line : log.messagesAt("DEBUG")) EXPECT_EQ(std::string::npos, line.find("Connect server"));
    EXPECT_FALSE(client->isConnected());
    // A call on a client that is not connected fails at its send.
    RepositoryAppList* none = nullptr;
    corvCDRMarshal::Owned<RepositoryAppList> list(none);
    ErrorPtr error(client->getModuleList(list, 1));
    ASSERT_NE(nullptr, error);
    // The code is the one a missing answer gives too, so a caller cannot tell from it whether the
    // request ever left.
    EXPECT_EQ(NOT_SENT_OR_ANSWERED, error->getCode());
}

TEST(RepositoryClientConnectTest, AListenerThatNeverAnswersTheHandshakeTimesOutTheSingleAttempt) {
    // Nobody calls accept on this socket. The kernel still completes the TCP connection from the
    // backlog, so the client gets as far as its handshake and then waits for a reply that does not
    // come.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listener, 4));
    socklen_t length = sizeof address;
    // The socket was bound to port 0, for which the kernel chose a free port, and the URL needs
    // the number it chose.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    LogCollector log(CLIENT_LOGGER);
    ClientPtr client(new RepositoryService());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, client->connect(url.c_str(), true, 2));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 1.9 leaves a little room below the 2 seconds asked for. The upper limit is far under the
    // default of 300, so passing also shows that the argument was used and not the default.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 60.0);
    EXPECT_TRUE(log.contains("DEBUG", "Connect server timeout error: " + url));
    EXPECT_TRUE(client->isQuickConnect());
    close(listener);
}

class RepositoryClientTest : public ::testing::Test {
protected:
    // The connection is made here and not in a constructor because ASSERT can stop a test from
    // here: if it fails, the test body does not run.
    void SetUp() override {
        url = fake.address();
        ASSERT_NE("", url);
        ASSERT_EQ(0, client->connect(url.c_str(), true, 0));
    }

    // Members are destroyed in reverse order, so the client goes first and the service it is
    // connected to outlives it.
    FakeRepository fake;
    std::string url;
    ClientPtr client{new RepositoryService()};
};

TEST_F(RepositoryClientTest, EachCallSendsItsRequestAndReturnsItsAnswer) {
    // In each entry the third field is the removed flag and the fourth, if present, an
    // application: entry 0 has "app" and entry 1 is removed.
    ASSERT_TRUE(fake.command("list p1:1:0:app p1:2:1"));
    ACE_CString token, user;
    // token and user are filled by the call. The token returned is the one sent, and the user name
    // comes from the service.
    EXPECT_EQ(nullptr, ErrorPtr(client->logon("secret", "/c", token, user, 0)));
    EXPECT_STREQ("secret", token.c_str());
    EXPECT_STREQ("fakeuser", user.c_str());

    corvCDRMarshal::Owned<RepositoryAppList> list;
    EXPECT_EQ(nullptr, ErrorPtr(client->getModuleList(list, 0)));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->getCount());
    EXPECT_STREQ("app", list->getApplication(0, 0).c_str());
    EXPECT_TRUE(list->isRemoved(1));

    EXPECT_EQ(nullptr, ErrorPtr(client->linkModuleApplication("app", "p1", 0, 0)));
    corvCDRMarshal::Owned<VorVersion> kelo, ank;
    int32_t flag = 0;
    EXPECT_EQ(nullptr, ErrorPtr(client->getBAXVersion(VorVersion(4, 0, 0, ""), VorVersion(1, 0, 0, ""), 9, kelo,
                                                      ank, flag, 0)));
    ASSERT_NE(nullptr, kelo);
    EXPECT_EQ(4, kelo->getMajor());
    EXPECT_EQ(1, flag);
    // shutdownBAX gives back a plain status and no answer from the service, so its request may
    // still be on the way when it returns. The wait for five requests has to come before the
    // recorded list is compared.
    EXPECT_EQ(0, client->shutdownBAX());
    ASSERT_TRUE(fake.waitRequests(5));
    EXPECT_EQ((std::vector<std::string>{"logon secret /c", "getModuleList", "linkModuleApplication app p1 0",
                                        "getBAXVersion 4 1 9", "shutdownBAX dummy"}),
              fake.requests());
}

TEST_F(RepositoryClientTest, ARepositoryFailureIsReturnedAsReceivedWithItsValues) {
    // The command applies to one logon, the next. That is why the same call can succeed at the end
    // of the test.
    ASSERT_TRUE(fake.command("next logon fail -123"));
    ACE_CString token, user;
    ErrorPtr error(client->logon("t", "/c", token, user, 0));
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(-123, error->getCode());
    EXPECT_STREQ("fake.cpp:1", error->getLocation().c_str());
    // Token and user are filled although the logon failed: an error does not discard the values
    // that came with it.
    EXPECT_STREQ("t", token.c_str());
    EXPECT_STREQ("fakeuser", user.c_str());
    // The client stays usable after a failure the repository reported.
    EXPECT_EQ(nullptr, ErrorPtr(client->logon("t", "/c", token, user, 0)));
}

// The first answer comes after its call gave up: the call fails with the
// URL, and the next call fails at once instead of taking the late answer.
TEST_F(RepositoryClientTest, AnAnswerTooLateIsNeverTakenForTheNextCall) {
    ASSERT_TRUE(fake.command("list late:1:0"));
    // The answer is held back 2500 ms and the call waits 1 second, so the call gives up about 1.5
    // seconds before the answer is sent.
    ASSERT_TRUE(fake.command("next getModuleList delay 2500"));
    corvCDRMarshal::Owned<RepositoryAppList> list;
    ErrorPtr late(client->getModuleList(list, 1));
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(NOT_SENT_OR_ANSWERED, late->getCode());
    ASSERT_EQ(1u, late->getArguments().size());
    EXPECT_EQ(url, late->getArguments()[0].c_str());
    EXPECT_EQ(nullptr, list);

    const auto start = std::chrono::steady_clock::now();
    // With 30 seconds allowed, a failure within 10 cannot be this call's own time-out. The client
    // refuses it because the earlier call was left without its answer.
    ErrorPtr next(client->getModuleList(list, 30));
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(NOT_SENT_OR_ANSWERED, next->getCode());
    EXPECT_EQ(nullptr, list);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    EXPECT_FALSE(client->isConnected());
}

TEST_F(RepositoryClientTest, AChannelLostDuringACallReportsTheMessagingFailure) {
    LogCollector log(CLIENT_LOGGER);
    ASSERT_TRUE(fake.command("next linkModuleApplication close"));
    // The service closes the connection instead of answering. The 30 seconds keep a time-out,
    // which has another code, from coming first.
    ErrorPtr error(client->linkModuleApplication("a", "p", 1, 30));
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(CALL_FAILED, error->getCode());
    ASSERT_EQ(2u, error->getArguments().size());
    // The lost channel names no call: the one in flight is named.
    EXPECT_STREQ("linkModuleApplication", error->getArguments()[0].c_str());
    EXPECT_NE("0", std::string(error->getArguments()[1].c_str()));
    EXPECT_TRUE(log.contains("ERROR", "Code[S85022]"));
}

// The channel lost as the service ends: after the stop word that is the
// stop asked for (DEBUG), whether the service closed the connection or its
// end reset it; before it, a failure (ERROR). Either way the line names the
// method last sent.
TEST_F(RepositoryClientTest, AChannelLostAfterTheStopIsNoError) {
    // The line's text is the catalogue's.
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    struct Case {
        bool stopSent;
        int32_t error;
        const char* level;
        const char* method;
    };
    const Case cases[] = {
        {true, -10057, "DEBUG", "shutdownBAX"},
        {true, -10054, "DEBUG", "shutdownBAX"},
        {false, -10054, "ERROR", "logon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stopSent) + " " + std::to_string(c.error));
        // Each case gets its own service and client, because a client that has sent the stop word
        // would treat later losses differently. The fixture's pair stays out of it.
        FakeRepository service;
        ClientPtr stopping(new RepositoryService());
        ASSERT_EQ(0, stopping->connect(service.address().c_str(), true, 0));
        ACE_CString token, user;
        ASSERT_EQ(nullptr, ErrorPtr(stopping->logon("t", "/c", token, user, 0)));
        if (c.stopSent) {
            ASSERT_EQ(0, stopping->shutdownBAX());
            // Two requests are the logon and the stop word. Waiting for both makes sure that the
            // stop has reached the service before the loss is delivered.
            ASSERT_TRUE(service.waitRequests(2));
        }
        // Collecting starts here so that lines from connecting and from the calls before do not
        // count.
        LogCollector log(CLIENT_LOGGER);
        // The messaging layer's delivery of the channel's loss.
        stopping->complete(c.error, nullptr);
        const std::string line = std::string("during ") + c.method + " (error " + std::to_string(c.error) + ")";
        EXPECT_TRUE(log.contains(c.level, line)) << line;
        // The other level must stay without the message, so a loss logged at both levels would
        // fail.
        EXPECT_FALSE(log.contains(std::string(c.level) == "ERROR" ? "DEBUG" : "ERROR", "Code[S85022]"));
    }
}

// A service that answers and then ends: the channel's loss reaches the
// client right behind the answer, often before the waiting call has taken
// it. The answered call keeps its answer.
TEST_F(RepositoryClientTest, AChannelLostRightAfterTheAnswerLeavesTheCallAnswered) {
    const int32_t channelLost = -10057;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        // "silent" makes the service take the request without answering, so the one answer in this
        // round is the one delivered by hand below.
        ASSERT_TRUE(fake.command("next getModuleList silent"));
        // The call blocks until it is answered, so it runs on a thread of its own while this one
        // plays the messaging layer. If an ASSERT below leaves the loop, the future's destructor
        // still waits for that thread.
        auto call = std::async(std::launch::async, [&] {
            corvCDRMarshal::Owned<RepositoryAppList> list;
            ErrorPtr error(client->getModuleList(list, 30));
            return std::make_pair(error ? error->getCode() : 0, list != nullptr);
        });
        // Requests add up over the rounds, so round 3 waits for the third. An answer delivered
        // before the request was sent would have no call waiting for it.
        ASSERT_TRUE(fake.waitRequests(static_cast<size_t>(round)));
        // The messaging layer's two deliveries, back to back on one thread.
        IRepositoryResp::CallCompletionImp& receiver = *client;
        // A null error stands for success, and the empty list is enough, since the caller reports
        // no more than whether it got one.
        receiver.getModuleListResp(nullptr, corvCDRMarshal::Owned<RepositoryAppList>(new RepositoryAppList()));
        client->complete(channelLost, nullptr);
        // get() also ends the round: the next one starts after this call has returned. The loss
        // was only announced and the real connection is still up, so the same client serves all 20
        // rounds.
        EXPECT_EQ(std::make_pair(0, true), call.get());
    }
}

}  // namespace
