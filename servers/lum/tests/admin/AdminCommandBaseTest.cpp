// The command base over real connections: the workers, the listener and the
// executor on a loopback port, the registry on a temporary folder, a test
// security manager, and a probe command served as kelo:lumViewTask (its
// service function is linked in place of the director's). Also the
// application-lock and registration-lock rules of the application commands.
#include "servers/lum/admin/commands/AdminAppControlCommand.h"
#include "interfaces/adminsoap/AdminNamespace.h"
#include "servers/lum/admin/commands/AdminTaskControlCommand.h"
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "servers/lum/contracts/ISecurity.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/LumAdminListener.h"
#include "servers/lum/admin/LumAdminTaskHandler.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrkConnection.h"
#include "servers/lum/security/SecurityAction.h"
#include "base/VorException.h"

#include <ace/Message_Queue.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lum_test;

const std::string BASE = adminsoap::NAMESPACE_BASE;
// The security library's refusal of a request without a token.
const int32_t TOKEN_REFUSED = static_cast<int32_t>(0x91015F98u);  // 90008

// Grants every permission; a credential "<user>" gives the token
// "tok:<user>", which authenticates as that user. Counts its calls.
class TestSecurity : public ISecurity {
public:
    int32_t init() override { return 0; }
    int32_t startUp() override { return 0; }
    int32_t shutDown() override { return 0; }
    int32_t recover() override { return 0; }
    int32_t getUserConsumers(std::vector<ACE_CString>&, const ACE_CString&, const SecurityAction&) override {
        ++calls;
        return 0;
    }
    int32_t checkPermission(const ACE_CString&, const ACE_CString& consumerId, const SecurityAction& action,
                            const ACE_CString&) override {
        ++calls;
        lastCheck = std::string(consumerId.c_str()) + ":" + std::to_string(action.kind);
        return 0;
    }
    int32_t checkUserRole(const ACE_CString&, const ACE_CString& consumerId, int32_t level,
                          const ACE_CString&) override {
        ++calls;
        lastCheck = std::string(consumerId.c_str()) + ":level " + std::to_string(level);
        return 0;
    }
    int32_t authenticate(const VorData& token, VorData& credential, ACE_CString& userName) override {
        ++calls;
        const std::string text(token.data(), token.length());
        if (text.rfind("tok:", 0) != 0) return refuse();
        userName = text.substr(4).c_str();
        credential = VorData("answer", 6);
        return 0;
    }
    int32_t generateToken(const VorData& credential, std::string& token) override {
        ++calls;
        if (credential.empty()) return refuse();
        token = "tok:" + std::string(credential.data(), credential.length());
        return 0;
    }
    std::atomic<int> calls{0};
    // "<consumer>:<kind>" of the last permission check.
    std::string lastCheck;

private:
    static int32_t refuse() {
        vor::setLastError(new VorErrorInfo(TOKEN_REFUSED, VOR_LOCATION, "", "", {}));
        return TOKEN_REFUSED;
    }
};

class ProbeCommand;

// What the next probe command does, and what the probes did.
struct Probe {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::string clientId;
    // execute runs the control commands' shared execute.
    bool control = false;
    std::function<void(ProbeCommand&, const std::string& clientId)> duringCallOrk;
    int32_t auditSuccess = lum::MSG_AUDIT_AUTHENTICATE;
    int32_t auditFailure = lum::MSG_AUDIT_AUTHENTICATE_FAILED;

    // A worker audits after it answered: the audit of an answered command
    // is waited for, so that it never lands among the next one's calls.
    void reset() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait_for(guard, std::chrono::seconds(30), [&] { return calls.empty() || calls.back() != "resp"; });
        calls.clear();
        clientId.clear();
        control = false;
        duringCallOrk = nullptr;
        auditSuccess = lum::MSG_AUDIT_AUTHENTICATE;
        auditFailure = lum::MSG_AUDIT_AUTHENTICATE_FAILED;
    }
    void record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
        changed.notify_all();
    }
    std::vector<std::string> recorded() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    bool waitFor(const std::string& call) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), [&] {
            return std::find(calls.begin(), calls.end(), call) != calls.end();
        });
    }
};
Probe probe;

