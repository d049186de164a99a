// Completion-port channels: listeners and their port ranges, accepting,
// opening, reuse of closed records and an exhausted pool.
#include "ank/base/tests/IocpPeers.h"

#include "ank/base/tests/ChanPeers.h"
#include "testing/FreePort.h"
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace iocp_test;
using ankbase_test::StderrToFile;

namespace {

// A socket bound to every address on the port, so that nobody else binds it.
struct HeldPort {
    int fd = -1;
    explicit HeldPort(int port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << port;
    }
    ~HeldPort() { close(fd); }
};

// Three consecutive free ports (the shared counter gives them out in turn).
int threeFreePorts() {
    for (int tries = 0; tries < 50; ++tries) {
        const int first = testing_util::freeLoopbackPort();
        if (testing_util::freeLoopbackPort() == first + 1 && testing_util::freeLoopbackPort() == first + 2)
            return first;
    }
    return 0;
}

char* iocpChannelTestCopyOf(const std::string& bytes) {
    char* data = static_cast<char*>(std::malloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

}  // namespace

TEST(IocpListener, BindsTheFirstFreePortOfTheRange) {
    startLayer();
    const int first = threeFreePorts();
    ASSERT_NE(first, 0);
    {
        HeldPort held(first);
        IocpChannel* listener = nullptr;
        ASSERT_GE(_chanServerSocket2(first, first + 2, &listener), 0);
        // Bound to the second port: a client reaches it there.
        const int client = chan_test::connectLoopback(first + 1);
        EXPECT_GE(client, 0);
        EXPECT_TRUE(pollUntil([&] { return (listener->events & CHAN_EV_READY) != 0; }));
        IocpChannel* accepted = _chanAccept_(listener);
        ASSERT_NE(accepted, nullptr);
        EXPECT_EQ(accepted->kind, IOCP_CHAN_CONNECTION);
        close(client);
        closeAndWait(accepted);
        closeAndWait(listener);
    }
    HeldPort a(first), b(first + 1), c(first + 2);
    IocpChannel* none = nullptr;
    EXPECT_EQ(_chanServerSocket2(first, first + 2, &none), -1);
    EXPECT_EQ(none, nullptr);
    // The record taken for the attempt went back: nothing is left active.
    DList* active = nullptr;
    _chanPoll_(nullptr, nullptr, &active, 0);
    EXPECT_EQ(active->count, 0);
}

TEST(IocpListener, StaysReadyUntilTheLastConnectionIsTaken) {
    testing_util::TempDir dir;
    ListenerChannel listener;
    int clients[3];
    for (int& client : clients) client = chan_test::connectLoopback(listener.port);
    ASSERT_TRUE(pollUntil([&] { return listener.channel->recv->count == 3; }));
    IocpChannel* accepted[3] = {};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(listener.channel->events & CHAN_EV_READY) << i;
        accepted[i] = _chanAccept_(listener.channel);
        ASSERT_NE(accepted[i], nullptr);
        EXPECT_EQ(accepted[i]->state, CHAN_OPEN);
        EXPECT_NE(std::string(accepted[i]->peerText).find("@127.0.0.1"), std::string::npos) << accepted[i]->peerText;
    }
    EXPECT_EQ(listener.channel->events & CHAN_EV_READY, 0);
    {
        StderrToFile log(dir.file("log"));
        ankbase_test::startLogAfresh("IocpListener");
        EXPECT_EQ(_chanAccept_(listener.channel), nullptr);
        EXPECT_NE(log.text().find("_chanAccept_(): chanDequeue failed."), std::string::npos);
    }
    for (int i = 0; i < 3; ++i) {
        close(clients[i]);
        closeAndWait(accepted[i]);
    }
}

TEST(IocpOpen, ConnectsAndExchangesMessagesBothWays) {
    startLayer();
    chan_test::Listener server;
    chan_test::listenLoopback(server);
    sockaddr_in address = chan_test::loopback(server.port);
    IocpChannel* channel = _chanOpen_(reinterpret_cast<sockaddr*>(&address), 5000);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->kind, IOCP_CHAN_CONNECTION);
    EXPECT_EQ(_chanIsSSL_(channel), 0);
    EXPECT_EQ(std::string(channel->peerText), std::to_string(server.port) + "@127.0.0.1");
    const int peer = accept(server.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(_chanNoDelay_(channel), 0);

    ASSERT_TRUE(chan_test::writeAll(peer, framed("to the channel")));
    std::vector<std::string> got;
    ASSERT_TRUE(pollUntil([&] {
        got = drain(channel);
        return !got.empty();
    }));
    EXPECT_EQ(got, std::vector<std::string>{framed("to the channel")});

    const std::string reply = framed("to the peer", 4);
    ASSERT_EQ(chanEnqueBuf(channel, iocpChannelTestCopyOf(reply), static_cast<int>(reply.size())), 0);
    std::string read(reply.size(), '\0');
    ASSERT_TRUE(chan_test::readExactly(peer, &read[0], static_cast<int>(read.size())));
    EXPECT_EQ(read, reply);
    close(peer);
    closeAndWait(channel);
}

TEST(IocpOpen, FailsWithoutAnAddressOrAPeer) {
    startLayer();
    EXPECT_EQ(_chanOpen_(nullptr, 1000), nullptr);
    sockaddr_in address = chan_test::loopback(chan_test::closedPort());
    EXPECT_EQ(_chanOpen_(reinterpret_cast<sockaddr*>(&address), 5000), nullptr);
    DList* active = nullptr;
    _chanPoll_(nullptr, nullptr, &active, 0);
    EXPECT_EQ(active->count, 0);
}

TEST(IocpChannels, AClosedRecordIsTakenNext) {
    ListenerChannel listener;
    sockaddr_in address = chan_test::loopback(listener.port);
    IocpChannel* opened = _chanOpen_(reinterpret_cast<sockaddr*>(&address), 5000);
    ASSERT_NE(opened, nullptr);
    IocpChannel* accepted = acceptNext(listener.channel);
    ASSERT_NE(accepted, nullptr);
    const int acceptedNumber = accepted->chanNo;

    // Closed, but not yet freed: the next open takes another record.
    const int openedNumber = opened->chanNo;
    ASSERT_EQ(_chanClose_(opened), 0);
    EXPECT_EQ(opened->state, CHAN_DORMANT);
    EXPECT_TRUE(opened->events & CHAN_EV_CLOSING);
    ASSERT_TRUE(pollUntil([&] { return !isActive(opened); }));
    // The accepted end sees the reset as an error.
    ASSERT_TRUE(pollUntil([&] { return (accepted->events & CHAN_EV_ERROR) != 0; }));
    IocpChannel* again = _chanOpen_(reinterpret_cast<sockaddr*>(&address), 5000);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->chanNo, openedNumber);

