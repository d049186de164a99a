// A real lum on the fake orchestration library and the test session manager
// it starts (the test runs the command line the trace shows): registration
// and the client's answer, loss and replacement, refused registrations, the
// record file, and a restarted director taking the running manager back.
#include "testing/ByteText.h"
#include "servers/lum/tests/orks/ConnectClient.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/tests/LumStack.h"
#include "testing/Eventually.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/testork/TestOrkProcess.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

using namespace lum_test;
using testing_util::TestOrkProcess;

const char* const RECORD_FILE = "LumPersistFile.kelobk";

class LumRegistrationTest : public LumStackTest {
protected:
    void SetUp() override {
        LumStackTest::SetUp();
        ASSERT_TRUE(addUser(home, "u1", "u1-pw", {}));
        rud.script("roles u1 3:c1");
        rud.script("answer rud_startcontainer 0 0 text=ctr1");
    }

    // app1 (consumer c1) whose session manager is the test session manager.
    void writeApplication(const std::string& status) {
        writeProfile(home + "/profiles", status, "app1", "c1", false,
                     "<ORK startUpTimeout=\"30\"><osType name=\"Linux64\" startCmd=\"" + TestOrkProcess::program() +
                         "\"/></ORK>");
        // The registry hands out the stored document as the XML library
        // writes it, not the file's bytes.
        VorXmlUtil::initialize();
        ACE_CString stored;
        ASSERT_EQ(0, VorXmlUtil::readXmlFile((home + "/profiles/" + status + "/app1.xml").c_str(), stored, ""));
        profile = stored.c_str();
    }

    // script: the orchestration script of this run ("" for the test's own).
    void startDirector(const std::string& script = "") {
        clientPort = testing_util::freeLoopbackPort();
        std::map<std::string, std::string> env = {{"LUM_ADMIN_PORT", std::to_string(testing_util::freeLoopbackPort())},
                                                  {"LUM_SDK_PORT", std::to_string(clientPort)},
                                                  {"LUM_PERSISTENT_DIR", records}};
        if (!script.empty()) env["FAKE_RUD_SCRIPT"] = script;
        start({}, env);
        ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    }

    // A client asks for app1; a slot is granted once the director asked.
    std::unique_ptr<ConnectClient> connectClient(size_t allocations = 1) {
        auto client = std::make_unique<ConnectClient>(clientPort);
        EXPECT_TRUE(client->connected());
        EXPECT_TRUE(client->send("connect", ConnectClient::connectBody("ctx1", "app1", credentialOf("u1", "u1-pw"))));
        EXPECT_TRUE(rud.waitForCalls("rud_alloc", allocations)) << log();
        rud.script("fire LUM_SDK_c1 addResource alloc" + std::to_string(allocations) + " c1 h1:1:type=Linux64");
        return client;
    }

    // The test session manager with the command line of the n-th container start.
    std::unique_ptr<TestOrkProcess> startSessionManager(size_t n = 1) {
        EXPECT_TRUE(rud.waitForCalls("rud_startcontainer", n)) << log();
        const std::vector<testing_util::FakeRudCall> starts = rud.calls("rud_startcontainer");
        if (starts.size() < n) return nullptr;
        const std::string command = starts[n - 1].get("command");
        testing_util::RegexMatch parts;
        const testing_util::Regex line("\"" + TestOrkProcess::program() + "\" -i (\\S+) -u (\\S+) -a app1");
        EXPECT_TRUE(testing_util::regexMatch(command, parts, line)) << command;
        if (parts.empty()) return nullptr;
        orkId = parts[1];
        EXPECT_EQ(hostName() + ":" + std::to_string(listenerPort("ORK")), parts[2].str());
        return std::make_unique<TestOrkProcess>(
            std::vector<std::string>{TestOrkProcess::program(), "-i", orkId, "-u", parts[2], "-a", "app1"});
    }

    std::string profileHex() const { return testing_util::hexOf(profile + '\0'); }
    std::string recordFile() const { return records + "/" + RECORD_FILE; }

    testing_util::ScopedEnv keloHome{"KELO_HOME", home.c_str()};
    std::string records = stack.file("records");
    std::string profile;
    std::string orkId;
    int clientPort = 0;
};

struct WorkloadCase {
    const char* status;
    const char* request;  // what the session manager is sent
};

class WorkloadTest : public LumRegistrationTest, public ::testing::WithParamInterface<WorkloadCase> {};

