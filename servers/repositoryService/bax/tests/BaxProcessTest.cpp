// The bax program as the local agent and an operator meet it: its options,
// the settings it refuses (with their events and texts), a start on its
// port with the "BAX_DEPLOY" registration, its defaults and its stop.
#include "servers/repositoryService/bax/tests/BaxStack.h"
#include "messaging/tests/LargeFrameProbe.h"
#include "testing/ProcessMemory.h"

#include "messaging/core/FullHostName.h"
#include "base/VorUtil.h"
#include "common/wire/VorVersion.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace bax_test;

const std::string USAGE =
    "Usage: bax [-h] [-V] [-p <port number>] [-d <repository directory>] [-l <log configuration>]\n";
const std::string PORT_REASON =
    "Invalid value specified for BAX port. Port must be a number in the range of 1 - 65535.";

class BaxProcessTest : public BaxStackTest {};

struct OptionCase {
    const char* name;
    std::vector<std::string> options;
    bool banner;  // else the usage
    int status = 0;
    std::string error = "";  // standard error
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class BaxOptionTest : public BaxStackTest, public ::testing::WithParamInterface<OptionCase> {};

// Each option that ends the process does so at once: a request with status
// 0, a mistake with 1 and the option named.
TEST_P(BaxOptionTest, EndsAtOnceWithItsStatus) {
    const OptionCase& c = GetParam();
    EXPECT_EQ(c.status, run(c.options));
    if (c.status != 0) {
        EXPECT_EQ(c.error, readFile(errors));
    }
    if (c.banner) {
        EXPECT_EQ(0u, readFile(output).find("Voralis ")) << readFile(output);
        EXPECT_NE(std::string::npos, readFile(output).find(std::string("\n") + vor::noticeLine() + "\n"));
    } else {
        EXPECT_EQ(USAGE, readFile(output));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, BaxOptionTest,
    ::testing::Values(OptionCase{"HelpBeforeDirectory", {"-h", "-d", "x"}, false},
                      OptionCase{"BannerAfterDirectory", {"-d", "x", "-V"}, true},
                      OptionCase{"UnknownOption", {"-Z"}, false, 1, "bax: unknown option -Z.\n"},
                      OptionCase{"ValueMissing", {"-p"}, false, 1, "bax: the option -p needs a value.\n"},
                      OptionCase{"HelpAfterOperands", {"a", "-l", "x.properties", "b", "-h"}, false}),
    [](const ::testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

struct BadPort {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> options;
    std::string portText;
};

void PrintTo(const BadPort& c, std::ostream* out) { *out << c.name; }

class BadPortTest : public BaxStackTest, public ::testing::WithParamInterface<BadPort> {};

// Status 1, event 75061 with the port text, message 85002 and the error's
// text at the end of standard error; nothing is registered.
TEST_P(BadPortTest, StopsTheStartWithEvent75061) {
    const BadPort& c = GetParam();
    std::map<std::string, std::string> env = c.env;
    env.emplace("REPOSITORY_SERVICE_PORT", "");
    EXPECT_EQ(1, run(c.options, env));
    const std::string reason = text(75061, {c.portText, hostName(), PORT_REASON});
    EXPECT_NE(std::string::npos, readFile(errors).find(text(85002) + "\n" + reason + "\n")) << readFile(errors);
    EXPECT_NE(std::string::npos, events().find(reason)) << events();
    EXPECT_TRUE(rud.calls("rud_register2").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ports, BadPortTest,
    ::testing::Values(BadPort{"NoPort", {}, {}, ""}, BadPort{"Zero", {{"REPOSITORY_SERVICE_PORT", "0"}}, {}, "0"},
                      BadPort{"AboveRange", {}, {"-p", "65536"}, "65536"},
                      BadPort{"Negative", {}, {"-p", "-5"}, "-5"},
                      BadPort{"NotANumber", {{"REPOSITORY_SERVICE_PORT", "12ab"}}, {}, "12ab"}),
    [](const ::testing::TestParamInfo<BadPort>& info) { return std::string(info.param.name); });

// -p wins over the environment; the service listens there, publishes
// "<full host name>:<port>" as BAX_DEPLOY, raises 75063 and stops with 0.
TEST_F(BaxProcessTest, StartsOnTheOptionPortAndPublishesIt) {
    const int port = testing_util::freeLoopbackPort();
    start({"-p", std::to_string(port), "-l", logConfig}, {{"REPOSITORY_SERVICE_PORT", "6000"}});
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    EXPECT_FALSE(nothingListensOn(port));
    ASSERT_TRUE(rud.waitForCalls("rud_register2", 1));
    std::vector<std::string> registered;
    for (const testing_util::FakeRudCall& call : rud.calls("rud_register2"))
        registered.push_back(call.get("name") + " " + call.get("description"));
    EXPECT_EQ((std::vector<std::string>{"BAX_DEPLOY " + std::string(tranzo::getFullHostName()) + ":" +
                                        std::to_string(port)}),
              registered);
    EXPECT_NE(std::string::npos, events().find(text(75063, {hostName(), std::to_string(port)}))) << events();
    EXPECT_TRUE(logHas("Repository Service will accept connections on: " + std::to_string(port)));
    // Nine workers wait; the stop lets them end before the service goes down.
    EXPECT_EQ(0, stop());
    EXPECT_TRUE(logHas("Repository Service is down"));
    EXPECT_TRUE(logHas("Exit Deamon::startup()"));
}

// The repository's messaging port under frames that announce 1 GiB, before
// and after the name handshake: no memory taken up front, and it serves on.
TEST_F(BaxProcessTest, FramesAnnouncingAGibibyteTakeNoMemory) {
    const int port = testing_util::freeLoopbackPort();
    start({"-p", std::to_string(port), "-l", logConfig});
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    coretest::expectLargeFramesTakeNoMemory(port,
                                            [&] { return testing_util::processMemory(bax->pid()).resident; });
    EXPECT_EQ(0, kill(bax->pid(), 0)) << "the repository service is still running";
    EXPECT_EQ(0, stop());
}

// Blanks around the port are accepted; the storage root defaults to
// KELO_HOME/.cache, created 0700.
TEST_F(BaxProcessTest, AcceptsBlanksAroundThePort) {
    const int port = testing_util::freeLoopbackPort();
    start({}, {{"REPOSITORY_SERVICE_PORT", " " + std::to_string(port) + " "}});
    ASSERT_TRUE(waitStarted()) << readFile(errors);
    EXPECT_FALSE(nothingListensOn(port));
    struct stat info {};
    ASSERT_EQ(0, stat((home + "/.cache").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_EQ(0, stop());
}

// Without KELO_HOME the storage root is the working folder's ".cache".
TEST_F(BaxProcessTest, WithoutKeloHomeTheStorageRootIsInTheWorkingFolder) {
    const int port = testing_util::freeLoopbackPort();
    start({"-p", std::to_string(port), "-l", logConfig}, {{"KELO_HOME", ""}});
    ASSERT_TRUE(waitStarted()) << readFile(errors);
    struct stat info {};
    ASSERT_EQ(0, stat((work + "/.cache").c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_EQ(0, stop());
}

// A port another socket holds: 75061 "Port is in use.", status 1.
TEST_F(BaxProcessTest, APortInUseStopsTheStart) {
    const int port = testing_util::freeLoopbackPort();
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(taken, 1));
    EXPECT_EQ(1, run({"-p", std::to_string(port)}));
    close(taken);
    const std::string reason = text(75061, {std::to_string(port), hostName(), "Port is in use."});
    EXPECT_NE(std::string::npos, readFile(errors).find(text(85002) + "\n" + reason + "\n")) << readFile(errors);
    EXPECT_NE(std::string::npos, events().find(reason)) << events();
    EXPECT_EQ(std::string::npos, readFile(errors).find(text(85001)));
}

// A storage root that cannot be created: 75062 with the root, host and user.
TEST_F(BaxProcessTest, AnUnusableStorageRootStopsTheStart) {
    // Under a plain file: no user, root included, can make it.
    const std::string blocker = stack.file("blocker");
    testing_util::writeFile(blocker, "");
    const std::string root = blocker + "/repo";
    EXPECT_EQ(1, run({"-p", std::to_string(testing_util::freeLoopbackPort()), "-d", root}));
    EXPECT_NE(std::string::npos, events().find(text(75062, {root, hostName(), vor::getUserName().c_str()})))
        << events();
}

}  // namespace

namespace {

using namespace bax_test;

struct AuditCase {
    const char* name;
    const char* value;
    bool fileMade;
};

void PrintTo(const AuditCase& c, std::ostream* out) { *out << c.name; }

class AuditSettingTest : public BaxStackTest, public ::testing::WithParamInterface<AuditCase> {};

// Only "ON" in any case sets up KELO_HOME/../audits/repositoryservice.audit.log, mode 0600.
TEST_P(AuditSettingTest, OnlyOnMakesTheAuditFile) {
    const AuditCase& c = GetParam();
    start({"-p", std::to_string(testing_util::freeLoopbackPort())}, {{"BAX_AUDIT_LOG", c.value}});
    ASSERT_TRUE(waitStarted()) << readFile(errors);
    const std::string file = stack.file("audits/repositoryservice.audit.log");
    struct stat info {};
    EXPECT_EQ(c.fileMade, stat(file.c_str(), &info) == 0);
    if (c.fileMade) { EXPECT_EQ(0600u, info.st_mode & 0777); }
    EXPECT_EQ(0, stop());
}

INSTANTIATE_TEST_SUITE_P(Values, AuditSettingTest,
                         ::testing::Values(AuditCase{"On", "on", true}, AuditCase{"Upper", "ON", true},
                                           AuditCase{"Yes", "yes", false}, AuditCase{"One", "1", false}),
                         [](const ::testing::TestParamInfo<AuditCase>& info) { return std::string(info.param.name); });

class BaxSettingsTest : public BaxStackTest {};

// An audit directory that cannot be made: warning 85038, the service runs.
TEST_F(BaxSettingsTest, AnUnusableAuditDirectoryIsAWarningOnly) {
    const std::string blocker = stack.file("blocker");
    testing_util::writeFile(blocker, "");
    const std::string directory = blocker + "/audits";
    start({"-p", std::to_string(testing_util::freeLoopbackPort())},
          {{"BAX_AUDIT_LOG", "On"}, {"ANK_AUDIT_LOGDIR", directory}});
    ASSERT_TRUE(waitStarted()) << readFile(errors);
    EXPECT_TRUE(logHas("Daemon::initAuditLog(): " + text(85038, {directory})));
    EXPECT_EQ(0, stop());
}

// A cache size that is no number hands 0 on: the cache keeps its own
// capacity and says nothing; a number is taken.
TEST_F(BaxSettingsTest, ACacheSizeThatIsNoNumberKeepsTheDefault) {
    start({"-p", std::to_string(testing_util::freeLoopbackPort())}, {{"REPOSITORY_CACHE_SIZE", "abc"}});
    ASSERT_TRUE(waitStarted()) << readFile(errors);
    EXPECT_EQ(0, stop());
    EXPECT_EQ(std::string::npos, log().find(text(85019, {"0"})));
    const std::string firstLog = log();
    EXPECT_EQ(std::string::npos, firstLog.find("repository.cachefile")) << firstLog;
    std::remove(errors.c_str());
    start({"-p", std::to_string(testing_util::freeLoopbackPort())}, {{"REPOSITORY_CACHE_SIZE", "300MB"}});
    ASSERT_TRUE(waitStarted()) << readFile(errors);
    EXPECT_EQ(0, stop());
    EXPECT_NE(std::string::npos, log().find(text(85019, {"300"}))) << log();
}

}  // namespace
