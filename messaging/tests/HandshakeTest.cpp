/*
 * Tests the exchange of names that opens a connection, from the accepting and from the connecting
 * end. The peer is mostly a raw socket, so a test decides which bytes arrive and when; some tests
 * run a second process instead. Results come back through callbacks as recorded events, so a test
 * first waits for an event and then reads it. A channel from a successful accept belongs to the
 * handler that kept it, one passed to connect() stays with the caller, and the test destroys both
 * kinds.
 */
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "testing/ChildProcess.h"
#include "messaging/tests/CoreFixture.h"
#include "testing/Eventually.h"
#include "testing/ProcessMemory.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using coretest::Clock;
using coretest::Event;
using coretest::frame;
using coretest::header;
using coretest::LogCollector;
using coretest::RawSocket;
using coretest::RecorderRef;
using tranzo::typeHash;

// Type hash that marks a frame as the handshake. It travels with its lowest byte first, so it
// shows up as A4 17 A2 0A in the expected bytes further down.
const uint32_t HANDSHAKE_HASH = 0x0AA217A4u;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Adds an outgoing connector to the base fixture. makeClient() stores it in the single member that
// TearDown() destroys, so a test calls makeClient() at most once, while the channel it returns is
// the test's own to destroy.
class HandshakeTest : public coretest::CoreFixture {
protected:
    void TearDown() override {
        // The connector was built on the fixture's io, so it goes before the base class cleans up.
        if (connector) connector->destroy();
        CoreFixture::TearDown();
    }

    // A channel named "cli" and a connector; the test keeps both.
    tranzo::Channel* makeClient(const char* name = "cli") {
        connector = new tranzo::ChannelConnector(io);
        return new tranzo::Channel(name, io);
    }

    tranzo::ChannelConnector* connector = nullptr;
};

// The owner-only option of internal listeners: a peer of this process's own
// user gets the handshake as usual.
TEST_F(HandshakeTest, AnOwnerOnlyAcceptorServesAPeerOfItsOwnUser) {
    RecorderRef handler;
    acceptor = new tranzo::ChannelAcceptor(url.c_str(), "abc", io);
    // Set before accept(), so that the very first connection already falls under the option.
    acceptor->setOwnerOnly(true);
    ASSERT_EQ(0, acceptor->addHandler(handler.get()));
    ASSERT_EQ(0, acceptor->accept(0));
    RawSocket peer(handshakenPeer("own", handler.get()));
    // The event is read without a wait: handshakenPeer() is relied on to return once the handler
    // has it.
    EXPECT_EQ(0, handler->events(Event::ACCEPT)[0].code);
    EXPECT_EQ("own", handler->events(Event::ACCEPT)[0].text);
}

// A peer of another user on this host is closed before a byte is sent,
// with a WARN line naming its address and user.
TEST_F(HandshakeTest, AnOwnerOnlyAcceptorClosesAPeerOfAnotherUserUnanswered) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as nobody";
    LogCollector log("tranzo.ChannelAcceptor", log4cxx::Level::getWarn());
    RecorderRef handler;
    acceptor = new tranzo::ChannelAcceptor(url.c_str(), "abc", io);
    acceptor->setOwnerOnly(true);
    ASSERT_EQ(0, acceptor->addHandler(handler.get()));
    ASSERT_EQ(0, acceptor->accept(0));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit() on all paths, so it never runs the parent's test cleanup.
    // It gives up the group before the user, because after setuid() it could no longer change the
    // group. Codes 2, 3 and 4 tell a failed switch, a failed connect and an unexpected read apart.
    if (child == 0) {
        // Exit 0 only when the connection ends without a single byte.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = coretest::rawConnect(port);
        if (fd < 0) _exit(3);
        char byte;
        // recv() returns 0 for an orderly end of the stream; a received byte gives 1 and a reset
        // gives -1, and both end in code 4.
        _exit(recv(fd, &byte, 1, 0) == 0 ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, WEXITSTATUS(status));
    ASSERT_TRUE(handler->waitFor(Event::ACCEPT, 1));
    EXPECT_EQ(-13, handler->events(Event::ACCEPT)[0].code);
    EXPECT_EQ(nullptr, handler->events(Event::ACCEPT)[0].channel);
    std::string line;
    ASSERT_TRUE(log.waitFor("WARN", "(user 65534) refused", &line));
    EXPECT_NE(std::string::npos, line.find("connection from 127.0.0.1:")) << line;
}