// A command that records the slots it overrides and answers with the
// record text a session manager gave it.
class ProbeCommand : public LumAdminCommand {
public:
    ProbeCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName)
        : LumAdminCommand(context, managers, appName) {}

    int32_t execute(const ACE_CString& clientId) override {
        {
            std::lock_guard<std::mutex> guard(probe.lock);
            probe.clientId = clientId.c_str();
        }
        probe.record("execute");
        return probe.control ? executeControl("ProbeCommand::execute()", log4cxx::Logger::getRootLogger()) : 0;
    }
    int32_t checkPermission() override { return 0; }
    int32_t callOrk(const ACE_CString& clientId) override {
        probe.record("callOrk");
        if (probe.duringCallOrk) probe.duringCallOrk(*this, clientId.c_str());
        probe.record("callOrk returns");
        return 0;
    }
    int32_t onOkResp(const ACE_CString&, const ACE_CString& orkId, int32_t count, const void* result) override {
        probe.record("onOkResp:" + std::string(orkId.c_str()) + ":" + std::to_string(count));
        if (result) m_answer = static_cast<const char*>(result);
        return 0;
    }
    int32_t onFailResp(const ACE_CString& clientId, const ACE_CString& orkId, const IVorErrorInfo* error) override {
        probe.record("onFailResp:" + std::string(orkId.c_str()));
        return LumAdminCommand::onFailResp(clientId, orkId, error);
    }
    int32_t resp(const ACE_CString& clientId) override {
        probe.record("resp");
        adminsoap::TextVectorResponse response{m_answer.empty() ? nullptr : &m_answer[0]};
        sendResponse(newResponseContext(), clientId,
                     [&](struct soap* context) { return soap_send_kelo__lumViewTaskResponse(context, &response); });
        return 0;
    }
    int32_t audit() override {
        int32_t success, failure;
        {
            std::lock_guard<std::mutex> guard(probe.lock);
            success = probe.auditSuccess;
            failure = probe.auditFailure;
        }
        writeAuditRecord(success, failure, m_appName);
        probe.record("audit");
        return 0;
    }
    int32_t getCmdFailedString(ACE_CString& text) override {
        text = "probe failed";
        return 0;
    }
    void waitFor(const char* orkId) { addPending(orkId); }

private:
    std::string m_answer;
};

}  // namespace

int kelo__lumViewTask(struct soap* soap, char* appName, unsigned int, unsigned int, char*, int,
                      struct kelo__lumViewTaskResponse*) {
    return LumAdminExec::instance()->runCommand<ProbeCommand>(soap, appName ? appName : "");
}

namespace {

const char* SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/";

std::string viewTask(const std::string& appName) {
    return "<kelo:lumViewTask><appName>" + appName +
           "</appName><sessionId>1</sessionId><taskId>0</taskId><filter></filter><maxCap>-1</maxCap>"
           "</kelo:lumViewTask>";
}

// A request of that body in the namespace; with a security header holding
// the credential unless it is null.
std::string request(const std::string& body, const std::string& kelo = BASE + "/v3",
                    const char* credential = "admin") {
    std::string header;
    if (credential)
        header = "<SOAP-ENV:Header><wsse:Security xmlns:wsse=\"" + BASE +
                 "/v3/wsse.xsd\"><userNameToken></userNameToken><credential>" + credential +
                 "</credential></wsse:Security></SOAP-ENV:Header>";
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
                            std::string(SOAP11) + "\" xmlns:kelo=\"" + kelo + "\">" + header + "<SOAP-ENV:Body>" +
                            body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return "POST / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Type: text/xml; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

// One request on its own connection.
class Call {
public:
    Call(int port, const std::string& bytes) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        localPort = ntohs(local.sin_port);
        send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    ~Call() { close(fd_); }
    // True when nothing arrived within the time.
    bool quiet(int ms) {
        pollfd ready{fd_, POLLIN, 0};
        return poll(&ready, 1, ms) == 0;
    }
    // Everything until the director closes ("" when it did not in time).
    std::string answer(int timeoutMs = 30000) {
        std::string received;
        char chunk[4096];
        for (;;) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, timeoutMs) != 1) return "";
            const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) return received;
            received.append(chunk, static_cast<size_t>(got));
        }
    }
    int localPort = 0;

