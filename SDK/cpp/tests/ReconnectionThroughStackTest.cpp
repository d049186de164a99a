// A long-lived client's reconnection through the real stack (a folder laid
// out by scripts/run.sh, the local agent, the director, the session manager
// and its instance managers on free loopback ports), with the token window
// of the security plug-in's parameter set to its shortest, one minute: the
// client's connection to the session manager is cut as a network fault
// would cut it, and the client, linked as a user's client is, reconnects by
// itself.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/ScopedEnv.h"
#include "testing/StackProfile.h"
#include "testing/StackTestHelpers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

const char* const APPLICATION = "reconnecting";
const char* const SESSION_TYPE = "reconnectionTest";
const int32_t AUTHENTICATION_FAILED = 90008;  // the director's refusal of a token

// The ports the process listens on (TCP, this network namespace).
std::set<int> listeningPorts(pid_t pid) {
    std::set<std::string> sockets;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* fds = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(fds)) {
            char target[64] = {};
            const std::string link = folder + "/" + entry->d_name;
            if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:[", 0) == 0)
                sockets.insert(std::string(target).substr(8, std::string(target).size() - 9));
        }
        ::closedir(fds);
    }
    std::set<int> ports;
    std::istringstream table(testing_util::readFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state == "0A" && sockets.count(inode)) ports.insert(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
    }
    return ports;
}

// The client program, driven line by line through its standard input; its
// answers come in order in its output file.
class Client {
public:
    Client(const testing_util::LocalStack& stack, const std::string& name, const std::string& password)
        : output_(stack.file(name + ".out")),
          process_({RECONNECTING_CLIENT, APPLICATION, "rtest", password, SESSION_TYPE},
                   // Only the reconnection to the same session manager: a
                   // client that gives it up fails rather than connecting anew.
                   {{"KELO_HOME", stack.path()}, {"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "0"}}, stack.path(),
                   output_) {}

    // The next answer, once it is whole (empty when none comes in time).
    std::string next(int timeoutMs = 120000) {
        std::string line;
        testing_util::eventually(
            [&] {
                const std::string all = testing_util::readFile(output_);
                const size_t end = all.find('\n', read_);
                if (end == std::string::npos) return false;
                line = all.substr(read_, end - read_);
                read_ = end + 1;
                return true;
            },
            timeoutMs);
        return line;
    }
    std::string ask(const std::string& command) {
        process_.writeInput(command + "\n");
        return next();
    }
    // The count of an answer "<word> <count>" to the command; -1 for any other answer.
    int count(const std::string& command) {
        const std::string answer = ask(command);
        const size_t blank = answer.find(' ');
        return blank == std::string::npos ? -1 : std::atoi(answer.c_str() + blank + 1);
    }
    int asked() { return count("asked"); }
    std::string output() const { return testing_util::readFile(output_); }
    int end() {
        process_.closeInput();
        return process_.wait(60000);
    }

private:
    std::string output_;
    testing_util::ChildProcess process_;
    size_t read_ = 0;
};

class ReconnectionThroughStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << testing_util::readFile(stack.file("layout.out"));
        const std::string profile = stack.file(std::string(APPLICATION) + ".xml");
        testing_util::writeFile(profile, testing_util::oneServiceProfile(APPLICATION, SESSION_TYPE, TEST_SERVICE));
        ASSERT_EQ(0, stack.addProfile(profile, stack.file("profile.out")))
            << testing_util::readFile(stack.file("profile.out"));
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "rtest", "rtest-pw",
                                               {std::string("1=/") + APPLICATION}));
        ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();
    }

    // Cuts the client's connections to the session manager.
    void cutFromSessionManager(Client& client) {
        pid_t manager = -1;
        for (pid_t pid : stack.processesInFolder()) {
            const std::string line = testing_util::readFile("/proc/" + std::to_string(pid) + "/cmdline");
            if (line.substr(0, line.find('\0')) == stack.file("bin/ork")) manager = pid;
        }
        ASSERT_NE(-1, manager);
        int broken = 0;
        for (int port : listeningPorts(manager)) broken += client.count("break " + std::to_string(port));
        ASSERT_GT(broken, 0) << client.output();
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    // Every process of the stack reads the plug-in's parameter: a one-minute window.
    testing_util::ScopedEnv window{"ANK_SEC_CONF", (stack.path() + "/conf,1").c_str()};
    testing_util::AgentStopAtEnd stop{stack};
};

// Connected longer than its token's window, the client is cut off: it makes
// a fresh token through its callback, gets its connection and session back
// at the same session manager and carries on.
TEST_F(ReconnectionThroughStackTest, AClientCutOffAfterItsTokensWindowReconnectsWithAFreshToken) {
    Client client(stack, "client", "rtest-pw");
    ASSERT_EQ("connected", client.next()) << client.output() << stack.agentOutput();
    ASSERT_EQ("done first", client.ask("task first"));
    const int askedAtConnect = client.asked();
    EXPECT_GE(askedAtConnect, 1);
    // The token of the connect ages past the window.
    std::this_thread::sleep_for(std::chrono::seconds(65));

    cutFromSessionManager(client);
    EXPECT_EQ("done second", client.ask("task second")) << client.output();
    EXPECT_GT(client.asked(), askedAtConnect);
    EXPECT_EQ(0, client.end()) << client.output();
}

// A callback that answers a wrong password by the time the client is cut
// off: the reconnection ends with the director's authentication refusal,
// which the client's next request reports, instead of retrying for minutes.
TEST_F(ReconnectionThroughStackTest, WrongCredentialsAtTheReconnectionEndItWithTheAuthenticationError) {
    Client client(stack, "client", "rtest-pw");
    ASSERT_EQ("connected", client.next()) << client.output() << stack.agentOutput();
    ASSERT_EQ("done first", client.ask("task first"));
    ASSERT_EQ("ok", client.ask("password not-the-password"));
    const int askedAtConnect = client.asked();

    cutFromSessionManager(client);
    const std::string answer = client.ask("task second");
    EXPECT_EQ(0u, answer.find("error code=" + std::to_string(AUTHENTICATION_FAILED) + " ")) << client.output();
    EXPECT_GT(client.asked(), askedAtConnect);
    EXPECT_EQ(0, client.end()) << client.output();
}

}  // namespace