TEST_F(HandshakeTest, AServerSendsItsNameFirstOnEveryConnection) {
    RecorderRef handler;
    serve("abc", handler.get());
    // The length 3 sits at offset 8 and the hash at offset 12, which makes a header of 16 bytes,
    // plus 3 for the name. The size 19 has to be given because the text contains zero bytes. "abc"
    // is a literal of its own, since a, b and c are hex digits and would otherwise be read as part
    // of \x0A.
    const std::string expected(
        "\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\xA4\x17\xA2\x0A"
        "abc",
        19);
    for (int connection = 0; connection < 2; ++connection) {
        // The peer writes nothing, so the name has to come unasked.
        RawSocket peer(coretest::rawConnect(port));
        std::string bytes;
        ASSERT_TRUE(coretest::readExactly(peer.fd, 19, bytes));
        EXPECT_EQ(expected, bytes);
    }
}

TEST_F(HandshakeTest, HandlersLearnThePeersNameWithTheChannel) {
    RecorderRef first(true), second;
    serve("srv", first.get());
    ASSERT_EQ(0, acceptor->addHandler(second.get()));
    // 1 reports a handler that is already registered, 0 a new entry.
    EXPECT_EQ(1, acceptor->addHandler(second.get()));
    RawSocket peer(handshakenPeer("instance-7", first.get()));
    // handshakenPeer() watched the first handler; the second gets its event separately and needs
    // its own wait.
    ASSERT_TRUE(second->waitFor(Event::ACCEPT, 1));
    for (const Event& event : {first->events(Event::ACCEPT)[0], second->events(Event::ACCEPT)[0]}) {
        EXPECT_EQ(0, event.code);
        EXPECT_EQ("instance-7", event.text);
        EXPECT_NE(nullptr, event.channel);
    }
    // The first handler kept the channel: it is open.
    RecorderRef messages;
    tranzo::Channel* channel = first->events(Event::ACCEPT)[0].channel;
    ASSERT_EQ(0, channel->receive("T::a", messages.get(), 0));
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::a"), "hi")));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    channel->destroy();
}

TEST_F(HandshakeTest, APeerThatDoesNotCompleteTheHandshakeInTimeIsClosed) {
    // Shortened before the first connection, because each of the three cases runs into the limit.
    tranzo::setHandshakeTimeLimitMs(300);
    RecorderRef handler;
    serve("srv", handler.get());
    LogCollector log("tranzo.Channel", log4cxx::Level::getWarn());
    // Neither part of a header, 8 of its 16 bytes, nor a complete frame of another type may stop
    // the clock.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"says nothing", ""},
        {"sends half a header", header(0, 3, HANDSHAKE_HASH).substr(0, 8)},
        {"sends another type first", frame(typeHash("T::a"), "early")},
    };
    // The failures add up in one handler, so each case waits for one event more than the last and
    // then reads the newest.
    size_t count = 0;
    for (const Case& c : cases) {
        const Clock::time_point start = Clock::now();
        RawSocket peer(coretest::rawConnect(port));
        ASSERT_TRUE(coretest::writeAll(peer.fd, c.bytes)) << c.what;
        EXPECT_TRUE(coretest::waitForClose(peer.fd, 3000)) << c.what;
        // 250 leaves 50 ms of tolerance below the limit of 300; a much earlier close would have
        // had another cause.
        EXPECT_GE(msSince(start), 250) << c.what;
        ASSERT_TRUE(handler->waitFor(Event::ACCEPT, ++count)) << c.what;
        const Event failed = handler->events(Event::ACCEPT).back();
        EXPECT_NE(0, failed.code) << c.what;
        EXPECT_EQ("", failed.text) << c.what;
        EXPECT_EQ(nullptr, failed.channel) << c.what;
    }
    EXPECT_TRUE(log.contains("WARN", "no handshake from the peer within 300 ms, closing the connection."));
}

TEST_F(HandshakeTest, OnceTheHandshakeIsDoneTheTimeLimitNoLongerApplies) {
    tranzo::setHandshakeTimeLimitMs(200);
    RecorderRef handler(true), messages;
    // The receive is posted while the handler takes the channel over, so the test thread does not
    // have to do it before the peer sends.
    handler->onChannel = [&](tranzo::Channel* channel) { channel->receive("T::a", messages.get(), 0); };
    serve("srv", handler.get());
    RawSocket peer(handshakenPeer("peer", handler.get()));
    // 500 ms is well past the limit of 200: a timer still running would have closed the connection
    // by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::a"), "late but welcome")));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(0, messages->events(Event::RECEIVE)[0].code);
    handler->events(Event::ACCEPT)[0].channel->destroy();
}

