// The session manager under a director: a real ork process registers with
// a director on loopback, answers its heartbeat, serves its requests and
// shuts down when the director asks, or ends its start when the director
// refuses or never answers.
#include "messaging/core/ChannelConnector.h"
#include "servers/ork/frontend/tests/ClientSessionSide.h"
#include "servers/ork/tests/FakeDirector.h"
#include "base/KeloI18n.h"
#include "servers/ork/tests/OrkProcess.h"
#include "servers/ork/tests/OrkUsers.h"

#include <gtest/gtest.h>

#include <ace/Auto_Event.h>
#include <ace/OS_NS_sys_time.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using orktest::DirectorSide;
using orktest::FakeDirector;
using orktest::inOrder;
using orktest::OrkProcess;
using orktest::Registration;

const std::string DIRECTOR_LINK_TEST_PROFILE =
    "<Profile version=\"4.0\"><Consumer applicationName=\"app\" consumerId=\"/app\""
    " transientDisconnectionTimeout=\"2\"/>"
    "<KELO version=\"4.0\"><TEP><osTypes><osType name=\"Linux64\"/></osTypes></TEP></KELO>"
    "<SessionTypes><Type name=\"T\"/></SessionTypes>"
    "<Service name=\"S\" default=\"true\"><osTypes/></Service></Profile>";

// The lines of the text that hold the fragment.
std::string linesOf(const std::string& text, const std::string& fragment) {
    std::istringstream in(text);
    std::string found;
    for (std::string line; std::getline(in, line);)
        if (line.find(fragment) != std::string::npos) found += line + "\n";
    return found;
}

// A profile of the application whose every store lies in the folder.
std::string storesProfile(const std::string& name, const std::string& folder) {
    std::string stores;
    for (const char* kind : {"PagingTasksInput", "PagingCommonData", "JournalingTasks", "JournalingSessions",
                             "PagingTasksOutput", "JournalingSessionTagConfig"})
        stores += std::string("<") + kind + " path=\"" + folder + "/\"/>";
    return "<Profile version=\"4.0\"><Consumer applicationName=\"" + name + "\" consumerId=\"/" + name +
           "\"/><KELO version=\"4.0\"><TEP><osTypes><osType name=\"Linux64\"/></osTypes></TEP>" + stores +
           "</KELO><SessionTypes><Type name=\"T\"/></SessionTypes>"
           "<Service name=\"S\" default=\"true\"><osTypes/></Service></Profile>";
}

std::string errorText(uint32_t code) { return "error" + std::to_string(static_cast<int32_t>(code)); }

std::string hostName() {
    char host[128] = "";
    gethostname(host, sizeof host - 1);
    return host;
}

ACE_Message_Block* document(const std::string& text) {
    ACE_Message_Block* block = new ACE_Message_Block(text.size());
    block->copy(text.data(), text.size());
    return block;
}

class DirectorLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
        KeloI18n::instance()->init(0, nullptr);
        clientPort = testing_util::freeLoopbackPort();
    }
    void TearDown() override {
        director.reset();
        tranzo::fini();
    }

    // ork for "app" as manager m1 under the director, logging everything.
    void start(Registration answer, std::map<std::string, std::string> environment = {}) {
        director.reset(new FakeDirector(answer));
        ASSERT_TRUE(director->accepting);
        environment.insert({{"ORK_SDK_TRANSPORT_ARG", ""}, {"ORK_SDK_TRANSPORT_OPT", ""}});
        ork.reset(new OrkProcess({"-u", director->url(), "-i", "m1", "-a", "app", "-p", listenAddress()}, true,
                                 environment));
    }
    std::string listenAddress() const { return "127.0.0.1:" + std::to_string(clientPort); }
    // The front end's listen address, as the start-up message names it.
    std::string frontEndAddress() const {
        const std::string intro = "Session manager m1 accepts clients at ";
        if (!ork->waitForLog(intro)) return "";
        const std::string log = ork->log();
        const size_t at = log.find(intro) + intro.size();
        return log.substr(at, log.find(".\n", at) - at);
    }
    // The registration line the director records, up to the start time.
    std::string registrationPrefix(const std::string& url) const {
        return "registerORKEx state=0 m1 " + url + " [" + std::to_string(ork->process->pid()) + "," + hostName() + ",";
    }

    int clientPort = 0;
    std::unique_ptr<FakeDirector> director;
    std::unique_ptr<OrkProcess> ork;
};

