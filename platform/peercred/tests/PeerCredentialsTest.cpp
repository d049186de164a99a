// The peer-credentials helper on real loopback connections that the test
// holds: both readers of the socket table, and the answer for a peer that
// has gone, a socket that is not TCP, and (as root) a peer of another user.
#include "platform/peercred/PeerCredentials.h"
#include "platform/peercred/SocketTable.h"

#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

using testing_util::eventually;

const uid_t NOBODY = 65534;

sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

sockaddr_in localEnd(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

sockaddr_in remoteEnd(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

int connectTo(const sockaddr_in& address) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// A listener on 127.0.0.1 at a port of the kernel's choice.
class PeerCredentialsTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
        ASSERT_EQ(0, listen(listener, 4));
        port = ntohs(localEnd(listener).sin_port);
    }
    void TearDown() override {
        for (int fd : {client, accepted, listener})
            if (fd >= 0) close(fd);
    }
    void connectAndAccept() {
        client = connectTo(loopback(port));
        ASSERT_GE(client, 0);
        accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(accepted, 0);
    }

    int listener = -1;
    int client = -1;
    int accepted = -1;
    uint16_t port = 0;
};

using Reader = peercred::TableAnswer (*)(const sockaddr_in&, const sockaddr_in&, uid_t&);

TEST_F(PeerCredentialsTest, BothEndsOfOurOwnConnectionBelongToUs) {
    connectAndAccept();
    EXPECT_EQ(geteuid(), peercred::peerUid(accepted));
    EXPECT_EQ(geteuid(), peercred::peerUid(client)) << "the client asks about the accepted socket";
    EXPECT_EQ(geteuid(), peercred::peerUid(localEnd(accepted), remoteEnd(accepted)));
    EXPECT_TRUE(peercred::isOwnerOrRoot(peercred::peerUid(accepted)));

    for (Reader reader : {&peercred::lookupByNetlink, &peercred::lookupByProcTable}) {
        uid_t uid = 12345;
        ASSERT_EQ(peercred::TableAnswer::OWNER, reader(localEnd(accepted), remoteEnd(accepted), uid));
        EXPECT_EQ(geteuid(), uid);
    }
}

TEST_F(PeerCredentialsTest, AddressPairWithoutASocketIsUnknown) {
    connectAndAccept();
    // The listener's own address as a peer: a listening socket is no peer.
    const sockaddr_in listening = localEnd(listener);
    sockaddr_in nowhere = loopback(1);
    for (Reader reader : {&peercred::lookupByNetlink, &peercred::lookupByProcTable}) {
        uid_t uid = 12345;
        EXPECT_EQ(peercred::TableAnswer::NO_OWNER, reader(localEnd(accepted), nowhere, uid));
        EXPECT_EQ(peercred::TableAnswer::NO_OWNER, reader(nowhere, listening, uid));
        EXPECT_EQ(12345u, uid);
    }
    EXPECT_FALSE(peercred::peerUid(localEnd(accepted), nowhere));
    EXPECT_FALSE(peercred::isOwnerOrRoot(std::nullopt));
}

// A client that wrote and closed at once leaves a socket that no process
// holds (as root this matters most: its table entry then shows uid 0).
TEST_F(PeerCredentialsTest, PeerThatClosedItsSocketIsUnknown) {
    connectAndAccept();
    close(client);
    client = -1;
    EXPECT_TRUE(eventually([&] { return !peercred::peerUid(accepted); }));
    uid_t uid = 0;
    EXPECT_NE(peercred::TableAnswer::OWNER, peercred::lookupByProcTable(localEnd(accepted), remoteEnd(accepted), uid));
}

TEST_F(PeerCredentialsTest, DescriptorThatIsNoTcpConnectionIsUnknown) {
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    EXPECT_FALSE(peercred::peerUid(pipeEnds[0]));
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    int udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in target = loopback(port);
    ASSERT_EQ(0, connect(udp, reinterpret_cast<sockaddr*>(&target), sizeof target));
    EXPECT_FALSE(peercred::peerUid(udp));
    close(udp);
    EXPECT_FALSE(peercred::peerUid(-1));
    EXPECT_FALSE(peercred::peerUid(listener)) << "a listening socket has no peer";
}