// Before a peer has said who it is, a frame may hold a name and no more:
// the connection closes at once, long before the handshake's time limit.
TEST_F(HandshakeTest, AFrameAboveTheHandshakeLimitBeforeTheHandshakeClosesAtOnce) {
    RecorderRef handler;
    serve("srv", handler.get());
    // The announced length decides, whatever the type. 4097 is the smallest refused length; 4096
    // is accepted at the end of the test.
    struct Case {
        const char* what;
        uint32_t hash;
        uint32_t length;
    } cases[] = {
        {"a handshake announcing 1 GiB", HANDSHAKE_HASH, 1u << 30},
        {"another type announcing 1 GiB", typeHash("T::a"), 1u << 30},
        {"a handshake one byte above the limit", HANDSHAKE_HASH, tranzo::DEFAULT_HANDSHAKE_FRAME_LIMIT + 1},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        // One collector per case, so a matching line cannot stem from an earlier case.
        LogCollector log("tranzo.Protocol");
        // Virtual size also counts memory that is reserved but never touched, so setting aside the
        // announced 1 GiB would show.
        const uint64_t before = testing_util::processMemory(getpid()).virtualSize;
        RawSocket peer(coretest::rawConnect(port));
        // Just four bytes follow the header, so the refusal has to come from the announcement and
        // cannot wait for the body.
        ASSERT_TRUE(coretest::writeAll(peer.fd, header(0, c.length, c.hash) + "some")) << c.what;
        EXPECT_TRUE(coretest::waitForClose(peer.fd, 3000)) << c.what;
        ASSERT_TRUE(handler->waitFor(Event::ACCEPT, ++count)) << c.what;
        EXPECT_NE(0, handler->events(Event::ACCEPT).back().code) << c.what;
        EXPECT_TRUE(log.contains("ERROR", "above the maximum 4096")) << c.what;
        EXPECT_LT(testing_util::processMemory(getpid()).virtualSize, before + coretest::ANNOUNCED_FRAME_SLACK) << c.what;
    }
    // A name within the limit still completes the handshake.
    RecorderRef named(true);
    // The first handler stays registered; named is the one that keeps the channel, so the test
    // destroys the channel found in its event.
    acceptor->addHandler(named.get());
    RawSocket peer(handshakenPeer(std::string(tranzo::DEFAULT_HANDSHAKE_FRAME_LIMIT, 'n'), named.get()));
    EXPECT_EQ(std::string(tranzo::DEFAULT_HANDSHAKE_FRAME_LIMIT, 'n'), named->events(Event::ACCEPT)[0].text);
    named->events(Event::ACCEPT)[0].channel->destroy();
}

// After the handshake the full maximum holds, but a frame's memory comes as
// its bytes do: a peer announcing 1 GiB and sending a few MiB costs a few MiB.
TEST_F(HandshakeTest, AfterTheHandshakeAnAnnouncedGibibyteTakesOnlyTheMemoryThatArrived) {
    RecorderRef handler(true), messages;
    handler->onChannel = [&](tranzo::Channel* channel) { channel->receive("T::a", messages.get(), 0); };
    serve("srv", handler.get());
    RawSocket peer(handshakenPeer("peer", handler.get()));
    // Measured after the handshake, so that what the connection itself takes up is not counted.
    const uint64_t before = testing_util::processMemory(getpid()).virtualSize;
    ASSERT_TRUE(coretest::writeAll(peer.fd, header(0, 1u << 30, typeHash("T::a"))));
    const std::string part(1 << 20, 'p');
    // 4 MiB of the announced 1 GiB: the frame stays incomplete, so no receive may be reported for
    // it.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(coretest::writeAll(peer.fd, part));
    // The socket is read on: the last piece written has left the send queue
    // once the peer acknowledged it, so the reader holds the bytes by now.
    ASSERT_TRUE(testing_util::eventually([&] {
        // The ioctl's result is checked along with the value, so a failed call that leaves unsent
        // at 0 does not pass for an empty queue.
        int unsent = 0;
        return ioctl(peer.fd, TIOCOUTQ, &unsent) == 0 && unsent == 0;
    }));
    EXPECT_LT(testing_util::processMemory(getpid()).virtualSize, before + coretest::ANNOUNCED_FRAME_SLACK);
    EXPECT_EQ(0u, messages->count(Event::RECEIVE));
    // A complete large frame still arrives whole.
    RawSocket second(handshakenPeer("second", handler.get(), 2));
    // The second connection is needed because bytes written to the first would count as the body
    // of its unfinished frame. Three chunks and 11 bytes make the body span several chunks and end
    // in a partly filled one.
    const std::string big(3 * tranzo::Protocol::BODY_CHUNK + 11, 'b');
    ASSERT_TRUE(coretest::writeAll(second.fd, frame(typeHash("T::a"), big)));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    // Compared inside EXPECT_TRUE, so a mismatch does not print both bodies.
    EXPECT_TRUE(messages->events(Event::RECEIVE)[0].body == big);
    for (const Event& accepted : handler->events(Event::ACCEPT)) accepted.channel->destroy();
}