// The session manager registers with its pid, host and start time and
// version 3; it is sent orkRegistered, the empty clean-up list, then the
// profile with its NUL: prestartApplication, or restartApplication when the
// application saves its workload. Its answer lets the waiting client
// connect to it. The record file (0600) holds its record.
TEST_P(WorkloadTest, TheStartedSessionManagerRegistersAndTheClientIsAnswered) {
    writeApplication(GetParam().status);
    startDirector();
    std::unique_ptr<ConnectClient> client = connectClient();
    std::unique_ptr<TestOrkProcess> ork = startSessionManager();
    ASSERT_TRUE(ork);
    const std::string url = ork->url();
    const std::string request = std::string(GetParam().request) + " " + orkId + " ";
    ASSERT_NE("", ork->waitLine(request)) << log();
    EXPECT_EQ((std::vector<std::string>{"orkRegistered " + orkId, "cleanupApplications 0", request + profileHex()}),
              ork->linesStarting({"orkRegister", "cleanupApplications", "prestartApplication", "restartApplication"}));

    const ConnectAnswer answer = client->next();
    EXPECT_EQ("connectionEstablished", answer.method);
    EXPECT_EQ("ctx1", answer.id);
    EXPECT_EQ((std::vector<std::string>{url, "u1"}), answer.attributes);

    const std::string server = "DEBUG lum.orkManager.LumOrkRegisterServer - OrkRegisterServer::registerORKEx(): ";
    EXPECT_TRUE(logHas(server + "size: 3\n"));
    // The attributes: pid, host name, start time in seconds.
    const std::string text = log();
    std::vector<std::string> attributes;
    for (size_t at = text.find(server + "attr: "); at != std::string::npos; at = text.find(server + "attr: ", at + 1)) {
        const size_t from = at + server.size() + 6;
        attributes.push_back(text.substr(from, text.find('\n', from) - from));
    }
    ASSERT_EQ(3u, attributes.size()) << text;
    EXPECT_EQ(std::to_string(ork->pid()), attributes[0]);
    EXPECT_EQ(hostName(), attributes[1]);
    EXPECT_NEAR(static_cast<double>(time(nullptr)), std::stod(attributes[2]), 60.0);
    EXPECT_TRUE(logHas(server + "ORK registered. ORK Id: " + orkId + ", ORK url: " + url +
                       ", ORK PID: " + std::to_string(ork->pid())));

    struct stat info;
    ASSERT_EQ(0, stat(recordFile().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    expectImage(recordFilePattern("c1", url, orkId, 3), readFile(recordFile()));
}

INSTANTIATE_TEST_SUITE_P(Workload, WorkloadTest,
                         ::testing::Values(WorkloadCase{"enabled", "prestartApplication"},
                                           WorkloadCase{"enabledsaveworkload", "restartApplication"}),
                         [](const ::testing::TestParamInfo<WorkloadCase>& info) {
                             return std::string(info.param.status);
                         });

// An unknown ork id, and the running manager's id on another channel, get
// only orkRegisterFailed (0xC80061B6, the id); the record keeps the first
// URL. The running manager's lost channel: events 75003 (its pid and URL)
// and 75001 ("ORK", its id), signal 7 to its container, and a new container
// on the same slot.
TEST_F(LumRegistrationTest, ALostSessionManagerIsReplacedAndNoOtherChannelTakesItsId) {
    writeApplication("enabled");
    startDirector();
    std::unique_ptr<ConnectClient> client = connectClient();
    std::unique_ptr<TestOrkProcess> ork = startSessionManager();
    ASSERT_TRUE(ork);
    ASSERT_EQ("connectionEstablished", client->next().method) << log();
    const std::string url = ork->url();
    const std::string directorUrl = hostName() + ":" + std::to_string(listenerPort("ORK"));
    const std::string before = readFile(recordFile());

    for (const std::string& id : {std::string("no-such-ork"), orkId}) {
        TestOrkProcess other(id, directorUrl, "app1");
        EXPECT_NE("", other.waitLine("orkRegisterFailed " + id + " 0xC80061B6 " + id)) << id;
        EXPECT_TRUE(other.linesStarting({"orkRegistered", "cleanup", "prestart", "restart"}).empty()) << id;
    }
    EXPECT_EQ(before, readFile(recordFile()));
    EXPECT_TRUE(logHas("ORK Id " + orkId + " is registered on another connection"));
    EXPECT_TRUE(rud.calls("rud_signalcontainer").empty());

    ASSERT_EQ(0, ork->command("drop"));
    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 2)) << log();
    const std::vector<testing_util::FakeRudCall> signals = rud.calls("rud_signalcontainer");
    ASSERT_EQ(1u, signals.size());
    EXPECT_EQ("ctr1", signals[0].get("containerId"));
    EXPECT_EQ("7", signals[0].get("signal"));
    EXPECT_EQ("h1", rud.calls("rud_startcontainer")[1].get("host"));
    EXPECT_EQ(1u, rud.calls("rud_alloc").size());
    EXPECT_NE(std::string::npos, events().find(text(75003, {std::to_string(ork->pid()), url, "", "", ""})))
        << events();
    EXPECT_NE(std::string::npos, events().find(text(75001, {"ORK", orkId, "", "", ""}))) << events();
}

