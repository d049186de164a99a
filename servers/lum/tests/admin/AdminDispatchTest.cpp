// The administration dispatch over real connections: the worker pool and the
// listener on a loopback port, raw HTTP from the test, and test service
// functions linked in place of the director's.
#include "interfaces/adminsoap/AdminNamespace.h"
#include "interfaces/adminsoap/AdminSoap.h"
#include "testing/Eventually.h"
#include "servers/lum/admin/IAdminCommand.h"
#include "servers/lum/admin/LumAdminConnectionGate.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/admin/LumAdminListener.h"
#include "servers/lum/admin/LumAdminSocketIo.h"
#include "servers/lum/admin/LumAdminTaskData.h"
#include "servers/lum/admin/LumAdminTaskHandler.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <string>

namespace {

// What the test service functions saw and what they wait for.
struct Services {
    std::atomic<int> authenticate{0};
    std::atomic<int> queryApp{0};
    std::atomic<int> viewAppEntered{0};
    std::mutex lock;
    std::condition_variable changed;
    bool viewAppOpen = true;
    // The connection a deferred enable request handed over (-1: none).
    int enableSocket = -1;
    std::string enableAppName;

    void reset() {
        authenticate = 0;
        queryApp = 0;
        viewAppEntered = 0;
        std::lock_guard<std::mutex> guard(lock);
        viewAppOpen = true;
        enableSocket = -1;
        enableAppName.clear();
    }
};
Services services;

// Answers a deferred enable request later, on a context of its own, the
// way the director's commands do: through the connection loop, which
// closes the connection through the gate.
class EnableAnswer : public IAdminCommand {
public:
    EnableAnswer(int socket, LumAdminConnectionLoop* loop) : socket_(socket), loop_(loop) {}
    int32_t execute(const ACE_CString&) override { return 0; }
    int32_t resp(const ACE_CString&) override {
        struct soap* answer = soap_new();
        answer->socket = socket_;
        LumAdminSocketIo io(answer, nullptr, loop_);
        kelo__lumEnableAppResponse response;
        const int result = soap_send_kelo__lumEnableAppResponse(answer, &response);
        soap_destroy(answer);
        soap_end(answer);
        soap_free(answer);
        io.finish(false);
        return result;
    }
    int32_t sendError(struct soap*, IVorErrorInfo*, bool) override { return 0; }
    bool hasError() override { return false; }
    int32_t authenticate(ACE_CString&) override { return 0; }
    int32_t checkPermission() override { return 0; }
    bool removePending(const ACE_CString&) override { return false; }
    bool hasPending() override { return false; }
    int32_t callOrk(const ACE_CString&) override { return 0; }
    int32_t onOkResp(const ACE_CString&, const ACE_CString&, int32_t, const void*) override { return 0; }
    int32_t onFailResp(const ACE_CString&, const ACE_CString&, const IVorErrorInfo*) override { return 0; }
    int32_t audit() override { return 0; }
    int32_t readRequest(struct soap*) override { return 0; }

private:
    int socket_;
    LumAdminConnectionLoop* loop_;
};

}  // namespace

// --- The test service functions --------------------------------------------

int kelo__lumAuthenticate(struct soap*, struct kelo__lumAuthenticateResponse*) {
    ++services.authenticate;
    return SOAP_OK;
}

// Answers "result", or 16 MiB for the query "large".
int kelo__lumQueryApp(struct soap* soap, struct xsd__base64Binary*, char* xmlQuery,
                      struct kelo__lumQueryAppResponse* response) {
    ++services.queryApp;
    static unsigned char bytes[] = "result";
    static std::vector<unsigned char> large(16 << 20, 'l');
    struct xsd__base64Binary result;
    const bool isLarge = xmlQuery && std::string(xmlQuery) == "large";
    result.__ptr = isLarge ? large.data() : bytes;
    result.__size = isLarge ? static_cast<int>(large.size()) : 6;
    response->queryResult = &result;
    return soap_send_kelo__lumQueryAppResponse(soap, response);
}