TEST_F(DirectorLinkTest, TheManagerRegistersAnswersEachPingAlikeAndShutsDownWhenAsked) {
    struct Case {
        const char* transportArgument;
        std::string url;
    };
    const time_t before = time(nullptr);
    // The manager's own transport argument, without its certificate and key
    // files, which are no client's business; the client API's variable is
    // not the manager's.
    for (const Case& c :
         {Case{"", ""}, Case{"x", "tranzo:TCPIPv4+x||"},
          Case{"SSL[CERTIFICATE=/c/o.pem,CAFILE=/c/ca.pem,PRIVATE_KEY=/c/o.key,CLIENT_AUTH=REQUIRE,SERVER_AUTH=HOST]",
               "tranzo:TCPIPv4+SSL[CAFILE=/c/ca.pem,SERVER_AUTH=HOST]||"}}) {
        start(Registration::ACCEPT, {{"ORK_SDK_TRANSPORT_ARG", c.transportArgument}, {"SDK_TRANSPORT_ARG", "y"}});
        const std::string address = frontEndAddress();
        EXPECT_NE(std::string::npos, address.find(":" + std::to_string(clientPort))) << address;
        const std::string url = c.url + address;
        DirectorSide* side = director->side();
        ASSERT_NE(nullptr, side);
        const std::string registration = side->lineStarting(registrationPrefix(url));
        ASSERT_FALSE(registration.empty()) << testing::PrintToString(side->lines.all()) << ork->log();
        const std::string started = registration.substr(registrationPrefix(url).size());
        ASSERT_EQ("] 3", started.substr(started.find(']')));
        const long seconds = std::stol(started);
        EXPECT_TRUE(seconds >= before && seconds <= time(nullptr)) << seconds;

        EXPECT_TRUE(testing_util::eventually([&] { return ork->events() == std::vector<int>{75002}; }))
            << ork->eventText();
        // The heartbeat's answer is the same registration, start time and all.
        ASSERT_EQ(0, side->ask().ping());
        ASSERT_EQ(0, side->ask().ping());
        EXPECT_TRUE(side->waitFor(registration, 3)) << testing::PrintToString(side->lines.all());

        const IOrkCallBack handle{1, 2};
        const ACE_CString app("app");
        ASSERT_EQ(0, side->ask().shutdownApp(&handle, "cl", "m1", &app));
        EXPECT_EQ(0, ork->wait()) << ork->log();
        EXPECT_TRUE(inOrder(testing::PrintToString(side->lines.all()),
                            {"shutdownAppResp state=0 cb0,0 cl m1", "unregisterORK state=0 m1"}))
            << testing::PrintToString(side->lines.all());
        EXPECT_EQ((std::vector<int>{75002, 75036}), ork->events());
        EXPECT_TRUE(inOrder(ork->log(), {"Session manager m1 is stopping.", "Session manager m1 has stopped."}));
    }
}

TEST_F(DirectorLinkTest, ARefusedOrUnansweredRegistrationEndsTheStartWithoutWaiting) {
    for (Registration answer : {Registration::REFUSE, Registration::SILENT}) {
        start(answer);
        DirectorSide* side = director->side();
        ASSERT_NE(nullptr, side);
        ASSERT_FALSE(side->lineStarting(registrationPrefix(frontEndAddress())).empty()) << ork->log();
        // Silent, then gone: the manager does not wait out its limit.
        if (answer == Registration::SILENT) side->hangUp();
        EXPECT_EQ(1, ork->wait()) << ork->log();
        EXPECT_TRUE(inOrder(ork->log(), {"DEBUG ork.OrkDaemon - OrkDaemon::startup() : failed to start LUMCONNECTOR.",
                                         "Session manager m1 is stopping.", "Session manager m1 has stopped."}))
            << ork->log();
        EXPECT_EQ((std::vector<int>{75003, 75036}), ork->events());
        ork.reset();
        director.reset();
    }
}

// The director's side of a channel this test opens to the manager's client
// listener under the director's name, as a director that connects anew.
struct Reconnection {
    explicit Reconnection(int port) {
        tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
        connector = new tranzo::ChannelConnector(io);
        channel = new tranzo::Channel("LUM", io);
        proxy = new IOrkRegisterRespProxy(IOrkRegisterResp::InterfaceNameTable[0], &connected);
        // Bound before the channel connects: the manager registers at once.
        side = new DirectorSide(channel, Registration::ACCEPT);
        const std::string url = "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(port);
        if (connector->connect(url.c_str(), channel, proxy, 20000) != 0) return;
        ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(20);
        connected.wait(&until);
        linked = proxy->getConnectResult() == 0 && side->bound == 0;
    }
    ~Reconnection() {
        if (side) side->finish();
        proxy->destroy();
        channel->destroy();
        connector->destroy();
    }

