// The ready-made credential callback against the real director (lum) on
// loopback: its security layer checks the token the client library builds
// from the callback's answers. A wrong password is refused by the security
// layer; the right one passes it and the connect is then refused only for
// the application, which this director does not have.
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FakeRud.h"
#include "testing/FreePort.h"
#include "testing/GuardUsers.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "SDK/cpp/kelo.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

const int32_t AUTHENTICATION_FAILED = 90008;  // the security layer refused the token
const int32_t APPLICATION_UNKNOWN = 25015;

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

// The error code a connect through the callback fails with (0: it did not fail).
int32_t connectFailure(kelo::ConnectionSecurityCallback& callback) {
    try {
        kelo::KeloSmartPtr<kelo::Connection> connection(kelo::connect(nullptr, "app1", &callback));
    } catch (const kelo::KeloException& e) {
        return e.getErrorCode();
    }
    return 0;
}

TEST(DirectorCredentialTest, TheDirectorChecksTheCredentialsTheCallbackAnswers) {
    ASSERT_TRUE(testing_util::FakeRud::loaded());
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

    testing_util::ScopedEnv logging("KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING);
    testing_util::ScopedEnv bypass("APIDEBUG_BYPASS_RUD", "true");
    testing_util::ScopedEnv host("LUM_HOST", "127.0.0.1");
    testing_util::ScopedEnv port("LUM_PORT", std::to_string(clientPort).c_str());
    testing_util::ScopedEnv keloHome("KELO_HOME", home.c_str());
    kelo::initialize();
    {
        kelo::DefaultSecurityCallback wrong("alice", "not-her-password");
        EXPECT_EQ(AUTHENTICATION_FAILED, connectFailure(wrong));
        // The empty user name of null texts makes a token of no user,
        // which the director refuses.
        kelo::DefaultSecurityCallback nobody(nullptr, nullptr);
        EXPECT_EQ(AUTHENTICATION_FAILED, connectFailure(nobody));
        kelo::DefaultSecurityCallback alice("alice", "alice-pw");
        EXPECT_EQ(APPLICATION_UNKNOWN, connectFailure(alice));
    }
    kelo::uninitialize();
}

}  // namespace
