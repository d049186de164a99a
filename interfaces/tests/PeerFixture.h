#ifndef INTERFACES_TESTS_PEERFIXTURE_H
#define INTERFACES_TESTS_PEERFIXTURE_H

// The common part of the two-process tests: this process with the TCP driver
// loaded, a serving peer program started on a free loopback port that prints
// one line per event into a file the test reads, and this process's channel
// to it (or to a raw listener of the test). A subclass releases what it built
// on the channel in its own TearDown and then calls this one, which ends the
// channel, stops the peer by closing its input and unloads the driver.

#include "messaging/core/ChannelConnector.h"
#include "testing/ChildProcess.h"
#include "messaging/tests/CoreTestSupport.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "messaging/core/Protocol.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace interfacetest {

class PeerFixture : public ::testing::Test {
protected:
    static const int PEER_WAIT_MS = 30000;

    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void SetUp() override {
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
        io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    }

    void TearDown() override {
        if (channel) channel->destroy();
        if (connector) connector->destroy();
        if (peer) {
            peer->closeInput();
            EXPECT_EQ(0, peer->wait());
        }
        // The driver's end aborts what its channels still have under way and
        // delivers every callback still due before it returns.
        tranzo::fini();
    }

    // Starts the peer program with its arguments, a free port as the last
    // one, and waits for its "ready".
    void startPeer(std::vector<std::string> argv) {
        port = testing_util::freeLoopbackPort();
        argv.push_back(std::to_string(port));
        peer.reset(new testing_util::ChildProcess(argv, {}, "", folder.file("peer.out")));
        ASSERT_TRUE(waitForPeerLine("ready"));
    }

    std::vector<std::string> peerLines() const {
        std::vector<std::string> lines;
        std::istringstream text(testing_util::readFile(folder.file("peer.out")));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    size_t peerLineCount(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : peerLines()) n += l == line;
        return n;
    }
    // Waits until the peer has printed the line that many times.
    bool waitForPeerLine(const std::string& line, size_t times = 1, int timeoutMs = PEER_WAIT_MS) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (peerLineCount(line) >= times) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The first peer line starting with the prefix; "" on time-out.
    std::string peerLineStarting(const std::string& prefix, int timeoutMs = PEER_WAIT_MS) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (const std::string& line : peerLines())
                if (line.compare(0, prefix.size(), prefix) == 0) return line;
            if (std::chrono::steady_clock::now() >= deadline) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // This process's channel of that name to 127.0.0.1:<toPort>.
    void connectTo(const std::string& name, int toPort) {
        connector = new tranzo::ChannelConnector(io);
        channel = new tranzo::Channel(name.c_str(), io);
        ASSERT_EQ(0, connector->connect(("tranzo:TCPIPv4||127.0.0.1:" + std::to_string(toPort)).c_str(), channel,
                                        connected.get(), 5000));
    }
    void waitConnected() {
        ASSERT_TRUE(connected->waitFor(coretest::Event::CONNECT, 1));
        ASSERT_EQ(0, connected->events(coretest::Event::CONNECT)[0].code);
    }

    // A raw peer of the test that has accepted this process's channel of
    // that name and completed the handshake as "raw".
    int rawAcceptedPeer(coretest::RawSocket& listener, int listenPort, const std::string& name) {
        connectTo(name, listenPort);
        const int fd = coretest::rawAccept(listener.fd);
        std::string bytes;
        EXPECT_TRUE(coretest::readExactly(fd, 16 + name.size(), bytes));
        EXPECT_TRUE(coretest::writeAll(fd, coretest::frame(tranzo::typeHash(tranzo::handshakeType()), "raw")));
        waitConnected();
        return fd;
    }

    // A raw connection to the peer program, which accepts as peerName, that
    // has completed the handshake as "raw".
    int rawPeerConnection(const std::string& peerName) {
        const int fd = coretest::rawConnect(port);
        std::string handshake;
        EXPECT_TRUE(coretest::readExactly(fd, 16 + peerName.size(), handshake));
        EXPECT_TRUE(coretest::writeAll(fd, coretest::frame(tranzo::typeHash(tranzo::handshakeType()), "raw")));
        return fd;
    }

    testing_util::TempDir folder;
    std::unique_ptr<testing_util::ChildProcess> peer;
    int port = 0;
    tranzo::IODriver* io = nullptr;
    tranzo::ChannelConnector* connector = nullptr;
    tranzo::Channel* channel = nullptr;
    coretest::RecorderRef connected;
};

}  // namespace interfacetest

#endif