    ACE_Auto_Event connected;
    tranzo::ChannelConnector* connector;
    tranzo::Channel* channel;
    IOrkRegisterRespProxy* proxy;
    DirectorSide* side = nullptr;
    bool linked = false;
};

TEST_F(DirectorLinkTest, ADirectorConnectingAnewWhileRequestsRunReplacesTheLinkSafely) {
    start(Registration::ACCEPT);
    DirectorSide* first = director->side();
    ASSERT_NE(nullptr, first);
    const std::string address = frontEndAddress();
    ASSERT_FALSE(first->lineStarting(registrationPrefix(address)).empty()) << ork->log();
    ASSERT_TRUE(ork->waitForLog("Session manager m1 has started."));

    // Each round: a new director channel; while the manager registers over
    // it, pings and queries go over the channel before it.
    std::vector<std::unique_ptr<Reconnection>> rounds;
    DirectorSide* current = first;
    const IOrkCallBack handle{1, 1};
    const ACE_CString app("app");
    int asked = 0;
    for (int round = 0; round < 15; ++round) {
        std::atomic<bool> done{false};
        std::thread traffic([&, current] {
            while (!done) {
                current->ask().ping();
                const std::string id = "r" + std::to_string(asked++);
                current->ask().getAppInfo(&handle, id.c_str(), "m1", &app);
            }
        });
        rounds.emplace_back(new Reconnection(clientPort));
        done = true;
        traffic.join();
        ASSERT_TRUE(rounds.back()->linked) << round;
        ASSERT_TRUE(rounds.back()->side->waitFor(first->lineStarting(registrationPrefix(address))))
            << round << testing::PrintToString(rounds.back()->side->lines.all()) << linesOf(ork->log(), "LUM");
        current = rounds.back()->side;
    }
    // No request was answered twice, on whichever channel its answer went.
    std::map<std::string, int> answers;
    std::vector<DirectorSide*> sides{first};
    for (const auto& round : rounds) sides.push_back(round->side);
    for (DirectorSide* side : sides)
        for (const std::string& line : side->lines.all())
            if (line.rfind("getAppInfoResp", 0) == 0) ++answers[line.substr(0, line.find(" m1 "))];
    for (const auto& answer : answers) EXPECT_EQ(1, answer.second) << answer.first;

    // The last link serves every request exactly once, and the shutdown.
    for (int i = 0; i < 5; ++i) {
        const std::string id = "last" + std::to_string(i);
        ASSERT_EQ(0, current->ask().getAppInfo(&handle, id.c_str(), "m1", &app));
    }
    for (int i = 0; i < 5; ++i) {
        const std::string line = "getAppInfoResp state=0 cb0,0 last" + std::to_string(i) + " m1 0,0,0,0,0,0,0,0,0,0{}";
        EXPECT_TRUE(current->waitFor(line));
        EXPECT_EQ(1u, current->count(line));
    }
    ASSERT_EQ(0, current->ask().shutdownApp(&handle, "cl", "m1", &app));
    EXPECT_EQ(0, ork->wait()) << ork->log();
    EXPECT_TRUE(current->waitFor("unregisterORK state=0 m1"));
}

// One Open session of "app" made by a client of user u1, after the
// director prestarted the application.
class DirectorRequestTest : public DirectorLinkTest {
protected:
    void SetUp() override {
        DirectorLinkTest::SetUp();
        start(Registration::ACCEPT);
        ASSERT_NO_FATAL_FAILURE(orktest::addUser(*ork, "u1", "first-Passw0rd"));
        side = director->side();
        ASSERT_NE(nullptr, side);
        ASSERT_TRUE(ork->waitForLog("Session manager m1 has started.")) << ork->log();
        std::unique_ptr<ACE_Message_Block> profile(document(DIRECTOR_LINK_TEST_PROFILE));
        ASSERT_EQ(0, side->ask().prestartApplication("m1", profile.get()));
        ASSERT_TRUE(side->waitFor("prestartApplicationResp state=0 m1 null"));

        io = create_IO_Driver(0, nullptr, nullptr, nullptr);
        client.reset(new orktest::TestClient(io, clientPort));
        ASSERT_TRUE(client->connected());
        const orktest::Answer answer = client->connect("c1", orktest::tokenOf("u1", "first-Passw0rd"), "app", DIRECTOR_LINK_TEST_PROFILE);
        ASSERT_EQ("connectionEstablished", answer.method);
        connection.reset(new orktest::ClientConnection(*client, answer.guid));
        ASSERT_EQ("initFinished", connection->init().method);
        ASSERT_EQ("sessionCreated", connection->createSession("ctx", "T").method);
    }
    void TearDown() override {
        connection.reset();
        client.reset();
        if (ork && testing_util::processRuns(ork->process->pid())) { EXPECT_EQ(0, ork->stop(SIGTERM)); }
        DirectorLinkTest::TearDown();
    }