TEST_F(PeerCredentialsTest, PeerOfAnotherUserIsThatUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as nobody";
    int done[2];
    ASSERT_EQ(0, pipe(done));
    const sockaddr_in target = loopback(port);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child turns into nobody before it makes its socket, then holds
        // the connection until the test is done with it.
        close(done[1]);
        if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(2);
        int fd = connectTo(target);
        char byte;
        while (read(done[0], &byte, 1) < 0) {
        }
        _exit(fd >= 0 ? 0 : 3);
    }
    close(done[0]);
    accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(accepted, 0);
    const std::optional<uid_t> uid = peercred::peerUid(accepted);
    EXPECT_EQ(NOBODY, uid);
    EXPECT_FALSE(peercred::isOwnerOrRoot(uid));
    EXPECT_EQ("65534", peercred::uidText(uid));
    const peercred::InternalPeer peer = peercred::checkInternalPeer(accepted);
    EXPECT_FALSE(peer.admitted);
    EXPECT_EQ(NOBODY, peer.uid);
    close(done[1]);
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(PeerCredentialsTest, InternalListenerRuleAdmitsOurOwnPeerAndNamesIt) {
    connectAndAccept();
    const peercred::InternalPeer peer = peercred::checkInternalPeer(accepted);
    EXPECT_TRUE(peer.admitted);
    EXPECT_EQ(geteuid(), peer.uid);
    EXPECT_EQ("127.0.0.1:" + std::to_string(ntohs(localEnd(client).sin_port)), peer.address);

    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    for (int fd : {pipeFds[0], -1, listener}) {
        const peercred::InternalPeer refused = peercred::checkInternalPeer(fd);
        EXPECT_FALSE(refused.admitted) << fd;
        EXPECT_EQ("unknown", refused.address) << fd;
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// A peer on this host whose owner is no longer known (it closed its socket
// at once) is refused, also when its address is among the stack's hosts: on
// this host only the owner decides.
TEST_F(PeerCredentialsTest, InternalListenerRuleRefusesALocalPeerOfUnknownOwner) {
    peercred::setStackHosts({INADDR_LOOPBACK});
    connectAndAccept();
    close(client);
    client = -1;
    ASSERT_TRUE(eventually([&] { return !peercred::peerUid(accepted); }));
    const peercred::InternalPeer peer = peercred::checkInternalPeer(accepted);
    peercred::setStackHosts({});
    EXPECT_FALSE(peer.admitted);
    EXPECT_FALSE(peer.otherHost);
    EXPECT_FALSE(peer.uid);
}

TEST(PeerCredentialsRuleTest, ThisHostsAddresses) {
    in_addr address{};
    for (const char* text : {"127.0.0.1", "127.1.2.3"}) {
        ASSERT_EQ(1, inet_pton(AF_INET, text, &address));
        EXPECT_TRUE(peercred::isThisHost(address)) << text;
    }
    ASSERT_EQ(1, inet_pton(AF_INET, "192.0.2.1", &address));  // documentation range: never a host of ours
    EXPECT_FALSE(peercred::isThisHost(address));
}

// A peer of another host passes only with an address of the stack's hosts;
// until they are set, none does.
TEST(PeerCredentialsRuleTest, TheStacksHostsAreTheOnlyOtherHostsAdmitted) {
    in_addr first{}, second{};
    ASSERT_EQ(1, inet_pton(AF_INET, "192.0.2.7", &first));
    ASSERT_EQ(1, inet_pton(AF_INET, "192.0.2.8", &second));
    peercred::setStackHosts({});
    EXPECT_FALSE(peercred::isStackHost(first));
    peercred::setStackHosts({ntohl(first.s_addr)});
    EXPECT_TRUE(peercred::isStackHost(first));
    EXPECT_FALSE(peercred::isStackHost(second));
    peercred::setStackHosts({});
    EXPECT_FALSE(peercred::isStackHost(first));
}

TEST(PeerCredentialsRuleTest, OwnerOrRootAndTheTextOfAUid) {
    EXPECT_TRUE(peercred::isOwnerOrRoot(geteuid()));
    EXPECT_TRUE(peercred::isOwnerOrRoot(0u));
    EXPECT_EQ(geteuid() == NOBODY, peercred::isOwnerOrRoot(NOBODY));
    EXPECT_FALSE(peercred::isOwnerOrRoot(std::nullopt));
    EXPECT_EQ("unknown", peercred::uidText(std::nullopt));
    EXPECT_EQ("0", peercred::uidText(0u));
}

}  // namespace