// Holds its worker until the test opens the gate, then fails.
int kelo__lumViewApp(struct soap* soap, char*, char*, char*, bool, struct kelo__lumViewAppResponse*) {
    ++services.viewAppEntered;
    std::unique_lock<std::mutex> guard(services.lock);
    services.changed.wait(guard, [] { return services.viewAppOpen; });
    return soap_sender_fault(soap, "view refused", nullptr);
}

// Deferred: the connection is handed over to an answer the test queues.
int kelo__lumEnableApp(struct soap* soap, char* appName, struct kelo__lumEnableAppResponse*) {
    std::lock_guard<std::mutex> guard(services.lock);
    services.enableSocket = soap->socket;
    services.enableAppName = appName ? appName : "";
    services.changed.notify_all();
    return SOAP_OK;
}

namespace {

const std::string BASE = adminsoap::NAMESPACE_BASE;
const char* SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/";
const char* SOAP12 = "http://www.w3.org/2003/05/soap-envelope";

std::string envelope(const std::string& body, const std::string& kelo = BASE + "/v3",
                     const std::string& soapEnv = SOAP11) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + soapEnv +
           "\" xmlns:kelo=\"" + kelo +
           "\"><SOAP-ENV:Header><wsse:Security xmlns:wsse=\"" + BASE +
           "/v3/wsse.xsd\"><userNameToken></userNameToken><credential>c</credential></wsse:Security>"
           "</SOAP-ENV:Header><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string post(const std::string& xml, const std::string& extraHeaders = "") {
    return "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/xml; charset=utf-8\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

void sendAll(int fd, const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

// Reads into `buffer` until it holds `count` bytes or the peer ends; false
// on time-out.
bool readUntil(int fd, std::string& buffer, size_t count, int timeoutMs) {
    char chunk[4096];
    while (buffer.size() < count) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1) return false;
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return true;
        buffer.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

// One HTTP response: its status line, headers and body ("" when none came in time).
struct Response {
    std::string head, body;
    bool received() const { return !head.empty(); }
};

class Connection {
public:
    explicit Connection(int port) : fd_(connectTo(port)) {}
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }
    void send(const std::string& bytes) { sendAll(fd_, bytes); }
    Response read(int timeoutMs = 10000) {
        Response response;
        size_t end;
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
            const size_t before = pending_.size();
            if (!readUntil(fd_, pending_, before + 1, timeoutMs) || pending_.size() == before) return response;
        }
        response.head = pending_.substr(0, end + 4);
        pending_.erase(0, end + 4);
        const size_t lengthAt = response.head.find("Content-Length: ");
        if (lengthAt != std::string::npos) {
            const size_t length = std::stoul(response.head.substr(lengthAt + 16));
            readUntil(fd_, pending_, length, timeoutMs);
            response.body = pending_.substr(0, length);
            pending_.erase(0, std::min(length, pending_.size()));
        } else {
            readUntil(fd_, pending_, SIZE_MAX, timeoutMs);
            response.body = pending_;
            pending_.clear();
        }
        return response;
    }
    // True when the peer closed the connection (nothing more to read).
    bool closedByPeer(int timeoutMs = 10000) {
        if (!pending_.empty()) return false;
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1) return false;
        char byte;
        return recv(fd_, &byte, 1, 0) == 0;
    }
    // True when nothing arrived and the connection is still open.
    bool quiet(int waitMs) {
        pollfd ready{fd_, POLLIN, 0};
        return pending_.empty() && poll(&ready, 1, waitMs) == 0;
    }

private:
    int fd_;
    std::string pending_;
};

class AdminDispatchTest : public ::testing::Test {
protected:
    void SetUp() override { services.reset(); }
    void TearDown() override {
        LumAdminConnectionGate::instance()->setLimits(0, 0);
        if (started_) {
            listener.stop();
            openViewApp();
            workers.msg_queue()->deactivate();
            workers.wait();
        }
    }
    void start(int threads = 2, int ioTimeout = 0) {
        listener.connectionLoop().setSettings(loopSettings);
        workers.setThreadCount(threads);
        workers.setIoTimeout(ioTimeout);
        port = listener.init(0, &workers);
        workers.open();
        listener.acceptConnections();
        started_ = true;
    }
    void openViewApp() {
        std::lock_guard<std::mutex> guard(services.lock);
        services.viewAppOpen = true;
        services.changed.notify_all();
    }

