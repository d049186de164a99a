// The lum program as the local agent and an operator meet it: its usage,
// the settings it refuses (with their events and texts), a start with its
// listeners, events and registrations, who may use its internal listener,
// and a session manager it starts that never registers.
#include "messaging/core/FullHostName.h"
#include "servers/lum/tests/LumStack.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>


#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace lum_test;

const std::string USAGE =
    "Usage: lum [-h] [-V] [-a <admin port number>] [-s <sdk port number>] [-p <lum working directory>] "
    "[-x <profile schema>] [-n <admin threads>] [-l <logging file>]\n";
const std::string ADMIN_REASON =
    "Invalid value specified for admin port. Port must be a number in the range of 1 - 65535.";
const std::string SDK_REASON = "Invalid value specified for SDK port. Port must be a number in the range of 1 - 65535.";
const std::string PORT_IN_USE = "Port is in use.";

// The administration address names the fully qualified host.
std::string fullHostName() {
    const char* host = tranzo::getFullHostName();
    return host ? host : hostName();
}

class LumProcessTest : public LumStackTest {};

TEST_F(LumProcessTest, HelpPrintsTheUsageAndAnUnknownOptionFailsWithIt) {
    const struct {
        std::vector<std::string> options;
        int status;
        std::string error;
    } cases[] = {
        {{"-h"}, 0, ""},
        {{"-q"}, 1, "lum: unknown option -q.\n"},
        {{"-n", "2", "-Z"}, 1, "lum: unknown option -Z.\n"},
        {{"-x"}, 1, "lum: the option -x needs a value.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.back());
        EXPECT_EQ(c.status, run(c.options));
        EXPECT_EQ(USAGE, readFile(output));
        EXPECT_EQ(c.error, readFile(errors));
    }
}

struct BadSettings {
    const char* name;
    // "{A}" and "{S}" stand for two free ports, the admin and the client port.
    std::map<std::string, std::string> env;
    std::vector<std::string> options;
    bool clientPortTaken;
    int32_t event;
    // The event's and the error's texts: port text, host, reason.
    std::string portText;
    std::string reason;
};

void PrintTo(const BadSettings& c, std::ostream* out) { *out << c.name; }

class BadSettingsTest : public LumStackTest, public ::testing::WithParamInterface<BadSettings> {
protected:
    std::string fill(std::string text) {
        for (const auto& [name, port] : {std::pair<std::string, int>{"{A}", adminPort}, {"{S}", clientPort}})
            for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, 3, std::to_string(port));
        return text;
    }
    int adminPort = testing_util::freeLoopbackPort();
    int clientPort = testing_util::freeLoopbackPort();
};

