#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "servers/tep/daemon/service/InetSiHandler.h"
#include "testing/LogCollector.h"
#include "platform/peercred/PeerCredentials.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/service/tests/SiTestSupport.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

using namespace tep;

namespace {

const uid_t NOBODY = 65534;

// A connection to the port from another user: a child that turns into
// nobody before it makes its socket, and holds it until `hold` is closed.
// Gives the connection's local port, 0 when it could not be made.
uint16_t connectAsNobody(uint16_t port, pid_t& child, int& hold) {
    int ready[2];
    int holding[2];
    if (pipe(ready) != 0 || pipe(holding) != 0) return 0;
    child = fork();
    if (child == 0) {
        close(ready[0]);
        close(holding[1]);
        if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(2);
        const int handle = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        socklen_t length = sizeof address;
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
        const uint16_t own = ntohs(address.sin_port);
        if (write(ready[1], &own, sizeof own) != sizeof own) _exit(4);
        char ignored;
        while (read(holding[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(holding[0]);
    hold = holding[1];
    uint16_t own = 0;
    if (read(ready[0], &own, sizeof own) != sizeof own) own = 0;
    close(ready[0]);
    return own;
}

// Connections waiting on the listener to be accepted.
unsigned acceptQueueLength(int listener) {
    struct tcp_info info = {};
    socklen_t length = sizeof info;
    if (getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
    return info.tcpi_unacked;
}

TEST(SiPeerCheckTest, AnotherUsersConnectionIsClosedAndTheServiceStillRegisters) {
    ServiceProperty property("key", 1);
    property.setServiceName("svc");
    InetSiHandler handler;
    const uint16_t port = handler.init();
    testing_util::LogCollector log("tep.backend.InetSiHandler");

    pid_t stranger = -1;
    int hold = -1;
    std::unique_ptr<si_test::FakeServicePeer> inProcess;
    uint16_t strangerPort = 0;
    if (geteuid() == 0) {
        strangerPort = connectAsNobody(port, stranger, hold);
        ASSERT_NE(0, strangerPort);
    } else {
        // Without root no peer of another user can be made: the platform's
        // answer is faked for the test's own first connection.
        inProcess = std::make_unique<si_test::FakeServicePeer>(port);
        ASSERT_TRUE(inProcess->connected());
        ASSERT_TRUE(testing_util::eventually([&] { return acceptQueueLength(handler.getListenHandle()) == 1; }));
        handler.setPeerCheck([&strangerPort](int socket, std::string& address) {
            struct sockaddr_in peer = {};
            socklen_t length = sizeof peer;
            getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length);
            address = "127.0.0.1:" + std::to_string(ntohs(peer.sin_port));
            if (strangerPort == 0) {
                strangerPort = ntohs(peer.sin_port);
                return false;
            }
            return true;
        });
    }

    testing_util::TempDir dir;
    testing_util::ChildProcess sample({SAMPLE_SERVICE, "--trace", dir.file("trace")},
                                      {{"__TEP_LISTENPORT_", std::to_string(port)}});
    // Both wait to be accepted, the stranger first.
    ASSERT_TRUE(testing_util::eventually([&] { return acceptQueueLength(handler.getListenHandle()) == 2; }, 30000));
    EXPECT_EQ(0, handler.registerSi(property, 10));
    EXPECT_EQ(std::to_string(sample.pid()), property.getSiProcessId().c_str());
    std::string warning;
    EXPECT_TRUE(log.waitFor("WARN", "127.0.0.1:" + std::to_string(strangerPort), &warning, 0));
    if (geteuid() == 0) {
        EXPECT_NE(std::string::npos, warning.find("uid 65534")) << warning;
    }

    handler.close();
    EXPECT_EQ(0, sample.wait());
    if (hold >= 0) close(hold);
    if (stranger > 0) {
        int status = 0;
        waitpid(stranger, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

}  // namespace