// A peer that holds its address's limit of unfinished handshakes cannot lock
// out a new connection from that address: the oldest unfinished one goes.
TEST_F(HandshakeTest, APeerHoldingTooManyUnfinishedHandshakesLosesTheOldestToANewOne) {
    tranzo::setPendingHandshakesPerPeer(2);
    RecorderRef handler(true);
    serve("srv", handler.get());
    LogCollector log("tranzo.ChannelAcceptor", log4cxx::Level::getWarn());
    std::string greeting;
    RawSocket first(coretest::rawConnect(port)), second(coretest::rawConnect(port));
    // The greeting shows that the server has taken the connection on. Both are therefore counted
    // as unfinished before the third one connects.
    ASSERT_TRUE(coretest::readExactly(first.fd, 16, greeting));
    ASSERT_TRUE(coretest::readExactly(second.fd, 16, greeting));
    RawSocket third(coretest::rawConnect(port));
    ASSERT_TRUE(coretest::readExactly(third.fd, 16, greeting));
    EXPECT_TRUE(coretest::waitForClose(first.fd, 3000));
    ASSERT_TRUE(handler->waitFor(Event::ACCEPT, 1));
    EXPECT_EQ(-10053, handler->events(Event::ACCEPT)[0].code);
    EXPECT_TRUE(log.contains("WARN", "2 connections from 127.0.0.1 have not finished their handshake: the oldest is "
                                     "closed for a new one"));
    // The newest finishes its handshake as a real client would.
    ASSERT_TRUE(coretest::readExactly(third.fd, 3, greeting));
    // The name's 3 bytes complete the greeting, whose 16 header bytes were read above.
    ASSERT_TRUE(coretest::writeAll(third.fd, frame(HANDSHAKE_HASH, "third")));
    ASSERT_TRUE(handler->waitFor(Event::ACCEPT, 2));
    // Event 0 was the failure of the first connection, so the third one's success is event 1.
    EXPECT_EQ(0, handler->events(Event::ACCEPT)[1].code);
    EXPECT_EQ("third", handler->events(Event::ACCEPT)[1].text);
    // Many more: each takes the place of the oldest, and the lines stay few.
    std::vector<std::unique_ptr<RawSocket>> more;
    // With a limit of 2, second and more[0] fill the places, more[1] puts out second, more[2] puts
    // out more[0], and so on. more[19] puts out more[17], which leaves 18 and 19 waiting.
    for (int i = 0; i < 20; ++i) {
        more.emplace_back(new RawSocket(coretest::rawConnect(port)));
        ASSERT_TRUE(coretest::readExactly(more.back()->fd, 16, greeting)) << i;
    }
    EXPECT_TRUE(coretest::waitForClose(second.fd, 3000));
    EXPECT_TRUE(coretest::waitForClose(more[17]->fd, 3000));
    const std::vector<std::string> warnings = log.messagesAt("WARN");
    // 20 connections were put out, one by third and 19 in the loop, yet a single warning is
    // expected: repeated ones are held back.
    EXPECT_EQ(1, std::count_if(warnings.begin(), warnings.end(), [](const std::string& line) {
                  return line.find("have not finished their handshake") != std::string::npos;
              }));
    handler->events(Event::ACCEPT)[1].channel->destroy();
}