// Each stops the start-up with status 1, the event in the event file,
// message 25244 and the error's text at the end of standard error, and
// nothing listening on the other port.
TEST_P(BadSettingsTest, StopsTheStartWithTheEventAndTheReason) {
    const BadSettings& c = GetParam();
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : c.env) env[name] = fill(value);
    std::vector<std::string> options;
    for (const std::string& option : c.options) options.push_back(fill(option));
    int taken = -1;
    if (c.clientPortTaken) {
        taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(clientPort));
        ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(0, listen(taken, 1));
    }
    EXPECT_EQ(1, run(options, env));
    if (taken >= 0) close(taken);

    const std::string portText = fill(c.portText);
    const std::string message = text(c.event, {portText, hostName(), c.reason});
    const std::string expectedEnd = text(25244) + "\n" + message + "\n";
    const std::string stderrText = readFile(errors);
    ASSERT_GE(stderrText.size(), expectedEnd.size()) << stderrText;
    EXPECT_EQ(expectedEnd, stderrText.substr(stderrText.size() - expectedEnd.size()));
    const std::string eventLine = " " + std::to_string(c.event) + " ";
    EXPECT_NE(std::string::npos, events().find(eventLine)) << events();
    EXPECT_NE(std::string::npos, events().find(message)) << events();
    EXPECT_EQ(std::string::npos, events().find(" 75060 ")) << events();
    EXPECT_TRUE(nothingListensOn(c.event == 75058 ? clientPort : adminPort));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsTest,
    ::testing::Values(
        BadSettings{"AdminPortAboveTheRange", {{"LUM_ADMIN_PORT", "70000"}}, {"-s", "{S}"}, false, 75058, "70000",
                    ADMIN_REASON},
        BadSettings{"AdminPortZero", {{"LUM_ADMIN_PORT", "0"}}, {"-s", "{S}"}, false, 75058, "0", ADMIN_REASON},
        BadSettings{"AdminPortNegative", {{"LUM_ADMIN_PORT", "-5"}}, {"-s", "{S}"}, false, 75058, "-5",
                    ADMIN_REASON},
        BadSettings{"AdminPortMissing", {}, {"-s", "{S}"}, false, 75058, "", ADMIN_REASON},
        BadSettings{"ClientPortZero", {{"LUM_ADMIN_PORT", "{A}"}}, {"-s", "0"}, false, 75057, "0", SDK_REASON},
        // A leading zero is read in base 10: the admin port passes and the
        // client port is the one refused.
        BadSettings{"LeadingZeroAdminPortIsTaken", {{"LUM_ADMIN_PORT", "08080"}, {"LUM_SDK_PORT", "0"}}, {}, false,
                    75057, "0", SDK_REASON},
        BadSettings{"ClientPortInUse", {{"LUM_ADMIN_PORT", "{A}"}, {"LUM_SDK_PORT", "{S}"}}, {}, true, 75057, "{S}",
                    PORT_IN_USE}),
    [](const ::testing::TestParamInfo<BadSettings>& info) { return std::string(info.param.name); });

// The environment wins over -a and -s (a leading zero is read in base 10);
// the client port sends the name handshake; the listeners, the event and
// the orchestration registrations show in the log, the event file and the
// orchestration trace.
TEST_F(LumProcessTest, StartsOnItsPortsAndSaysSo) {
    const int adminPort = testing_util::freeLoopbackPort();
    const int clientPort = testing_util::freeLoopbackPort();
    start({"-a", "1", "-s", "1"},
          {{"LUM_ADMIN_PORT", std::to_string(adminPort)}, {"LUM_SDK_PORT", "0" + std::to_string(clientPort)}});
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();

    const int fd = connectTo(clientPort);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(hostName(), readFrameBody(fd));
    close(fd);

    EXPECT_TRUE(logHas("OrkManager::init(): LUM will accept ORK connections on: "));
    EXPECT_TRUE(logHas("OrkManager::init(): LUM will accept SDK connections on: " + hostName() + ":" +
                       std::to_string(clientPort)));
    EXPECT_NE(std::string::npos,
              events().find(text(75060, {hostName(), std::to_string(adminPort), std::to_string(clientPort)})))
        << events();
    // The keep-alive consumer, then the three listener addresses in their order.
    const int orkPort = listenerPort("ORK");
    std::vector<std::string> registered;
    for (const testing_util::FakeRudCall& call : rud.calls("rud_register2"))
        registered.push_back(call.get("name") + " " + call.get("description"));
    const std::string host = hostName();
    EXPECT_EQ((std::vector<std::string>{"LUM_SDK_/KeepAlive /KeepAlive",
                                        "LUM_SDK " + host + ":" + std::to_string(clientPort),
                                        "LUM_ADMIN " + fullHostName() + ":" + std::to_string(adminPort),
                                        "LUM_ORK " + host + ":" + std::to_string(orkPort)}),
              registered);
}

// A manager that fails to start stops the director: status 1 after the
// clean-up, message 25244 and the error's text, no "started" event.
TEST_F(LumProcessTest, AManagerThatCannotStartStopsTheDirector) {
    rud.script("answer rud_register2 0 0");   // the keep-alive consumer
    rud.script("answer rud_register2 -1 24");  // the client address
    const int clientPort = testing_util::freeLoopbackPort();
    EXPECT_EQ(1, run({}, {{"LUM_ADMIN_PORT", std::to_string(testing_util::freeLoopbackPort())},
                          {"LUM_SDK_PORT", std::to_string(clientPort)}}));
    const std::string refused =
        text(33002, {"LUM_SDK", "NULL", hostName() + ":" + std::to_string(clientPort), "", "fake rud error 24"});
    const std::string expectedEnd = text(25244) + "\n" + refused + "\n";
    const std::string stderrText = readFile(errors);
    ASSERT_GE(stderrText.size(), expectedEnd.size()) << stderrText;
    EXPECT_EQ(expectedEnd, stderrText.substr(stderrText.size() - expectedEnd.size()));
    EXPECT_EQ(std::string::npos, stderrText.find(text(25243)));
    EXPECT_EQ(std::string::npos, events().find(" 75060 ")) << events();
    EXPECT_TRUE(logHas("ERROR lum.LumDaemon - Code[S33002]"));
}

