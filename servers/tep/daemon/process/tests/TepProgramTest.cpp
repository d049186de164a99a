// The instance manager program as a session manager and a user run it.
#include "testing/Eventually.h"
#include "testing/ChildProcess.h"
#include "testing/FakeSessionManager.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "base/VorUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class MessagingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
    }
    void TearDown() override { tranzo::fini(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new MessagingEnvironment);

const int EXIT_WAIT_MS = 60000;

std::string urlOf(int port) { return "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(port); }

// A loopback listener that takes one connection and reads raw octets.
class RawListener {
public:
    RawListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int attempt = 0; attempt < 20 && !listening_; ++attempt) {
            port_ = testing_util::freeLoopbackPort();
            address.sin_port = htons(static_cast<uint16_t>(port_));
            listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 1) == 0;
        }
    }
    ~RawListener() {
        if (peer_ >= 0) ::close(peer_);
        ::close(fd_);
    }
    bool listening() const { return listening_; }
    int port() const { return port_; }
    // The first count octets of the connection ("" when none came in time).
    std::string read(size_t count, int timeoutMs) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, timeoutMs) != 1) return "";
        peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string octets;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (peer_ >= 0 && octets.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{peer_, POLLIN, 0};
            if (::poll(&readable, 1, 1000) != 1) continue;
            char buffer[64];
            const ssize_t n = ::recv(peer_, buffer, std::min(sizeof buffer, count - octets.size()), 0);
            if (n <= 0) break;
            octets.append(buffer, static_cast<size_t>(n));
        }
        return octets;
    }
    void closePeer() {
        if (peer_ >= 0) ::close(peer_);
        peer_ = -1;
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    int port_ = 0;
    bool listening_ = false;
};

std::string hex(const std::string& octets) {
    std::string text;
    char two[3];
    for (size_t i = 0; i < octets.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(octets[i]));
        text += two;
    }
    return text;
}

class TepProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ::mkdir(home.file("logs").c_str(), 0775)); }

    // The environment of a started instance manager: its own KELO_HOME and
    // event file.
    std::map<std::string, std::string> env() const {
        return {{"KELO_HOME", home.path()}, {"KELO_EVENT_FILE", home.file("events.log")}, {"POSIXLY_CORRECT", ""}};
    }
    // The lock files left in the stack's work/locks.
    std::vector<std::string> locks() const {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(home.file("work/locks"), error))
            found.push_back(entry.path().filename().string());
        return found;
    }
    std::string logFile(const std::string& application) const {
        return home.path() + "/logs/tep." + vor::getHostName().c_str() + "." + application + ".1.log";
    }

    testing_util::TempDir home;
};

