#ifndef MESSAGING_TESTS_LARGEFRAMEPROBE_H
#define MESSAGING_TESTS_LARGEFRAMEPROBE_H

// Frames announcing 1 GiB against a real process's messaging listener: four
// peers before the name handshake (a frame may hold a name and no more, so
// each is closed), then one peer after it that sends 4 MiB of its announced
// gibibyte (memory comes as bytes do, or the process closes it). The
// process's resident memory must stay within PROBE_RESIDENT_SLACK of where it
// started, then and once the peer has gone.
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/core/Protocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace coretest {

// What a peer without credential may leave a process holding.
const uint64_t PROBE_RESIDENT_SLACK = 50u << 20;

// A loopback connection the probe closes when it goes.
struct ProbePeer {
    explicit ProbePeer(int port) : fd(rawConnect(port)) {}
    ~ProbePeer() {
        if (fd >= 0) close(fd);
    }
    // True when the other side closed within the time (what it sent first is read away).
    bool closedWithin(int timeoutMs) const {
        char chunk[4096];
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
            if (recv(fd, chunk, sizeof chunk, 0) <= 0) return true;
        }
    }
    int fd;
};

// Reads the process's handshake frame and answers it with a made-up name:
// false when the greeting did not come.
inline bool completeNameHandshake(int fd, const std::string& madeUpName) {
    char greeting[tranzo::Protocol::HEADER_SIZE];
    if (recv(fd, greeting, sizeof greeting, MSG_WAITALL) != static_cast<ssize_t>(sizeof greeting)) return false;
    uint32_t nameLength = 0;
    std::memcpy(&nameLength, greeting + 8, 4);
    if (nameLength >= 4096u) return false;
    std::string name(nameLength, '\0');
    if (nameLength > 0 && recv(fd, &name[0], nameLength, MSG_WAITALL) != static_cast<ssize_t>(nameLength)) return false;
    return writeAll(fd, frame(tranzo::typeHash(tranzo::handshakeType()), madeUpName));
}

inline void expectLargeFramesTakeNoMemory(int port, const std::function<uint64_t()>& resident) {
    const uint32_t handshake = tranzo::typeHash(tranzo::handshakeType());
    const uint64_t before = resident();
    ASSERT_GT(before, 0u);
    {
        std::vector<std::unique_ptr<ProbePeer>> peers;
        for (int i = 0; i < 4; ++i) {
            peers.emplace_back(new ProbePeer(port));
            ASSERT_GE(peers.back()->fd, 0) << "port " << port;
            ASSERT_TRUE(writeAll(peers.back()->fd, header(0, 1u << 30, handshake) + "name"));
        }
        for (auto& peer : peers) EXPECT_TRUE(peer->closedWithin(3000)) << "a frame beyond a name before the handshake";
    }
    EXPECT_LT(resident(), before + PROBE_RESIDENT_SLACK) << before;

    ProbePeer peer(port);
    ASSERT_GE(peer.fd, 0);
    ASSERT_TRUE(completeNameHandshake(peer.fd, "peer"));
    // A process with a smaller frame limit may close the connection before
    // all of it is sent: what counts is the memory it took meanwhile.
    (void)writeAll(peer.fd, header(0, 1u << 30, tranzo::typeHash("T::a")) + std::string(4u << 20, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(resident(), before + PROBE_RESIDENT_SLACK) << before;
}

}  // namespace coretest

#endif