    // The answer to the request of the client id (the first line naming it).
    std::string answerTo(const std::string& clientId) {
        std::string found;
        testing_util::eventually([&] {
            for (const std::string& line : side->lines.all())
                if (line.find(" cb0,0 " + clientId + " m1") != std::string::npos) {
                    found = line;
                    return true;
                }
            return false;
        },
                                 20000);
        return found;
    }

    DirectorSide* side = nullptr;
    tranzo::IODriver* io = nullptr;
    std::unique_ptr<orktest::TestClient> client;
    std::unique_ptr<orktest::ClientConnection> connection;
};

TEST_F(DirectorRequestTest, QueriesAnswerTheSelectedSessionsOrTheirError) {
    struct Case {
        const char* kind;  // "session", "task" or "app"
        std::string text;  // the query, or the application name
        std::string answer;
    };
    const std::string failed = "getSessionInfoRespFailed state=0 cb0,0 ";
    const Case cases[] = {
        {"session", "select * from sessions", failed + "q2 m1 " + errorText(0x89007d29)},
        {"session", "select * from sessions WHERE state = \"Open\"", failed + "q3 m1 " + errorText(0x89007d29)},
        {"session", "select * from sessions WHERE appName <> \"x\"", failed + "q4 m1 " + errorText(0x89007d29)},
        {"session", "select * from sessions WHERE appName = ", failed + "q5 m1 " + errorText(0x8d00ea69)},
        {"session", "select * from sessions WHERE appName = \"other\"", "getSessionInfoResp state=0 cb0,0 q6 m1 0 "},
        {"app", "other", "getAppInfoResp state=0 cb0,0 q7 m1 0,0,0,0,0,0,0,0,0,0{}"},
        {"task", "select * from tasks WHERE appName = \"app\"",
         "getTaskInfoRespFailed state=0 cb0,0 q8 m1 " + errorText(0x89007d14)},
    };
    const IOrkCallBack handle{3, 4};
    const ACE_CString selectApp("select * from sessions WHERE appName = \"app\"");
    ASSERT_EQ(0, side->ask().getSessionInfo(&handle, "q1", "m1", &selectApp, 10));
    int n = 2;
    for (const Case& c : cases) {
        const ACE_CString text(c.text.c_str());
        const std::string id = "q" + std::to_string(n++);
        const std::string kind = c.kind;
        if (kind == "session") { ASSERT_EQ(0, side->ask().getSessionInfo(&handle, id.c_str(), "m1", &text, 10)); }
        if (kind == "task") { ASSERT_EQ(0, side->ask().getTaskInfo(&handle, id.c_str(), "m1", &text, 10)); }
        if (kind == "app") { ASSERT_EQ(0, side->ask().getAppInfo(&handle, id.c_str(), "m1", &text)); }
    }

    const std::string found = answerTo("q1");
    const std::string head = "getSessionInfoResp state=0 cb0,0 q1 m1 1 ";
    ASSERT_EQ(head, found.substr(0, head.size())) << found;
    const std::string xml = found.substr(head.size());
    const std::string opening = "<item>\n\t<sessionId>1</sessionId>\n\t<state>Open</state>\n\t<priority>";
    EXPECT_EQ(opening, xml.substr(0, opening.size())) << xml;
    // Last the instances by host: none bound yet.
    const std::string tail =
        "\t<orkVersion>4.0.0</orkVersion>\n\t<protocolVersion>3</protocolVersion>\n\t<instanceHosts></instanceHosts>\n</item>";
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(tail, xml.substr(xml.size() - tail.size()));
    EXPECT_NE(std::string::npos, xml.find("\t<userName>u1</userName>\n")) << xml;
    for (n = 2; n < 2 + static_cast<int>(sizeof cases / sizeof cases[0]); ++n)
        EXPECT_EQ(cases[n - 2].answer, answerTo("q" + std::to_string(n))) << cases[n - 2].text;
}