TEST_F(TepProgramTest, CommandLines) {
    const std::string usage = std::string("Usage: ") + TEP_PROGRAM + " [-h] [-V] <-u OrkURL> <-i Id>\n";
    // A port nobody listens on.
    const std::string nobody = urlOf(testing_util::freeLoopbackPort());
    const std::string unreachable =
        "tep: the instance manager could not reach its session manager at " + nobody + " (its log says why)\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool posixlyCorrect;
        int status;
        std::string output;  // "?" : not compared; "banner": the version banner
    };
    const Case cases[] = {
        {"help", {"-h"}, false, 0, usage},
        {"help after an operand", {"operand", "-h"}, false, 0, usage},
        {"help after an operand, POSIXLY_CORRECT", {"operand", "-h"}, true, 0, usage},
        {"version with a URL", {"-V", "-u", "x"}, false, 0, "banner"},
        {"help word", {"--help"}, false, 0, usage},
        {"id without URL", {"-i", "x"}, false, 1, "tep: no session manager to serve: give its address with -u <OrkURL>\n" + usage},
        {"unknown option before -u", {"-z", "-u", nobody, "-i", "im1"}, false, 1, "tep: unknown option -z.\n" + usage},
        {"unknown word", {"--bogus", "-u", nobody}, false, 1, "tep: unknown option --bogus.\n" + usage},
        {"option without its argument", {"-u"}, false, 1, "tep: the option -u needs a value.\n" + usage},
        {"nobody listening", {"-u", nobody, "-i", "im1"}, false, 1, unreachable},
        {"nobody listening, -l, -a and options after an operand",
         {"operand", "-u", nobody, "-l", "/no/such/file", "-a", "A", "-i", "im1"}, true, 1, unreachable},
        {"nobody listening, no id", {"-u", nobody}, false, 1, unreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = home.file("out");
        std::vector<std::string> argv = {TEP_PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::map<std::string, std::string> variables = env();
        if (c.posixlyCorrect) variables["POSIXLY_CORRECT"] = "1";
        testing_util::ChildProcess tep(argv, variables, home.path(), out);
        EXPECT_EQ(c.status, tep.wait(EXIT_WAIT_MS));
        const std::string printed = testing_util::readFile(out);
        if (c.output == "banner")
            EXPECT_TRUE(testing_util::regexMatch(printed, testing_util::Regex("[^\\n]+ [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+, [^\\n]+\\n")))
                << printed;
        else
            EXPECT_EQ(c.output, printed);
    }
}

TEST_F(TepProgramTest, TheFirstOctetsNameTheInstanceManager) {
    RawListener listener;
    ASSERT_TRUE(listener.listening());
    testing_util::ChildProcess tep({TEP_PROGRAM, "-u", urlOf(listener.port()), "-i", "im1", "-a", "A"}, env(),
                                   home.path(), home.file("out"));
    EXPECT_EQ("01000000 00000000 03000000 a417a20a 696d31", hex(listener.read(19, EXIT_WAIT_MS)));
    listener.closePeer();
    EXPECT_EQ(1, tep.wait(EXIT_WAIT_MS));
}

TEST_F(TepProgramTest, RegistersAndStopsWhenDeregistered) {
    testing_util::FakeSessionManager fake;
    ASSERT_TRUE(fake.listening());
    testing_util::ChildProcess tep({TEP_PROGRAM, "-u", fake.url(), "-i", "im1", "-a", "A"}, env(), home.path(),
                                   home.file("out"));
    ASSERT_EQ("im1", fake.waitForInstanceManager(EXIT_WAIT_MS));
    ASSERT_TRUE(fake.waitForAnswersTo("Register", 1, EXIT_WAIT_MS));
    const testing_util::TepAnswer first = fake.answers().front();
    EXPECT_EQ("Register", first.method);
    EXPECT_EQ("im1", first.tepId);
    EXPECT_EQ(std::to_string(tep.pid()), first.tepInfo);
    EXPECT_EQ("4.0.0", first.version);

    ASSERT_EQ(0, fake.requests()->Deregister(int16_t(0)));
    EXPECT_EQ(0, tep.wait(EXIT_WAIT_MS));
    const std::string log = testing_util::readFile(logFile("A"));
    EXPECT_NE(std::string::npos, log.find(vor::messageText(40089).c_str())) << log;
    EXPECT_NE(std::string::npos, log.find(vor::messageText(40090).c_str())) << log;
    EXPECT_EQ(std::vector<std::string>{}, locks());
}

// The stop signals of an orderly stop (its starter's SIGTERM, an operator's
// ^C), while it serves or while it is already stopping after a Deregister:
// the instance manager stops as deregistered, ends with 0 and leaves no lock.
TEST_F(TepProgramTest, AStopSignalStopsItInOrder) {
    const struct {
        const char* name;
        int signal;
        bool deregisteredFirst;
    } cases[] = {{"SIGTERM", SIGTERM, false}, {"SIGINT", SIGINT, false}, {"SIGTERM after a Deregister", SIGTERM, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_util::FakeSessionManager fake;
        ASSERT_TRUE(fake.listening());
        testing_util::ChildProcess tep({TEP_PROGRAM, "-u", fake.url(), "-i", "im1", "-a", c.name}, env(), home.path(),
                                       home.file("out"));
        ASSERT_EQ("im1", fake.waitForInstanceManager(EXIT_WAIT_MS));
        ASSERT_TRUE(fake.waitForAnswersTo("Register", 1, EXIT_WAIT_MS));
        if (c.deregisteredFirst) {
            ASSERT_EQ(0, fake.requests()->Deregister(int16_t(0)));
        }
        ASSERT_EQ(0, ::kill(tep.pid(), c.signal));
        EXPECT_EQ(0, tep.wait(EXIT_WAIT_MS));
        const std::string log = testing_util::readFile(logFile(c.name));
        EXPECT_NE(std::string::npos, log.find(vor::messageText(40090).c_str())) << log;
        EXPECT_EQ(std::vector<std::string>{}, locks());
    }
}

// A hang-up is logged with the process's live objects and changes nothing:
// the instance manager still stops in order when deregistered.
TEST_F(TepProgramTest, AHangUpIsLoggedAndItGoesOn) {
    testing_util::FakeSessionManager fake;
    ASSERT_TRUE(fake.listening());
    testing_util::ChildProcess tep({TEP_PROGRAM, "-u", fake.url(), "-i", "im1", "-a", "H"}, env(), home.path(),
                                   home.file("out"));
    ASSERT_EQ("im1", fake.waitForInstanceManager(EXIT_WAIT_MS));
    ASSERT_TRUE(fake.waitForAnswersTo("Register", 1, EXIT_WAIT_MS));
    const std::string objects = "Counted objects alive in process " + std::to_string(tep.pid()) + ": ";
    for (int hangUp = 0; hangUp < 3; ++hangUp) {
        ASSERT_EQ(0, ::kill(tep.pid(), SIGHUP));
        EXPECT_TRUE(testing_util::eventually([&] {
            const std::string log = testing_util::readFile(logFile("H"));
            size_t count = 0;
            for (size_t at = log.find(objects); at != std::string::npos; at = log.find(objects, at + 1)) ++count;
            return count == static_cast<size_t>(hangUp + 1);
        }, EXIT_WAIT_MS)) << testing_util::readFile(logFile("H"));
    }
    ASSERT_EQ(0, fake.requests()->Deregister(int16_t(0)));
    EXPECT_EQ(0, tep.wait(EXIT_WAIT_MS));
}

TEST_F(TepProgramTest, ALostSessionManagerIsLoggedAndEndsWithAFailure) {
    testing_util::FakeSessionManager fake;
    ASSERT_TRUE(fake.listening());
    testing_util::ChildProcess tep({TEP_PROGRAM, "-u", fake.url(), "-i", "im1", "-a", "A"}, env(), home.path(),
                                   home.file("out"));
    ASSERT_EQ("im1", fake.waitForInstanceManager(EXIT_WAIT_MS));
    ASSERT_TRUE(fake.waitForAnswersTo("Register", 1, EXIT_WAIT_MS));
    fake.closeConnection();
    EXPECT_EQ(1, tep.wait(EXIT_WAIT_MS));
    const std::string log = testing_util::readFile(logFile("A"));
    EXPECT_TRUE(testing_util::regexSearch(log, testing_util::Regex(" ERROR [^\\n]* - Code\\[S40068\\]:"))) << log;
    EXPECT_NE(std::string::npos, log.find(vor::messageText(40090).c_str())) << log;
}

}  // namespace