    LumAdminTaskHandler workers;
    LumAdminListener listener{0, 128, &workers};
    LumAdminConnectionLoop::Settings loopSettings;
    int port = 0;

private:
    bool started_ = false;
};

TEST_F(AdminDispatchTest, FaultsOfTheSoapLayerCloseTheConnection) {
    struct Case {
        const char* name;
        std::string request;
        // The HTTP status as the runtime sets it for the fault.
        std::string status;
        std::vector<std::string> inBody;
    };
    start();
    for (const Case& c : {
             Case{"UnknownOperation", post(envelope("<kelo:lumFoo/>")), " 500 ",
                  {"<faultcode>SOAP-ENV:Client</faultcode>", "<faultstring>", "lumFoo"}},
             Case{"UnknownOperationSoap12", post(envelope("<kelo:lumFoo/>", BASE + "/v3", SOAP12)), " 400 ",
                  {SOAP12, "<SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>", "<SOAP-ENV:Reason>"}},
             Case{"NotWellFormed", post("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + std::string(SOAP11) +
                                        "\"><SOAP-ENV:Body><kelo:lumAuthenticate></SOAP-ENV:Envelope>"),
                  " 500 ", {"<faultcode>SOAP-ENV:Client</faultcode>"}},
             Case{"ForeignNamespace", post(envelope("<kelo:lumAuthenticate/>", "http://elsewhere.invalid/v3")), " 500 ",
                  {"<faultcode>SOAP-ENV:Client</faultcode>"}},
         }) {
        SCOPED_TRACE(c.name);
        Connection client(port);
        client.send(c.request);
        const Response response = client.read();
        ASSERT_TRUE(response.received());
        EXPECT_NE(std::string::npos, response.head.find(c.status)) << response.head;
        for (const std::string& fragment : c.inBody)
            EXPECT_NE(std::string::npos, response.body.find(fragment)) << fragment << " in " << response.body;
        EXPECT_EQ(std::string::npos, response.body.find("Fault><faultcode>SOAP-ENV:Server")) << response.body;
        EXPECT_TRUE(client.closedByPeer());
    }
    EXPECT_EQ(0, services.authenticate.load());
}

TEST_F(AdminDispatchTest, EveryVersionOfTheAdminNamespaceReachesTheSameOperationAndIsAnsweredInIt) {
    start();
    for (const std::string& kelo : {BASE + "/v3", BASE + "/v2", BASE}) {
        SCOPED_TRACE(kelo);
        Connection client(port);
        client.send(post(envelope("<kelo:lumQueryApp><xmlQuery>/a</xmlQuery></kelo:lumQueryApp>", kelo),
                         "Connection: close\r\n"));
        const Response response = client.read();
        ASSERT_TRUE(response.received());
        EXPECT_NE(std::string::npos, response.head.find(" 200 ")) << response.head;
        EXPECT_NE(std::string::npos, response.body.find("xmlns:kelo=\"" + kelo + "\"")) << response.body;
        EXPECT_NE(std::string::npos, response.body.find("<kelo:lumQueryAppResponse><queryResult>cmVzdWx0</queryResult>"))
            << response.body;
        EXPECT_TRUE(client.closedByPeer());
    }
    EXPECT_EQ(3, services.queryApp.load());
}

TEST_F(AdminDispatchTest, KeptAliveConnectionCarriesAHundredImmediateRequests) {
    start();
    Connection client(port);
    const std::string request = post(envelope("<kelo:lumAuthenticate/>"));
    for (int i = 1; i <= 100; ++i) {
        client.send(request);
        const Response response = client.read();
        ASSERT_TRUE(response.received()) << "request " << i;
        ASSERT_NE(std::string::npos, response.body.find("<kelo:lumAuthenticateResponse")) << response.body;
        if (i < 100) {
            ASSERT_TRUE(client.quiet(0)) << "request " << i;
        }
    }
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_EQ(100, services.authenticate.load());
}

