// A Java client (kelotest.ClientScenario on kelo.jar and the shipped
// libjnativekeloapi.so, under the JNI checker) in a process of its own,
// against a director and a session manager on loopback: the cluster
// stand-ins, whose session manager echoes each task input as its output,
// and the real director for the credential check.
#include "SDK/java/tests/JvmWarnings.h"

#include "testing/ChildProcess.h"
#include "testing/clusterstandin/ClusterStandInProcess.h"
#include "testing/Eventually.h"
#include "testing/FakeRud.h"
#include "testing/FreePort.h"
#include "testing/GuardUsers.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using StandIn = testing_util::ClusterStandIn;

bool accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Runs the scenario to its end: its exit status, and its output in *output.
int runScenario(const std::string& mode, const std::map<std::string, std::string>& env, std::string* output) {
    testing_util::TempDir dir;
    std::map<std::string, std::string> all{{"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING}, {"LUM_HOST", "127.0.0.1"}};
    all.insert(env.begin(), env.end());
    testing_util::ChildProcess client({JAVA_PROGRAM, "-Xcheck:jni", std::string("-Djava.library.path=") + JNI_LIBRARY_DIR, "-cp",
                                       JAVA_CLASSPATH, "kelotest.ClientScenario", mode},
                                      all, dir.path(), dir.file("output"));
    const int status = client.wait();
    *output = testing_util::readFile(dir.file("output"));
    return status;
}

TEST(JavaClientProcessTest, ClientExchangesMessagesAndBytesThroughTheStack) {
    testing_util::TempDir stack;
    ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "alice", "alice-pw"));
    StandIn manager({"manager"});
    StandIn director({"director", manager.address()}, {{"KELO_HOME", stack.path()}});
    manager.tell("echo-tasks");
    ASSERT_NE("", manager.awaitLine("steered echo-tasks"));

    for (const char* mode : {"exchange", "callback"}) {
        SCOPED_TRACE(mode);
        std::string output;
        EXPECT_EQ(0, runScenario(mode, {{"APIDEBUG_BYPASS_RUD", "true"}, {"LUM_PORT", std::to_string(director.port())}},
                                 &output))
            << output;
        EXPECT_NE(std::string::npos, output.find(std::string(mode) + " ok")) << output;
        EXPECT_FALSE(hasJvmWarning(output)) << output;
    }
    // The director's security layer found alice in the token the Java callback's answers made.
    EXPECT_NE("", director.awaitLine("connect ")) << director.output();
    EXPECT_NE(std::string::npos, director.output().find(" app1 alice id=")) << director.output();
}

TEST(JavaClientProcessTest, WrongPasswordIsRefusedByTheDirector) {
    // The director runs against the fake orchestration library (LD_LIBRARY_PATH of the test).
    testing_util::FakeRud rud;
    testing_util::TempDir stack;
    const std::string home = stack.file("home");
    mkdir(home.c_str(), 0700);
    mkdir((home + "/logs").c_str(), 0700);
    ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, home, "alice", "alice-pw"));
    const int clientPort = testing_util::freeLoopbackPort();
    testing_util::ChildProcess lum({LUM_PROGRAM},
                                   {{"KELO_HOME", home},
                                    {"LUM_SDK_PORT", std::to_string(clientPort)},
                                    {"LUM_ADMIN_PORT", std::to_string(testing_util::freeLoopbackPort())}},
                                   stack.path(), stack.file("lum.out"));
    ASSERT_TRUE(testing_util::eventually([&] { return accepts(clientPort); }, 60000))
        << testing_util::readFile(stack.file("lum.out"));

    std::string output;
    EXPECT_EQ(0, runScenario("wrong-password",
                             {{"APIDEBUG_BYPASS_RUD", "true"}, {"LUM_PORT", std::to_string(clientPort)}, {"KELO_HOME", home}},
                             &output))
        << output;
    // 90008: the security layer refused the token.
    EXPECT_NE(std::string::npos, output.find("refused 90008")) << output;
    EXPECT_FALSE(hasJvmWarning(output)) << output;
}

}  // namespace