// The registration listener takes the stack owner's processes only: a peer
// of another user is closed unanswered with a WARN line naming its address,
// while one of our own user gets the handshake.
TEST_F(LumProcessTest, TheInternalListenerRefusesAnotherUser) {
    start({}, {{"LUM_ADMIN_PORT", std::to_string(testing_util::freeLoopbackPort())},
               {"LUM_SDK_PORT", std::to_string(testing_util::freeLoopbackPort())}});
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    const int orkPort = listenerPort("ORK");
    ASSERT_GT(orkPort, 0);

    const int own = connectTo(orkPort);
    ASSERT_GE(own, 0);
    EXPECT_EQ(hostName(), readFrameBody(own));
    close(own);

    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as nobody";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = connectTo(orkPort);
        _exit(fd < 0 ? 3 : closedUnanswered(fd) ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(logHas("WARN tranzo.ChannelAcceptor - ChannelAcceptor::accept_CB() : connection from 127.0.0.1:"));
    EXPECT_TRUE(logHas("(user 65534) refused"));
}

// An enabled pre-start application whose session manager never registers:
// at start-up its consumer is registered and a slot asked for; the grant
// starts the manager with the command line of its profile; after its
// 2-second start-up time-out the container gets signal 7, the time-out is
// logged twice, and the next housekeeping pass gives the slot back (kind 1)
// and asks for a new one.
TEST_F(LumProcessTest, APreStartedManagerThatNeverRegistersIsStoppedAndReplaced) {
    writeProfile(home + "/profiles", "enabled", "preapp", "/pre", true,
                 "<ORK startUpTimeout=\"2\"><osType name=\"Linux64\" startCmd=\"/stack/bin/ork-never\"/></ORK>");
    rud.script("answer rud_alloc 0 0 text=alloc-pre");
    rud.script("answer rud_startcontainer 0 0 text=ctr-pre");
    start({}, {{"LUM_ADMIN_PORT", std::to_string(testing_util::freeLoopbackPort())},
               {"LUM_SDK_PORT", std::to_string(testing_util::freeLoopbackPort())}});
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    // The slot is granted once asked for: the consumer registers at start-up,
    // before the pre-start asks, and a grant before the ask is given back.
    ASSERT_TRUE(rud.waitForCalls("rud_alloc", 1)) << log();
    rud.script("fire LUM_SDK_/pre addResource alloc-pre /pre h1:1:type=Linux64");

    ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 1)) << log();
    const std::string command = rud.calls("rud_startcontainer")[0].get("command");
    testing_util::RegexMatch parts;
    ASSERT_TRUE(testing_util::regexMatch(command, parts, testing_util::Regex("\"/stack/bin/ork-never\" -i (\\S+) -u (\\S+) -a preapp")))
        << command;
    const std::string orkId = parts[1];
    EXPECT_EQ(hostName() + ":" + std::to_string(listenerPort("ORK")), parts[2].str());

    ASSERT_TRUE(rud.waitForCalls("rud_signalcontainer", 1, 6000)) << log();
    EXPECT_EQ("ctr-pre", rud.calls("rud_signalcontainer")[0].get("containerId"));
    EXPECT_EQ("7", rud.calls("rud_signalcontainer")[0].get("signal"));
    const std::string warn = "WARN lum.orkManager.Ork - Ork::stateTimeOut: ORK(" + orkId +
                             ") for consumer: /pre timed out in state <Starting> after 2 seconds\n";
    EXPECT_TRUE(eventually([&] {
        const std::string text = log();
        const size_t first = text.find(warn);
        return first != std::string::npos && text.find(warn, first + 1) != std::string::npos;
    }));

    // The housekeeping pass runs every 5 seconds.
    ASSERT_TRUE(rud.waitForCalls("rud_realloc", 1, 8000)) << log();
    const std::vector<testing_util::FakeRudCall> releases = rud.calls("rud_release");
    ASSERT_EQ(1u, releases.size());
    EXPECT_EQ("alloc-pre", releases[0].get("allocId"));
    EXPECT_EQ("h1:1", releases[0].get("host"));
    EXPECT_EQ("1", releases[0].get("mode"));
    EXPECT_EQ("alloc-pre", rud.calls("rud_realloc")[0].get("allocId"));
    EXPECT_EQ("1", rud.calls("rud_realloc")[0].get("maximum"));
    const std::vector<testing_util::FakeRudCall> calls = rud.calls();
    std::vector<std::string> order;
    for (const testing_util::FakeRudCall& call : calls)
        if (call.function == "rud_signalcontainer" || call.function == "rud_release" || call.function == "rud_realloc")
            order.push_back(call.function);
    EXPECT_EQ((std::vector<std::string>{"rud_signalcontainer", "rud_release", "rud_realloc"}), order);
}