TEST_F(AdminDispatchTest, ConnectionCloseEndsTheConnectionAfterItsAnswer) {
    start();
    Connection client(port);
    client.send(post(envelope("<kelo:lumAuthenticate/>"), "Connection: close\r\n"));
    const Response response = client.read();
    ASSERT_TRUE(response.received());
    EXPECT_NE(std::string::npos, response.body.find("<kelo:lumAuthenticateResponse")) << response.body;
    EXPECT_TRUE(client.closedByPeer());
}

TEST_F(AdminDispatchTest, DeferredOperationHandsItsConnectionToTheCommandThatAnswersLater) {
    start();
    Connection client(port);
    // A second request right behind the first: the serve loop must not read it.
    client.send(post(envelope("<kelo:lumEnableApp><appName>a1</appName></kelo:lumEnableApp>")) +
                post(envelope("<kelo:lumAuthenticate/>")));
    int socket = -1;
    {
        std::unique_lock<std::mutex> guard(services.lock);
        ASSERT_TRUE(services.changed.wait_for(guard, std::chrono::seconds(10), [] { return services.enableSocket >= 0; }));
        socket = services.enableSocket;
        EXPECT_EQ("a1", services.enableAppName);
    }
    EXPECT_TRUE(client.quiet(200));
    EXPECT_EQ(0, services.authenticate.load());

    LumAdminTaskData* item = new LumAdminTaskData(Ref<IAdminCommand>(new EnableAnswer(socket, &listener.connectionLoop())));
    ASSERT_NE(-1, workers.putq(item->toBlock()));
    const Response response = client.read();
    ASSERT_TRUE(response.received());
    EXPECT_NE(std::string::npos, response.body.find("<kelo:lumEnableAppResponse")) << response.body;
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_EQ(0, services.authenticate.load());
    EXPECT_TRUE(testing_util::eventually([] { return LumAdminConnectionGate::instance()->openConnections() == 0; }))
        << "the handed-over connection is still counted";
}

TEST_F(AdminDispatchTest, OneWorkerReadsTheNextConnectionOnlyAfterTheServiceFunctionReturned) {
    start(1);
    {
        std::lock_guard<std::mutex> guard(services.lock);
        services.viewAppOpen = false;
    }
    Connection first(port);
    first.send(post(envelope("<kelo:lumViewApp><appName>a</appName></kelo:lumViewApp>")));
    ASSERT_TRUE(testing_util::eventually([] { return services.viewAppEntered.load() == 1; }));
    Connection second(port);
    second.send(post(envelope("<kelo:lumAuthenticate/>"), "Connection: close\r\n"));
    EXPECT_TRUE(second.quiet(300));
    EXPECT_EQ(0, services.authenticate.load());

    openViewApp();
    const Response refused = first.read();
    EXPECT_NE(std::string::npos, refused.body.find("view refused")) << refused.body;
    const Response answered = second.read();
    EXPECT_NE(std::string::npos, answered.body.find("<kelo:lumAuthenticateResponse")) << answered.body;
}

TEST_F(AdminDispatchTest, ConnectionClosedRightAfterConnectingIsDroppedWithoutHarm) {
    start(1);
    for (int i = 0; i < 3; ++i) close(connectTo(port));
    Connection client(port);
    client.send(post(envelope("<kelo:lumAuthenticate/>"), "Connection: close\r\n"));
    const Response response = client.read();
    EXPECT_NE(std::string::npos, response.body.find("<kelo:lumAuthenticateResponse")) << response.body;
    EXPECT_EQ(1, services.authenticate.load());
}