TEST_F(HandshakeTest, AConnectorLearnsThePeersNameForFullAndBareUrls) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    const std::string bare = "127.0.0.1:" + std::to_string(listenPort);
    // makeClient() is called for its connector; the loop gives each target a channel of its own.
    tranzo::Channel* unused = makeClient();
    unused->destroy();
    for (const std::string& target : {"tranzo:TCPIPv4+x+K=V||" + bare, bare}) {
        tranzo::Channel* channel = new tranzo::Channel("cli", io);
        RecorderRef handler;
        // 0 says that the attempt has started. Whether it succeeds is known when the callback
        // comes.
        ASSERT_EQ(0, connector->connect(target.c_str(), channel, handler.get(), 0)) << target;
        RawSocket peer(coretest::rawAccept(listener.fd));
        std::string bytes;
        // The connecting side also sends its name without waiting: 16 header bytes and the 3 of
        // "cli", before the peer has written anything.
        ASSERT_TRUE(coretest::readExactly(peer.fd, 19, bytes)) << target;
        EXPECT_EQ(frame(HANDSHAKE_HASH, "cli"), bytes) << target;
        ASSERT_TRUE(coretest::writeAll(peer.fd, frame(HANDSHAKE_HASH, "srv")));
        ASSERT_TRUE(handler->waitFor(Event::CONNECT, 1)) << target;
        const Event connected = handler->events(Event::CONNECT)[0];
        EXPECT_EQ(0, connected.code) << target;
        EXPECT_EQ("srv", connected.text) << target;
        EXPECT_EQ(channel, connected.channel) << target;
        // The channel is connected and the caller's.
        ACE_Message_Block* body = coretest::block("x");
        EXPECT_EQ(0, channel->send("T::a", body, handler.get(), nullptr, 0));
        // The test drops its own reference right after send(), so the channel may not count on the
        // caller to keep the data alive.
        body->release();
        ASSERT_TRUE(coretest::readExactly(peer.fd, 17, bytes)) << target;
        EXPECT_EQ(frame(typeHash("T::a"), "x"), bytes);
        channel->destroy();
        EXPECT_TRUE(coretest::waitForClose(peer.fd)) << target;
    }
}

TEST_F(HandshakeTest, WithAPreferredNetworkMaskTheConnectStillReachesThePeer) {
    testing_util::ScopedEnv mask("ANK_PREFERRED_IP_MASK", "127.0.0.0/8");
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    tranzo::Channel* channel = makeClient();
    RecorderRef handler;
    const std::string target = "tranzo:TCPIPv4||localhost:" + std::to_string(listenPort);
    ASSERT_EQ(0, connector->connect(target.c_str(), channel, handler.get(), 0));
    RawSocket peer(coretest::rawAccept(listener.fd));
    ASSERT_GE(peer.fd, 0);
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(HANDSHAKE_HASH, "srv")));
    ASSERT_TRUE(handler->waitFor(Event::CONNECT, 1));
    EXPECT_EQ(0, handler->events(Event::CONNECT)[0].code);
    channel->destroy();
}

TEST_F(HandshakeTest, APeerThatClosesRightAfterConnectingFailsTheConnect) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    tranzo::Channel* channel = makeClient();
    RecorderRef handler;
    ASSERT_EQ(0, connector->connect(("127.0.0.1:" + std::to_string(listenPort)).c_str(), channel, handler.get(), 0));
    // The TCP connection itself comes about; what fails is the handshake, and that has to surface
    // as a failed connect.
    close(coretest::rawAccept(listener.fd));
    ASSERT_TRUE(handler->waitFor(Event::CONNECT, 1));
    const Event failed = handler->events(Event::CONNECT)[0];
    EXPECT_NE(0, failed.code);
    EXPECT_EQ("", failed.text);
    // waitFor() proves at least one event. The pause gives a wrong second callback time to arrive
    // before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, handler->count(Event::CONNECT));
    // A failed connect leaves the channel with the caller, who still has to destroy it.
    channel->destroy();
}