    closeAndWait(accepted);
    IocpChannel* acceptedAgain = acceptNext(listener.channel);
    ASSERT_NE(acceptedAgain, nullptr);
    EXPECT_EQ(acceptedAgain->chanNo, acceptedNumber);
    closeAndWait(again);
    closeAndWait(acceptedAgain);
}

TEST(IocpChannels, AListenerClosedWithConnectionsWaitingClosesThem) {
    ListenerChannel listener;
    const int client = chan_test::connectLoopback(listener.port);
    ASSERT_TRUE(pollUntil([&] { return listener.channel->recv->count == 1; }));
    closeAndWait(listener.channel);
    listener.channel = nullptr;
    // The waiting connection was closed with its listener, not left open.
    timeval limit{30, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char byte;
    errno = 0;
    const ssize_t got = recv(client, &byte, 1, 0);
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << got << " " << errno;
    close(client);
}

TEST(IocpChannels, AnExhaustedPoolRefusesOpens) {
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < IOCP_MAX_CHANNELS + 256)
        GTEST_SKIP() << "the descriptor limit " << limit.rlim_max << " cannot hold the whole pool";
    startLayer();
    // The peer holds the other ends in a process of its own: it only
    // accepts (no allocation after the fork).
    chan_test::Listener server;
    chan_test::listenLoopback(server, SOMAXCONN);
    const pid_t peer = fork();
    ASSERT_GE(peer, 0);
    if (peer == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
        rlimit all = limit;
        all.rlim_cur = all.rlim_max;
        setrlimit(RLIMIT_NOFILE, &all);
        for (;;) accept(server.fd, nullptr, nullptr);
    }
    sockaddr_in address = chan_test::loopback(server.port);
    DList* active = nullptr;
    _chanPoll_(nullptr, nullptr, &active, 0);
    const int inUse = active->count;
    std::vector<IocpChannel*> opened;
    testing_util::TempDir dir;
    IocpChannel* refused = nullptr;
    {
        StderrToFile log(dir.file("log"));
        for (int i = 0; i <= IOCP_MAX_CHANNELS; ++i) {
            IocpChannel* channel = _chanOpen_(reinterpret_cast<sockaddr*>(&address), 10000);
            if (!channel) break;
            opened.push_back(channel);
        }
        refused = _chanOpen_(reinterpret_cast<sockaddr*>(&address), 10000);
        EXPECT_NE(log.text().find("_chanOpen_(): maxsock 15360 reached, refusing open socket"), std::string::npos);
    }
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(opened.size(), static_cast<size_t>(IOCP_MAX_CHANNELS - inUse));
    for (IocpChannel* channel : opened) _chanClose_(channel);
    EXPECT_TRUE(pollUntil(
        [&] {
            _chanPoll_(nullptr, nullptr, &active, 20);
            return active->count == inUse;
        },
        120000));
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
}