// A peer that connects and sends nothing holds its worker only until the
// read time-out; then the next client is served.
TEST_F(AdminDispatchTest, SilentPeerIsClosedAfterTheReadTimeOut) {
    start(1, 2);
    Connection silent(port);
    ASSERT_GE(silent.fd(), 0);
    Connection client(port);
    client.send(post(envelope("<kelo:lumAuthenticate/>"), "Connection: close\r\n"));
    const Response response = client.read(30000);
    EXPECT_NE(std::string::npos, response.body.find("<kelo:lumAuthenticateResponse")) << response.body;
    EXPECT_TRUE(silent.closedByPeer(30000));
}

using Clock = std::chrono::steady_clock;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The good request of the attack tests: answered, and how fast (no answer:
// longer than any bound).
int64_t msToAnswerAGoodRequest(int port) {
    const Clock::time_point start = Clock::now();
    Connection client(port);
    client.send(post(envelope("<kelo:lumAuthenticate/>"), "Connection: close\r\n"));
    const Response response = client.read(5000);
    if (response.body.find("<kelo:lumAuthenticateResponse") == std::string::npos)
        return std::numeric_limits<int64_t>::max();
    return msSince(start);
}

// A length the port cannot take, or a request that is not one, is answered
// with its status and closed before any worker sees it.
TEST_F(AdminDispatchTest, RequestsThatCannotBeServedAreRefusedWithTheirStatusAndClosed) {
    loopSettings.limits = {1024, 4096};
    start(1);
    const std::string xml = envelope("<kelo:lumAuthenticate/>");
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"a 20-digit length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n" + xml,
         "HTTP/1.1 413 "},
        {"a length above the limit", "POST / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n" + xml, "HTTP/1.1 413 "},
        {"a length that is not a number", "POST / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n" + xml,
         "HTTP/1.1 400 "},
        {"a negative length", "POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n" + xml, "HTTP/1.1 400 "},
        {"an empty length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n" + xml, "HTTP/1.1 400 "},
        {"two lengths that differ",
         "POST / HTTP/1.1\r\nContent-Length: 10\r\ncontent-length: 11\r\n\r\n" + xml, "HTTP/1.1 400 "},
        {"a chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "HTTP/1.1 411 "},
        {"a header above its limit", "POST / HTTP/1.1\r\nX-Filler: " + std::string(2000, 'x') + "\r\n\r\n",
         "HTTP/1.1 431 "},
        {"a header without end above its limit", "POST / HTTP/1.1\r\nX-Filler: " + std::string(2000, 'x'),
         "HTTP/1.1 431 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection client(port);
        client.send(c.request);
        const Response response = client.read(3000);
        EXPECT_EQ(0u, response.head.find(c.status)) << response.head;
        EXPECT_NE(std::string::npos, response.head.find("Connection: close")) << response.head;
        EXPECT_TRUE(client.closedByPeer(3000));
    }
    EXPECT_EQ(0, services.authenticate.load());
    // Two equal lengths are one length; a body that fits is served.
    Connection client(port);
    client.send("POST / HTTP/1.1\r\nContent-Length: " + std::to_string(xml.size()) +
                "\r\nContent-Length: " + std::to_string(xml.size()) + "\r\nConnection: close\r\n\r\n" + xml);
    EXPECT_NE(std::string::npos, client.read().body.find("<kelo:lumAuthenticateResponse"));
}

// A request must be whole within the deadline from its first byte: a byte
// now and then does not renew it. Meanwhile the one worker serves others.
TEST_F(AdminDispatchTest, ASlowSenderIsAnswered408AtTheDeadlineWhileOthersAreServed) {
    loopSettings.requestDeadline = std::chrono::milliseconds(1500);
    start(1);
    const std::string request = post(envelope("<kelo:lumAuthenticate/>"));
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 3; ++i) slow.emplace_back(new Connection(port));
    const Clock::time_point start = Clock::now();
    for (size_t sent = 0; sent < 6; ++sent) {
        for (auto& connection : slow) connection->send(request.substr(sent, 1));
        EXPECT_LE(msToAnswerAGoodRequest(port), 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (auto& connection : slow) {
        const Response response = connection->read(3000);
        EXPECT_EQ(0u, response.head.find("HTTP/1.1 408 ")) << response.head;
        EXPECT_TRUE(connection->closedByPeer(1000));
    }
    EXPECT_GE(msSince(start), 1400);
    EXPECT_LT(msSince(start), 4000);
}

// A client that sends requests but never reads what they answer holds no
// worker: the answer waits in the connection loop, which closes the
// connection when the answer is not taken within the deadline.
TEST_F(AdminDispatchTest, AClientThatNeverReadsALargeAnswerHoldsNoWorker) {
    // A worker held by a deaf client would keep the good requests until the
    // deadline ends each deaf one: three deadlines, 18 s. Free, it makes the
    // three large answers first, which takes it a while of its own (seconds
    // under a sanitizer on a busy machine): the bound is three times what one
    // large answer costs here, read whole by a client that reads.
    loopSettings.requestDeadline = std::chrono::milliseconds(6000);
    start(1);
    const std::string request = post(envelope("<kelo:lumQueryApp><xmlQuery>large</xmlQuery></kelo:lumQueryApp>"));
    int64_t oneLargeAnswerMs;
    {
        const Clock::time_point sent = Clock::now();
        Connection reader(port);
        reader.send(request);
        ASSERT_GT(reader.read(20000).body.size(), 16u << 20);
        oneLargeAnswerMs = msSince(sent);
    }
    const int64_t servedWithinMs = 3 * oneLargeAnswerMs + 1000;
    ASSERT_LT(servedWithinMs, 12000) << "one large answer took " << oneLargeAnswerMs << " ms: too slow to tell";
    std::vector<std::unique_ptr<Connection>> deaf;
    for (int i = 0; i < 3; ++i) {
        deaf.emplace_back(new Connection(port));
        int small = 4096;
        setsockopt(deaf.back()->fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        deaf.back()->send(request);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) EXPECT_LE(msToAnswerAGoodRequest(port), servedWithinMs);
    ASSERT_TRUE(testing_util::eventually([&] { return listener.connectionLoop().liveConnections() == 0; }, 10000));
}

// A peer's connections beyond its limit: the oldest idle one makes way for
// the new one, so that idle connections cannot lock the peer's real clients
// out; where none is idle (each has a request under way) the new one is
// refused at once, as beyond the total. The open ones are served.
TEST_F(AdminDispatchTest, ConnectionsBeyondTheLimitsAreRefusedAtOnceUnlessAnIdleOneMakesWay) {
    start(1);
    LumAdminConnectionGate* gate = LumAdminConnectionGate::instance();
    // The gate, not the loop, admits: a closed connection's place is free
    // only once the gate forgot it, a moment after its client read the
    // answer and after the loop let it go.
    auto noneOpen = [&] {
        return testing_util::eventually(
            [&] { return listener.connectionLoop().liveConnections() == 0 && gate->openConnections() == 0; }, 10000);
    };
    gate->setLimits(100, 3);
    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < 3; ++i) {
        held.emplace_back(new Connection(port));
        ASSERT_TRUE(testing_util::eventually([&] { return listener.connectionLoop().liveConnections() == held.size(); }));
    }
    {
        Connection next(port);
        next.send(post(envelope("<kelo:lumAuthenticate/>"), "Connection: close\r\n"));
        EXPECT_NE(std::string::npos, next.read().body.find("<kelo:lumAuthenticateResponse"));
        EXPECT_TRUE(held[0]->closedByPeer(2000)) << "the oldest idle connection made way";
    }
    held[1]->send(post(envelope("<kelo:lumAuthenticate/>"), "Connection: close\r\n"));
    EXPECT_NE(std::string::npos, held[1]->read().body.find("<kelo:lumAuthenticateResponse"));
    held.clear();
    ASSERT_TRUE(noneOpen());

    const std::string half = post(envelope("<kelo:lumAuthenticate/>")).substr(0, 40);
    for (int i = 0; i < 3; ++i) {
        held.emplace_back(new Connection(port));
        held.back()->send(half);
    }
    ASSERT_TRUE(testing_util::eventually([&] { return listener.connectionLoop().liveConnections() == 3; }));
    {
        Connection refused(port);
        const Response response = refused.read(2000);
        EXPECT_EQ(0u, response.head.find("HTTP/1.1 503 ")) << response.head;
        EXPECT_TRUE(refused.closedByPeer(1000));
    }
    // The total limit holds across peers alike, idle ones or not.
    held.clear();
    ASSERT_TRUE(noneOpen());
    EXPECT_LE(msToAnswerAGoodRequest(port), 1000);
    ASSERT_TRUE(noneOpen());
    gate->setLimits(2, 100);
    Connection first(port);
    Connection second(port);
    ASSERT_TRUE(testing_util::eventually([&] { return listener.connectionLoop().liveConnections() == 2; }));
    Connection refused(port);
    EXPECT_EQ(0u, refused.read(2000).head.find("HTTP/1.1 503 "));
}

// A connection whose request waits in its socket, not read by the loop yet,
// is not idle: no new connection of its peer has it closed to make room.
// A silent one is closed for it.
TEST_F(AdminDispatchTest, AConnectionWhoseRequestWaitsUnreadIsNotClosedToMakeRoom) {
    start(1);
    LumAdminConnectionLoop& loop = listener.connectionLoop();
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listening, 8));
    ASSERT_EQ(0, getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length));
    auto connectionPair = [&](std::unique_ptr<Connection>& client) {
        client.reset(new Connection(ntohs(address.sin_port)));
        return accept(listening, nullptr, nullptr);
    };
    std::unique_ptr<Connection> speaking, silent;
    const int speakingEnd = connectionPair(speaking);
    ASSERT_GE(speakingEnd, 0);
    speaking->send(post(envelope("<kelo:lumAuthenticate/>")).substr(0, 40));
    ASSERT_TRUE(testing_util::eventually([&] {
        pollfd ready{speakingEnd, POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    }));
    loop.add(speakingEnd, LumAdminConnectionLoop::Handoff());
    EXPECT_FALSE(loop.makeRoomFor(htonl(INADDR_LOOPBACK)));
    EXPECT_TRUE(speaking->quiet(300)) << "the connection with a request under way stays open";

    const int silentEnd = connectionPair(silent);
    ASSERT_GE(silentEnd, 0);
    loop.add(silentEnd, LumAdminConnectionLoop::Handoff());
    EXPECT_TRUE(loop.makeRoomFor(htonl(INADDR_LOOPBACK)));
    EXPECT_TRUE(silent->closedByPeer(2000));
    EXPECT_TRUE(speaking->quiet(100));
    close(listening);
}