private:
    int fd_;
};

std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t from = text.find(open);
    if (from == std::string::npos) return "";
    const size_t to = text.find(close, from + open.size());
    return to == std::string::npos ? "" : text.substr(from + open.size(), to - from - open.size());
}

std::string faultString(const std::string& answer) { return between(answer, "<faultstring>", "</faultstring>"); }

// The registered applications: app1 and app2 enabled (consumer /A), off
// disabled.
class AdminCommandBaseTest : public RegistryFixture {
protected:
    void writeProfiles(const std::string& profiles) override {
        writeProfile(profiles, "enabled", "app1", "/A");
        writeProfile(profiles, "enabled", "app2", "/A");
        writeProfile(profiles, "disablednotsaveworkload", "off", "/Off");
    }
    void SetUp() override {
        RegistryFixture::SetUp();
        probe.reset();
        // Long enough that an answer coming in time cannot be its work.
        LumAdminExec::instance()->init(&config, &testSecurity, manager.get(), &workers, 300);
        workers.setIoTimeout(60);
        port = listener.init(0, &workers);
        workers.open();
        listener.acceptConnections();
    }
    void TearDown() override {
        listener.stop();
        workers.msg_queue()->deactivate();
        workers.wait();
        LumAdminExec::instance()->init(&config, nullptr, manager.get(), nullptr, 0);
        RegistryFixture::TearDown();
    }
    // A probe request and its whole answer.
    std::string ask(const std::string& appName, const std::string& kelo = BASE + "/v3",
                    const char* credential = "admin") {
        Call call(port, request(viewTask(appName), kelo, credential));
        return call.answer();
    }
    // Delivers a session manager's answer as the registration server does.
    static void deliver(const std::string& clientId, const std::string& orkId, const char* result,
                        IVorErrorInfo* error = nullptr) {
        std::unique_ptr<IVorErrorInfo> owned(error);
        LumAdminExec::instance()->handleAppInfoResp(clientId.c_str(), orkId.c_str(), result ? 1 : 0, result,
                                                    error);
    }
    static std::string clientId() {
        std::lock_guard<std::mutex> guard(probe.lock);
        return probe.clientId;
    }

    TestSecurity testSecurity;
    LumAdminTaskHandler workers{2};
    LumAdminListener listener{0, 5, &workers};
    int port = 0;
};