TEST_F(DirectorRequestTest, AClientThatIsGoneForGoodAbortsItsSessionWithOneSystemEvent) {
    // The client's end goes away without a word, as when its process dies;
    // after the profile's two seconds the session is aborted.
    client->disconnect();
    ASSERT_TRUE(testing_util::eventually([&] { return ork->eventText().find(" 75015 ") != std::string::npos; },
                                         20000))
        << ork->log();
    const IOrkCallBack handle{7, 8};
    const ACE_CString app("app");
    ASSERT_EQ(0, side->ask().getAppInfo(&handle, "a1", "m1", &app));
    const std::string answer = answerTo("a1");
    // No open session, one aborted; the abort time is the second-last figure.
    EXPECT_EQ(0u, answer.find("getAppInfoResp state=0 cb0,0 a1 m1 0,0,0,1,0,0,0,0,")) << answer;
    EXPECT_EQ(std::string::npos, answer.find("0,0,0,1,0,0,0,0,0,")) << "the abort has a time: " << answer;

    const std::string events = linesOf(ork->eventText(), " 75015 ");
    EXPECT_EQ(1, std::count(events.begin(), events.end(), '\n')) << events;
    EXPECT_NE(std::string::npos,
              events.find("Session 1 of application app lost its client (session manager process " +
                          std::to_string(ork->process->pid()) + " on host " + hostName() + ")."))
        << events;
}

TEST_F(DirectorRequestTest, ApplicationRequestsAnswerAsTheyShouldAndDisablingTheLastAppStopsTheManager) {
    // A document that does not parse: its error travels in the answer.
    std::unique_ptr<ACE_Message_Block> broken(document("<Profile"));
    ASSERT_EQ(0, side->ask().restartApplication("m1", broken.get()));
    const std::string restarted = side->lineStarting("restartApplicationResp state=0 m1 ");
    EXPECT_NE("restartApplicationResp state=0 m1 null", restarted);
    EXPECT_FALSE(restarted.empty());

    // Nothing cleaned up, nothing answered; syncLogLevel is never answered.
    VorMessageBlockVector documents;
    documents.push_back(document("<Profile"));
    ASSERT_EQ(0, side->ask().cleanupApplications(documents));
    const ACE_CString app("app"), all("Ork_All");
    ASSERT_EQ(0, side->ask().syncLogLevel(&app, &all, 5));
    const IOrkCallBack handle{5, 6};
    ASSERT_EQ(0, side->ask().setLogLevel(&handle, "l1", "m1", &app, &all, 5));
    EXPECT_EQ("setLogLevelResp state=0 cb0,0 l1 m1", answerTo("l1"));
    EXPECT_TRUE(ork->waitForLog("DEBUG ork.adminmgr.OrkAdminManager - OrkAdminManager::setLogLevel Finished:  hr: <0>"));
    EXPECT_EQ(0u, side->count("cleanupApplicationsResp state=0 ['<Profile']"));
    for (const std::string& line : side->lines.all()) EXPECT_EQ(std::string::npos, line.find("syncLogLevel")) << line;

    // Of three applications, the two whose data folders exist are cleaned up and answered.
    const std::string cleaned[] = {storesProfile("a1", ork->home.file("data")), storesProfile("a2", ork->home.file("missing")),
                                   storesProfile("a3", ork->home.file("data"))};
    std::filesystem::create_directories(ork->home.file("data"));
    testing_util::writeFile(ork->home.file("data/a1.x.task.journaling.0"), "x");
    VorMessageBlockVector three;
    for (const std::string& text : cleaned) three.push_back(document(text));
    ASSERT_EQ(0, side->ask().cleanupApplications(three));
    EXPECT_EQ("cleanupApplicationsResp state=0 ['" + cleaned[0] + "','" + cleaned[2] + "']",
              side->lineStarting("cleanupApplicationsResp"));

    // The only application disabled: answered first, then the manager stops.
    ASSERT_EQ(0, side->ask().disableApp(&handle, "d1", "m1", &app));
    EXPECT_EQ(0, ork->wait()) << ork->log();
    EXPECT_TRUE(inOrder(testing::PrintToString(side->lines.all()),
                        {"disableAppResp state=0 cb0,0 d1 m1", "unregisterORK state=0 m1"}));
}

}  // namespace