// What a flood of connections made is gone once they are: no connection
// object is left in the loop or the gate, and idle ones close by themselves.
TEST_F(AdminDispatchTest, AFloodOfConnectionsLeavesNoConnectionObjectBehind) {
    loopSettings.idle = std::chrono::milliseconds(3000);
    start(2);
    const size_t before = LumAdminConnectionGate::instance()->openConnections();
    {
        std::vector<std::unique_ptr<Connection>> flood;
        for (int i = 0; i < 200; ++i) flood.emplace_back(new Connection(port));
        ASSERT_TRUE(testing_util::eventually([&] { return listener.connectionLoop().liveConnections() == 200; }))
            << listener.connectionLoop().liveConnections() << " " << LumAdminConnectionGate::instance()->openConnections();
        EXPECT_EQ(before + 200, LumAdminConnectionGate::instance()->openConnections());
        EXPECT_LE(msToAnswerAGoodRequest(port), 1000);
        // Left idle, they are closed by the port.
        for (auto& connection : flood) EXPECT_TRUE(connection->closedByPeer(6000));
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<Connection>> flood;
        for (int i = 0; i < 200; ++i) flood.emplace_back(new Connection(port));
        for (int i = 0; i < 200; i += 2) flood[i]->send(post(envelope("<kelo:lumAuthenticate/>")));
    }
    ASSERT_TRUE(testing_util::eventually([&] {
        return listener.connectionLoop().liveConnections() == 0 &&
               LumAdminConnectionGate::instance()->openConnections() == before;
    }));
}

}  // namespace