// The three versions of the admin namespace are served and answered in the
// request's own URI; any other URI under the base fails with 25310 before
// the request is authenticated, and a URI outside the base is refused by
// the SOAP layer itself (the operation is unknown in it).
TEST_F(AdminCommandBaseTest, RequestsAreAnsweredInTheirOwnNamespaceVersion) {
    struct Case {
        std::string kelo;
        bool served;
    };
    for (const Case& c : {Case{BASE + "/v3", true}, Case{BASE + "/v2", true}, Case{BASE, true},
                          Case{BASE + "/v4", false}, Case{BASE + "/v3/", false}, Case{BASE + "x", false}}) {
        SCOPED_TRACE(c.kelo);
        testSecurity.calls = 0;
        const std::string answer = ask("app1", c.kelo);
        ASSERT_FALSE(answer.empty());
        if (c.served) {
            EXPECT_NE(std::string::npos, answer.find(" 200 ")) << answer;
            EXPECT_NE(std::string::npos, answer.find("xmlns:kelo=\"" + c.kelo + "\"")) << answer;
            EXPECT_NE(std::string::npos, answer.find("<kelo:lumViewTaskResponse")) << answer;
            EXPECT_EQ(2, testSecurity.calls.load());
        } else {
            EXPECT_NE(std::string::npos, answer.find(" 500 ")) << answer;
            EXPECT_EQ(0u, faultString(answer).find("25310:probe failed : The administration namespace " + c.kelo +
                                                   " of the request"))
                << answer;
            EXPECT_EQ(0, testSecurity.calls.load());
        }
    }
    const std::string foreign = ask("app1", "http://elsewhere.invalid/soap/admin/v3");
    EXPECT_NE(std::string::npos, foreign.find("<faultcode>SOAP-ENV:Client</faultcode>")) << foreign;
    EXPECT_EQ(std::string::npos, foreign.find("25310:")) << foreign;
    EXPECT_EQ(0, testSecurity.calls.load());
}

// A request without a security header fails authentication in the request
// phase: a deferred sender fault on the request's own context, and the
// audit record names the caller by its port and address.
TEST_F(AdminCommandBaseTest, RequestWithoutAHeaderFaultsAndIsAuditedUnderThePeer) {
    testing_util::LogCollector audit("LUMAuditlogger", log4cxx::Level::getInfo());
    Call call(port, request(viewTask("app1"), BASE + "/v3", nullptr));
    const std::string answer = call.answer();
    EXPECT_NE(std::string::npos, answer.find("HTTP/1.1 500 ")) << answer;
    EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>")) << answer;
    EXPECT_EQ("90008:probe failed : " + text(90008), faultString(answer));
    EXPECT_EQ(std::string::npos, answer.find("<detail>")) << answer;
    ASSERT_TRUE(probe.waitFor("audit"));
    const std::vector<std::string> lines = audit.messagesAt("INFO");
    ASSERT_EQ(1u, lines.size());
    const std::string user = std::to_string(call.localPort) + "@127.0.0.1";
    EXPECT_NE(std::string::npos, lines[0].find(" " + text(lum::MSG_AUDIT_AUTHENTICATE_FAILED, {user, "app1", text(90008)})))
        << lines[0];
    EXPECT_EQ(std::vector<std::string>{"audit"}, probe.recorded());
}

// The control commands' execute: a missing name fails the request phase;
// what checkApplication records does not stop the request and is answered
// as the fault in the completion, names (UTF-8 too) coming back unchanged.
TEST_F(AdminCommandBaseTest, RecordedErrorsAreAnsweredAsFaultsInTheCompletion) {
    struct Case {
        std::string appName;
        std::string fault;
        bool calledOrk;
    };
    const std::string utf8 = "app\xC3\xA9\xE6\xBC\xA2";
    for (const Case& c : {
             Case{"", "25238:probe failed : " + text(25238), false},
             Case{"nosuch", "25003:probe failed : " + text(25003, {"nosuch"}), true},
             Case{utf8, "25003:probe failed : " + text(25003, {utf8}), true},
             Case{"off", "25233:probe failed : " + text(25233, {"off"}), true},
             // A running handle without a connection: mandatory here.
             Case{"app1", "25255:probe failed : " + text(25255), true},
         }) {
        SCOPED_TRACE(c.appName);
        probe.reset();
        probe.control = true;
        const std::string answer = ask(c.appName);
        EXPECT_NE(std::string::npos, answer.find(" 500 ")) << answer;
        EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>")) << answer;
        EXPECT_EQ(c.fault, faultString(answer));
        ASSERT_TRUE(probe.waitFor("audit"));
        const std::vector<std::string> calls = probe.recorded();
        EXPECT_EQ(c.calledOrk, std::find(calls.begin(), calls.end(), "callOrk") != calls.end());
        EXPECT_EQ(calls.end(), std::find(calls.begin(), calls.end(), "resp"));
    }
}

