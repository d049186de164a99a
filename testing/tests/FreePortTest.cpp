// Ports handed to test processes that run side by side.
#include "testing/FreePort.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::freeLoopbackPort;

// A listening socket on 127.0.0.1 at the port, or -1; bound without asking to
// reuse the address, as a program that must have the port to itself would.
int listenOn(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0)) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// Each with a TMPDIR of its own, as tests of programs that honour it give them.
TEST(FreePortTest, ProcessesSideBySideAreGivenDifferentPorts) {
    const int processes = 4;
    const int portsEach = 100;
    testing_util::TempDir folders[processes];
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            setenv("TMPDIR", folders[i].path().c_str(), 1);
            for (int n = 0; n < portsEach; ++n) {
                const int port = freeLoopbackPort();
                if (write(channel[1], &port, sizeof port) != sizeof port) _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(channel[1]);
    std::vector<int> ports;
    int port = 0;
    while (read(channel[0], &port, sizeof port) == sizeof port) ports.push_back(port);
    close(channel[0]);
    for (pid_t child : children) {
        int status = -1;
        EXPECT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(static_cast<size_t>(processes * portsEach), ports.size());
    EXPECT_EQ(ports.size(), std::set<int>(ports.begin(), ports.end()).size()) << "a port was given twice";
}

TEST(FreePortTest, PortsLieOutsideTheEphemeralRangeAndCanBeListenedOn) {
    int low = 0;
    int high = 0;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    ASSERT_GT(high, low);
    for (int n = 0; n < 20; ++n) {
        const int port = freeLoopbackPort();
        EXPECT_TRUE(port < low || port > high) << port << " is in " << low << "-" << high;
        const int fd = listenOn(port);
        EXPECT_GE(fd, 0) << port;
        if (fd >= 0) close(fd);
    }
}

TEST(FreePortTest, PortInUseIsNotGiven) {
    // Ports are given out in turn: the ones after this are taken by listeners first.
    int first = freeLoopbackPort();
    while (first > 65535 - 20) first = freeLoopbackPort();  // past the band's end the turn starts again
    std::set<int> taken;
    std::vector<int> listeners;
    for (int port = first + 1; port <= first + 20; ++port) {
        const int fd = listenOn(port);
        if (fd < 0) continue;
        taken.insert(port);
        listeners.push_back(fd);
    }
    ASSERT_FALSE(taken.empty());
    for (int n = 0; n < 20; ++n) EXPECT_EQ(0u, taken.count(freeLoopbackPort()));
    for (int fd : listeners) close(fd);
}

}  // namespace

namespace {

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A link planted where the counter file goes is neither followed nor cut:
// the file it names keeps its bytes, and the port comes from elsewhere.
TEST(FreePortTest, TheCounterFileIsUsedOnlyWhenItIsAPlainFileOfItsOwn) {
    testing_util::TempDir dir;
    const std::string victim = dir.file("victim");
    std::ofstream(victim) << "precious bytes";
    const std::string symbolic = dir.file("symbolic"), hard = dir.file("hard"), plain = dir.file("plain");
    ASSERT_EQ(0, symlink(victim.c_str(), symbolic.c_str()));
    ASSERT_EQ(0, link(victim.c_str(), hard.c_str()));
    EXPECT_EQ(0, testing_util::nextCounterPort(symbolic, 20000, 20999));
    EXPECT_EQ(0, testing_util::nextCounterPort(hard, 20000, 20999));
    EXPECT_EQ("precious bytes", contentOf(victim));
    std::ofstream(plain) << "20500\n";
    EXPECT_EQ(20500, testing_util::nextCounterPort(plain, 20000, 20999));
    EXPECT_EQ(20501, testing_util::nextCounterPort(plain, 20000, 20999));
    EXPECT_EQ("20502\n", contentOf(plain));
    std::ofstream(plain) << "20999\n";
    EXPECT_EQ(20999, testing_util::nextCounterPort(plain, 20000, 20999));
    EXPECT_EQ("20000\n", contentOf(plain));
}

}  // namespace