// A killed session manager's restart starts the new one, which may register
// before the restart has returned (the orchestration's start answers once the
// process runs): the dead one's connection holds its id no longer by then,
// and the new one registers. The fake holds the director inside that start
// until the new registration has reached the director.
TEST_F(LumRegistrationTest, TheReplacementOfAKilledSessionManagerRegistersWhileTheRestartRuns) {
    const std::string held = stack.file("start-held");
    rud.script("answer rud_startcontainer 0 0 text=ctr2 hold=" + held);
    writeApplication("enabled");
    startDirector();
    std::unique_ptr<ConnectClient> client = connectClient();
    std::unique_ptr<TestOrkProcess> ork = startSessionManager();
    ASSERT_TRUE(ork);
    ASSERT_EQ("connectionEstablished", client->next().method) << log();
    const std::string refused = "is registered on another connection";
    const auto handleRuns = [&] {
        const std::string text = log();
        size_t count = 0;
        for (size_t at = text.find("Ork::run: "); at != std::string::npos; at = text.find("Ork::run: ", at + 1)) ++count;
        return count;
    };
    const size_t runsBefore = handleRuns();
    ASSERT_EQ(0, kill(ork->pid(), SIGKILL));
    // Its command line is in the trace once the director is held in the start.
    std::unique_ptr<TestOrkProcess> replacement = startSessionManager(2);
    ASSERT_TRUE(replacement);
    ASSERT_TRUE(testing_util::eventually(
        [&] { return log().find(refused) != std::string::npos || handleRuns() > runsBefore; }, 30000))
        << log();
    EXPECT_EQ(std::string::npos, log().find(refused)) << log();
    testing_util::writeFile(held, "");
    EXPECT_NE("", replacement->waitLine("orkRegistered " + orkId, 30000)) << log();
    EXPECT_EQ(2u, rud.calls("rud_startcontainer").size());
}

// The director stops while its session manager runs; the orchestration
// layer still holds the slot with the live container. The restarted
// director connects to the manager ("LUM>" and the recorded ork id), which
// registers on that connection and is sent restartApplication; the handle
// runs again without a new container, so a client is answered at once.
TEST_F(LumRegistrationTest, ARestartedDirectorTakesItsRunningSessionManagerBack) {
    writeApplication("enabled");
    startDirector();
    std::unique_ptr<ConnectClient> client = connectClient();
    std::unique_ptr<TestOrkProcess> ork = startSessionManager();
    ASSERT_TRUE(ork);
    ASSERT_EQ("connectionEstablished", client->next().method) << log();
    const std::string url = ork->url();
    client.reset();
    lum->stop();
    ASSERT_NE("", ork->waitLine("closed "));

    // A script of its own: the first run's grant is not fired again.
    const std::string script = stack.file("second-run.script");
    testing_util::writeFile(script, "roles u1 3:c1\n"
                                    "reply LUM_SDK_c1 allocation alloc1 c1\n"
                                    "reply LUM_SDK_c1 host h1 1 type=Linux64\n"
                                    "reply LUM_SDK_c1 container ctr1 2 h1\n");
    startDirector(script);
    EXPECT_NE("", ork->waitLine("accepted LUM>" + orkId)) << log();
    ASSERT_NE("", ork->waitLine("restartApplication " + orkId + " ")) << log();
    EXPECT_EQ((std::vector<std::string>{"orkRegistered " + orkId, "cleanupApplications 0",
                                        "prestartApplication " + orkId + " " + profileHex(), "orkRegistered " + orkId,
                                        "cleanupApplications 0", "restartApplication " + orkId + " " + profileHex()}),
              ork->linesStarting({"orkRegister", "cleanupApplications", "prestartApplication", "restartApplication"}));
    EXPECT_TRUE(logHas("changing state from <Creating Application> to <Running>"));

    ConnectClient next(clientPort);
    ASSERT_TRUE(next.send("connect", ConnectClient::connectBody("ctx2", "app1", credentialOf("u1", "u1-pw"))));
    const ConnectAnswer answer = next.next();
    EXPECT_EQ("connectionEstablished", answer.method) << log();
    EXPECT_EQ((std::vector<std::string>{url, "u1"}), answer.attributes);
    EXPECT_EQ(1u, rud.calls("rud_startcontainer").size());
    EXPECT_EQ(1u, rud.calls("rud_alloc").size());
}

// A record file cut inside a key is set aside (replacing an older one) and
// the director starts without records.
TEST_F(LumRegistrationTest, AnUnreadableRecordFileIsSetAsideAndTheDirectorStarts) {
    writeApplication("enabled");
    mkdir(records.c_str(), 0700);
    const std::string cut = std::string("\x01\0\0\0\x03\0\0\0c", 9);
    testing_util::writeFile(recordFile(), cut);
    testing_util::writeFile(recordFile() + ".bad", "older");
    startDirector();
    EXPECT_EQ(cut, readFile(recordFile() + ".bad"));
    EXPECT_FALSE(testing_util::fileExists(recordFile()));
    EXPECT_TRUE(logHas("Code[S63007]"));
    EXPECT_EQ(std::string::npos, log().find("The app persist file was loaded successfully."));
}

}  // namespace