TEST_F(HandshakeTest, AConnectorClosesASilentPeerAfterTheTimeLimit) {
    tranzo::setHandshakeTimeLimitMs(300);
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    tranzo::Channel* channel = makeClient();
    RecorderRef handler;
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(0, connector->connect(("127.0.0.1:" + std::to_string(listenPort)).c_str(), channel, handler.get(), 0));
    // The peer is accepted but never writes, so the close seen next comes from the connector's
    // side.
    RawSocket peer(coretest::rawAccept(listener.fd));
    EXPECT_TRUE(coretest::waitForClose(peer.fd, 3000));
    ASSERT_TRUE(handler->waitFor(Event::CONNECT, 1));
    EXPECT_NE(0, handler->events(Event::CONNECT)[0].code);
    EXPECT_GE(msSince(start), 250);
    channel->destroy();
}

TEST_F(HandshakeTest, CancellingAfterTheHandshakeBeganEndsWithoutACallback) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    tranzo::Channel* channel = makeClient();
    RecorderRef handler;
    ASSERT_EQ(0, connector->connect(("127.0.0.1:" + std::to_string(listenPort)).c_str(), channel, handler.get(), 0));
    RawSocket peer(coretest::rawAccept(listener.fd));
    std::string bytes;
    ASSERT_TRUE(coretest::readExactly(peer.fd, 19, bytes));
    // Our handshake is out; the connect is still waiting for the peer's.
    EXPECT_NE(-1, connector->cancel(channel));
    // The first cancel ended the pending connect; the second finds nothing and answers -1.
    EXPECT_EQ(-1, connector->cancel(channel));
    // The peer's late answer must not bring the cancelled connect back. The sleep gives a wrong
    // callback time to show up.
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(HANDSHAKE_HASH, "srv")));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(0u, handler->count(Event::CONNECT));
    // The channel stayed with its caller, who closes it.
    channel->destroy();
    EXPECT_TRUE(coretest::waitForClose(peer.fd));
    EXPECT_EQ(0u, handler->count(Event::CONNECT));
}

TEST_F(HandshakeTest, ConnectRefusesWhatItCannotStartAndReportsWhatFails) {
    tranzo::Channel* channel = makeClient();
    RecorderRef handler;
    {
        LogCollector log("tranzo.ChannelConnector");
        // A URL that cannot be parsed fails in the return value. An unreachable peer, below,
        // returns 0 and fails through the callback.
        EXPECT_EQ(-22, connector->connect("tranzo:X||", channel, handler.get(), 0));
        EXPECT_TRUE(log.contains("ALL", "ChannelConnector::connect() : ERROR in parsing connecting URL=tranzo:X||."));
    }
    // The refused call left nothing pending, so there is nothing to cancel.
    EXPECT_EQ(-1, connector->cancel(channel));
    // Nobody listens on the fixture's port: exactly one failed connect_CB.
    ASSERT_EQ(0, connector->connect(url.c_str(), channel, handler.get(), 0));
    ASSERT_TRUE(handler->waitFor(Event::CONNECT, 1));
    EXPECT_LT(handler->events(Event::CONNECT)[0].code, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, handler->count(Event::CONNECT));
    channel->destroy();
}

TEST_F(HandshakeTest, AnAcceptorForAnUnparsableUrlCannotAccept) {
    LogCollector log("tranzo.ChannelAcceptor");
    // A constructor returns no code, so the bad URL shows in the log line and in the -1 of the
    // calls that follow. The object exists all the same and has to be destroyed.
    tranzo::ChannelAcceptor* broken = new tranzo::ChannelAcceptor("tranzo:X||", "srv", io);
    EXPECT_TRUE(log.contains("ALL", "ChannelAcceptor::ChannelAcceptor() : ERROR in parsing URL=tranzo:X||."));
    EXPECT_EQ(-1, broken->accept(0));
    EXPECT_EQ(-1, broken->cancel());
    broken->destroy();
}

TEST_F(HandshakeTest, DestroyingAnAcceptorTellsEveryRemainingHandlerOnce) {
    RecorderRef first, second, removed;
    // This acceptor never starts to accept, and its handlers are told of its end nevertheless.
    tranzo::ChannelAcceptor* doomed = new tranzo::ChannelAcceptor(url.c_str(), "srv", io);
    ASSERT_EQ(0, doomed->addHandler(first.get()));
    ASSERT_EQ(0, doomed->addHandler(second.get()));
    ASSERT_EQ(0, doomed->addHandler(removed.get()));
    EXPECT_EQ(0, doomed->removeHandler(removed.get()));
    EXPECT_EQ(-1, doomed->removeHandler(removed.get()));
    EXPECT_EQ(0, doomed->destroy());
    for (coretest::Recorder* handler : {first.get(), second.get()}) {
        const auto events = handler->events(Event::ACCEPT);
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(-1, events[0].code);
        EXPECT_EQ("", events[0].text);
        EXPECT_EQ(nullptr, events[0].channel);
        // One reference is left, the one RecorderRef holds: the acceptor has given up its own.
        EXPECT_EQ(1, handler->references());
    }
    EXPECT_EQ(0u, removed->count(Event::ACCEPT));
}