// The phases with a recording command: nothing sent is answered at once; an
// answer delivered while callOrk still runs waits for it; answers for
// another client or another handle change nothing; a failure of message id
// 0 is still answered as a fault.
TEST_F(AdminCommandBaseTest, SessionManagerAnswersReachOnlyTheirWaitingCommand) {
    {
        const std::string answer = ask("app1");
        EXPECT_NE(std::string::npos, answer.find(" 200 ")) << answer;
        ASSERT_TRUE(probe.waitFor("audit"));
        EXPECT_EQ((std::vector<std::string>{"execute", "callOrk", "callOrk returns", "resp", "audit"}),
                  probe.recorded());
    }
    {
        probe.reset();
        std::thread early;
        probe.duringCallOrk = [&](ProbeCommand& command, const std::string& clientId) {
            command.waitFor("o1");
            std::atomic<bool> started{false};
            early = std::thread([&started, clientId] {
                started = true;
                deliver(clientId, "o1", "<item>t1</item>");
            });
            while (!started) std::this_thread::yield();
            // The delivery may not overtake callOrk, however long it takes.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        const std::string answer = ask("app1");
        early.join();
        EXPECT_NE(std::string::npos, answer.find("<taskAttrVector><item>t1</item></taskAttrVector>")) << answer;
        ASSERT_TRUE(probe.waitFor("audit"));
        EXPECT_EQ((std::vector<std::string>{"execute", "callOrk", "callOrk returns", "onOkResp:o1:1", "resp",
                                            "audit"}),
                  probe.recorded());
    }
    {
        probe.reset();
        probe.duringCallOrk = [](ProbeCommand& command, const std::string&) { command.waitFor("o1"); };
        Call call(port, request(viewTask("app1")));
        ASSERT_TRUE(probe.waitFor("callOrk returns"));
        deliver("another-client", "o1", "<item>x</item>");
        deliver(clientId(), "o2", "<item>y</item>");
        EXPECT_TRUE(call.quiet(200));
        EXPECT_EQ((std::vector<std::string>{"execute", "callOrk", "callOrk returns"}), probe.recorded());
        deliver(clientId(), "o1", "<item>z</item>");
        const std::string answer = call.answer();
        EXPECT_NE(std::string::npos, answer.find("<item>z</item>")) << answer;
        EXPECT_EQ(std::string::npos, answer.find("<item>y</item>")) << answer;
    }
    {
        probe.reset();
        probe.duringCallOrk = [](ProbeCommand& command, const std::string&) { command.waitFor("o1"); };
        Call call(port, request(viewTask("app1")));
        ASSERT_TRUE(probe.waitFor("callOrk returns"));
        deliver(clientId(), "o1", nullptr, new VorErrorInfo(static_cast<int32_t>(0xc0000000u), "", "", "", {}));
        const std::string answer = call.answer();
        EXPECT_EQ("0:probe failed : " + text(0), faultString(answer)) << answer;
    }
}

// A session manager's link without a sender drops the request: the session
// command does not wait for the request deadline but answers 25255 at once.
TEST_F(AdminCommandBaseTest, LinkWithoutASenderIsAnsweredAtOnce) {
    class SenderlessOrk : public RecordingOrk {
    public:
        SenderlessOrk() : RecordingOrk("ork-s", "/A") {}
        Ref<IOrkConnection> getOrkConnection() override { return link_; }

    private:
        Ref<IOrkConnection> link_{new OrkConnection(nullptr, "ork-s", "h1:5000", 3, VorStringVector())};
    };
    Ref<IApplication> app1 = application("app1");
    ASSERT_TRUE(app1);
    ASSERT_EQ(0, app1->setOrk(Ref<IOrk>(new SenderlessOrk())));
    const std::string body =
        "<kelo:lumTerminateSession><appName>app1</appName><sessionId>7</sessionId><comment></comment>"
        "<filter></filter></kelo:lumTerminateSession>";
    Call call(port, request(body));
    const std::string answer = call.answer(60000);
    EXPECT_EQ(0u, faultString(answer).find("25255:")) << answer;
    EXPECT_NE(std::string::npos, faultString(answer).find(" : " + text(25255))) << answer;
}

// The audit record: the local time with milliseconds and the zone, then the
// catalogue text of the record's id, or "ERROR" when the catalogue has none.
TEST_F(AdminCommandBaseTest, AuditRecordIsStampedAndEndsInErrorWithoutACatalogueText) {
    struct Case {
        int32_t id;
        std::string text;
    };
    for (const Case& c : {Case{lum::MSG_AUDIT_AUTHENTICATE, text(lum::MSG_AUDIT_AUTHENTICATE, {"admin", "app1", ""})},
                          Case{25999, "ERROR"}}) {
        SCOPED_TRACE(c.id);
        testing_util::LogCollector audit("LUMAuditlogger", log4cxx::Level::getInfo());
        probe.reset();
        probe.auditSuccess = c.id;
        ask("app1");
        ASSERT_TRUE(probe.waitFor("audit"));
        const std::vector<std::string> lines = audit.messagesAt("INFO");
        ASSERT_EQ(1u, lines.size());
        EXPECT_TRUE(testing_util::regexMatch(lines[0], testing_util::Regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \S+ .*)")))
            << lines[0];
        const size_t zoneEnd = lines[0].find(' ', 24);
        ASSERT_NE(std::string::npos, zoneEnd);
        EXPECT_EQ(c.text, lines[0].substr(zoneEnd + 1));
    }
}

// An application command that locks the named applications in turn, as the
// shut-down command does, and exposes the lock rules.
class LockingCommand : public AdminAppControlCommand {
public:
    LockingCommand() : AdminAppControlCommand(nullptr, LumAdminExec::instance()->managers(), "") {}
    int32_t execute(const ACE_CString&) override { return 0; }
    int32_t resp(const ACE_CString&) override { return 0; }
    int32_t checkPermission() override { return 0; }
    int32_t getCmdFailedString(ACE_CString& text) override {
        text = "locking failed";
        return 0;
    }
    bool lockAll(const std::vector<Ref<IApplication>>& applications) {
        for (const Ref<IApplication>& application : applications)
            if (!lockApplication(application, lum::MSG_REASON_DISABLE)) return false;
        return true;
    }
    using AdminAppControlCommand::getRegLock;
    using AdminAppControlCommand::releaseApplications;
    using AdminAppControlCommand::releaseRegLock;
};

// True when the application can be locked now (and gives the lock back).
bool isFree(Ref<IApplication> application) {
    if (application->lock("probe") < 0) {
        delete vor::takeLastError();
        return false;
    }
    application->unlock();
    return true;
}

// A failing command gives back what it locked, and only that; a second
// release frees nothing another command took since.
TEST_F(AdminCommandBaseTest, ApplicationLocksAreGivenBackOnceAndOnlyByTheirHolder) {
    Ref<IApplication> app1 = application("app1");
    Ref<IApplication> app2 = application("app2");
    ASSERT_TRUE(app1 && app2);
    Ref<LockingCommand> holder(new LockingCommand());
    ASSERT_TRUE(holder->lockAll({app2}));

    Ref<LockingCommand> shutdown(new LockingCommand());
    EXPECT_FALSE(shutdown->lockAll({app1, app2}));
    EXPECT_TRUE(shutdown->hasError());
    struct soap* context = soap_new1(SOAP_C_UTFSTRING);
    EXPECT_EQ(0, shutdown->sendError(context, nullptr, true));
    EXPECT_EQ(0u, std::string(*soap_faultstring(context)).find("25002:locking failed : "));
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
    EXPECT_TRUE(isFree(app1));
    EXPECT_FALSE(isFree(app2));

    // Released on its own failure path, then again by its fault.
    Ref<LockingCommand> first(new LockingCommand());
    ASSERT_TRUE(first->lockAll({app1}));
    first->releaseApplications();
    Ref<LockingCommand> second(new LockingCommand());
    ASSERT_TRUE(second->lockAll({app1}));
    first->releaseApplications();
    EXPECT_FALSE(isFree(app1));
    second->releaseApplications();
    holder->releaseApplications();
    EXPECT_TRUE(isFree(app1));
    EXPECT_TRUE(isFree(app2));
}

// The registration lock: taken twice by one command it is held once; it may
// be given back on another thread than the one that took it.
TEST_F(AdminCommandBaseTest, RegistrationLockIsOnePermitAnyThreadMayGiveBack) {
    const int32_t wait = AdminAppControlCommand::getRegLockWait();
    AdminAppControlCommand::setRegLockWait(1);
    Ref<LockingCommand> first(new LockingCommand());
    Ref<LockingCommand> other(new LockingCommand());
    EXPECT_TRUE(first->getRegLock());
    EXPECT_TRUE(first->getRegLock());
    EXPECT_FALSE(other->getRegLock());
    EXPECT_EQ(0, first->releaseRegLock());
    EXPECT_EQ(0, first->releaseRegLock());
    EXPECT_TRUE(other->getRegLock());
    EXPECT_EQ(0, other->releaseRegLock());

    std::thread([&] { EXPECT_TRUE(first->getRegLock()); }).join();
    std::thread([&] { EXPECT_EQ(0, first->releaseRegLock()); }).join();
    EXPECT_TRUE(other->getRegLock());
    EXPECT_EQ(0, other->releaseRegLock());
    AdminAppControlCommand::setRegLockWait(wait);
}

// The task control base: the request's task ids in order (none for an
// absent list or one without an array), the permission of kind 12 on the
// application's consumer, and 25003 for an unknown application before
// execute runs.
class TaskControl : public AdminTaskControlCommand {
public:
    TaskControl(const char* appName, const struct kelo__TaskIDVector* ids)
        : AdminTaskControlCommand(nullptr, LumAdminExec::instance()->managers(), appName, 4, ids, "why", "") {}
    int32_t resp(const ACE_CString&) override { return 0; }
    int32_t getCmdFailedString(ACE_CString& text) override {
        text = "task control failed";
        return 0;
    }
    std::vector<uint32_t> taskIds() const { return m_taskIds; }
};

TEST_F(AdminCommandBaseTest, TaskControlTakesTheRequestsTaskIdsAndChecksKindTwelve) {
    kelo__TaskIDs three[3];
    three[0].taskId = 9;
    three[1].taskId = 2;
    three[2].taskId = 9;
    kelo__TaskIDVector listed;
    listed.__ptr = three;
    listed.__size = 3;
    kelo__TaskIDVector empty;
    empty.__ptr = nullptr;
    empty.__size = 5;
    struct Case {
        const kelo__TaskIDVector* ids;
        std::vector<uint32_t> expected;
    };
    for (const Case& c : {Case{&listed, {9, 2, 9}}, Case{&empty, {}}, Case{nullptr, {}}}) {
        Ref<TaskControl> command(new TaskControl("app1", c.ids));
        EXPECT_EQ(c.expected, command->taskIds());
    }
    Ref<TaskControl> known(new TaskControl("app1", nullptr));
    EXPECT_EQ(0, known->checkPermission());
    EXPECT_EQ("/A:12", testSecurity.lastCheck);
    Ref<TaskControl> unknown(new TaskControl("nosuch", nullptr));
    EXPECT_EQ(lum::APPLICATION_NOT_FOUND, unknown->checkPermission());
    delete vor::takeLastError();
    Ref<TaskControl> unnamed(new TaskControl("", nullptr));
    EXPECT_EQ(lum::ADMIN_APP_NAME_MISSING, unnamed->execute("c1"));
    delete vor::takeLastError();
}

}  // namespace