struct AuditCase {
    const char* name;
    bool withHome;
    const char* auditDirectory;  // ANK_AUDIT_LOGDIR under the stack folder, or null
    const char* level;           // of the log line, with the catalogue text of the id (the directory its argument)
    int32_t messageId;
    const char* expectedFile;    // under the stack folder, null for none
};

void PrintTo(const AuditCase& c, std::ostream* out) { *out << c.name; }

class AuditLogTest : public LumStackTest, public ::testing::WithParamInterface<AuditCase> {};

// With LUM_AUDIT_LOG on in any letter case: the audit log goes to
// ANK_AUDIT_LOGDIR, else next to KELO_HOME, owner-only; without either there
// is none, and the director starts all the same.
TEST_P(AuditLogTest, TheAuditLogGoesWhereItsSettingsSay) {
    const AuditCase& c = GetParam();
    std::map<std::string, std::string> env = {{"LUM_ADMIN_PORT", std::to_string(testing_util::freeLoopbackPort())},
                                              {"LUM_SDK_PORT", std::to_string(testing_util::freeLoopbackPort())},
                                              {"LUM_AUDIT_LOG", "oN"},
                                              {"LUM_LOG_PROPERTY_FILE", logConfig}};
    if (!c.withHome) {
        env["KELO_HOME"] = "";
        env["ANK_SEC_CONF"] = home + "/conf,10";  // the users, found without KELO_HOME
    }
    std::string directory;
    if (c.auditDirectory) {
        directory = stack.file(c.auditDirectory);
        env["ANK_AUDIT_LOGDIR"] = directory;
    } else {
        directory = home + "/../audits";
    }
    start({}, env);
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    EXPECT_TRUE(logHas(std::string(c.level) + " lum.LumDaemon - Daemon::initAuditLog(): " +
                       text(c.messageId, {directory})))
        << log();
    if (c.expectedFile) {
        struct stat info {};
        ASSERT_EQ(0, stat(stack.file(c.expectedFile).c_str(), &info)) << c.expectedFile;
        EXPECT_EQ(0600u, info.st_mode & 0777u);
    } else {
        EXPECT_FALSE(testing_util::fileExists(stack.file("audits/application.audit.log")));
    }
    // Without KELO_HOME the profiles live in the working folder (the stack folder here).
    if (!c.withHome) {
        EXPECT_TRUE(testing_util::fileExists(stack.file("profiles")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuditLogTest,
    ::testing::Values(
        AuditCase{"NextToTheStackFolder", true, nullptr, "WARN", 25309, "audits/application.audit.log"},
        AuditCase{"InTheOrchestrationsFolder", true, "orchestration-audits", "INFO", 25308,
                  "orchestration-audits/application.audit.log"},
        AuditCase{"NoFolderNoAuditLog", false, nullptr, "WARN", 25304, nullptr}),
    [](const ::testing::TestParamInfo<AuditCase>& info) { return std::string(info.param.name); });

}  // namespace