TEST_F(HandshakeTest, TheConnectAddressNamesThePort) {
    RecorderRef handler;
    serve("srv", handler.get());
    ACE_CString connectAddress;
    ASSERT_EQ(0, acceptor->getConnectAddr(connectAddress));
    const std::string text = connectAddress.c_str();
    // Compared from the last colon on, because the host part depends on the machine.
    EXPECT_EQ(":" + std::to_string(port), text.substr(text.rfind(':'))) << text;
}

// ---- two processes ----

// Waits until the file holds the text; returns the file.
std::string waitForOutput(const std::string& path, const std::string& text, int timeoutMs = coretest::WAIT_MS) {
    const Clock::time_point start = Clock::now();
    std::string content;
    // Polls every 10 ms. When the time runs out, the text read last is returned, so the result
    // does not tell success and callers search it again.
    while (msSince(start) < timeoutMs) {
        content = testing_util::readFile(path);
        if (content.find(text) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return content;
}

TEST_F(HandshakeTest, TwoProcessesExchangeNamesAndMessages) {
    testing_util::TempDir dir;
    testing_util::ChildProcess server({MESSAGING_PEER, "serve", std::to_string(port), "srv"}, {}, "", dir.file("out"));
    // The child starts up on its own time, so its "ready" is awaited before the connect.
    ASSERT_NE(std::string::npos, waitForOutput(dir.file("out"), "ready").find("ready"));

    tranzo::Channel* channel = makeClient("cli");
    RecorderRef handler, messages;
    ASSERT_EQ(0, connector->connect(url.c_str(), channel, handler.get(), 5000));
    ASSERT_TRUE(handler->waitFor(Event::CONNECT, 1));
    EXPECT_EQ(0, handler->events(Event::CONNECT)[0].code);
    EXPECT_EQ("srv", handler->events(Event::CONNECT)[0].text);
    // The line break in the pattern keeps a longer name that begins with "cli" from matching.
    EXPECT_NE(std::string::npos, waitForOutput(dir.file("out"), "accepted 0 cli\n").find("accepted 0 cli\n"));

    // Posted before the ping goes out, so the answer finds a receiver waiting.
    ASSERT_EQ(0, channel->receive("Echo::pong", messages.get(), 0));
    ACE_Message_Block* body = coretest::block("hello across processes");
    ASSERT_EQ(0, channel->send("Echo::ping", body, handler.get(), nullptr, 0));
    body->release();
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    EXPECT_EQ("hello across processes", messages->events(Event::RECEIVE)[0].body);
    channel->destroy();
    // Closing the input comes before wait(): it is the sign to end that the test gives the child.
    server.closeInput();
    EXPECT_EQ(0, server.wait());
}

TEST_F(HandshakeTest, AProcessWithAnEmptyNameIsClosedByItsPeer) {
    RecorderRef handler;
    serve("srv", handler.get());
    LogCollector log("tranzo.Protocol");
    testing_util::TempDir dir;
    testing_util::ChildProcess client({MESSAGING_PEER, "connect", std::to_string(port), ""}, {}, "", dir.file("out"));
    // The child has to be gone before its output is read, or the file might still be incomplete.
    EXPECT_EQ(0, client.wait());
    const std::string output = testing_util::readFile(dir.file("out"));
    // Both sides send at once, so the empty-named side may still hear the
    // server's name; either way the server refuses it and closes.
    EXPECT_TRUE(output.find("connected -") != std::string::npos || output.find("closed -") != std::string::npos)
        << output;
    // The refusal happens in this process, independently of the child's exit, so the line is
    // awaited and not looked up once.
    EXPECT_TRUE(log.waitFor("ERROR", "Code[S61012]"));
    ASSERT_TRUE(handler->waitFor(Event::ACCEPT, 1));
    EXPECT_NE(0, handler->events(Event::ACCEPT)[0].code);
    EXPECT_EQ("", handler->events(Event::ACCEPT)[0].text);
}

}  // namespace
