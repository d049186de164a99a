// Remote calls between two processes over loopback: the sending process
// uses the typed sender of the test interface, or a raw socket where the
// test must see or shape the bytes; the serving process is interfaces_peer.
#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/tests/PeerFixture.h"
#include "interfaces/tests/TestInterface.h"
#include "interfaces/tests/WirePattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>

namespace {

using clientiftest::matchesPattern;
using coretest::RawSocket;
using interfacetest::bodyOf;
using interfacetest::hexOf;

// Sends typed calls through an ITestEchoClient on an ITestEchoProxy and checks them at the far
// end, either as bytes on a raw socket or as lines that the peer process prints. Tests on raw
// bytes let the test play the peer: it listens, accepts the channel "tester" and reads frames of a
// 16-byte header and a body. The others start the peer first and then connect to it, by channel or
// by raw socket. openSender needs a connection under way, since it waits for the channel before it
// builds the proxy and the client on it.
class RemoteCallTest : public interfacetest::PeerFixture {
protected:
    // Goes from user to used: the client holds the proxy and the proxy the channel, which belongs
    // to the base fixture. Tests that work with a raw socket alone never call openSender, so both
    // pointers may be null here.
    void TearDown() override {
        if (client) client->destroy();
        if (proxy) proxy->destroy();
        PeerFixture::TearDown();
    }

    void startPeer() { PeerFixture::startPeer({INTERFACES_PEER, "serve"}); }

    // A typed sender on this process's channel "tester".
    void openSender() {
        // If the wait fails, the macro returns from openSender at once, and both pointers stay
        // null for TearDown to skip.
        ASSERT_NO_FATAL_FAILURE(waitConnected());
        proxy = new ITestEchoProxy(ITestEcho::InterfaceNameTable[0], channel);
        client = new ITestEchoClient(proxy);
    }

    ITestEchoProxy* proxy = nullptr;
    ITestEchoClient* client = nullptr;
};

TEST_F(RemoteCallTest, ACallTravelsUnderTheHashOfInterfaceAndMethodWithItsArgumentsAsBody) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    // The accepted socket stands in for the peer, so whatever the channel sends can be read here
    // byte by byte.
    RawSocket raw(rawAcceptedPeer(listener, listenPort, "tester"));
    openSender();

    ASSERT_EQ(0, client->say("ab", 7));
    std::string bytes;
    ASSERT_TRUE(coretest::readExactly(raw.fd, 16, bytes));
    uint32_t length = 0, hash = 0;
    // Bytes 8 to 11 of the header hold the body's length and bytes 12 to 15 the hash. Both are
    // copied out in the host's byte order, and memcpy spares the string's buffer any alignment
    // demand.
    std::memcpy(&length, bytes.data() + 8, 4);
    std::memcpy(&hash, bytes.data() + 12, 4);
    EXPECT_EQ(tranzo::typeHash("ITestEcho::say"), hash);
    // 16 is 4 for the byte order mark and its padding, 4 for the text's length, 3 for "ab" with
    // its terminator, 1 of padding and 4 for the number.
    ASSERT_EQ(16u, length);
    ASSERT_TRUE(coretest::readExactly(raw.fd, length, bytes));
    EXPECT_TRUE(matchesPattern("01 ?????? 03000000 616200 ?? 07000000", bytes)) << hexOf(bytes);
}

// The header goes into room the call's first buffer keeps in front of the
// body: a call filled again in place and a body grown past its first buffer
// still arrive whole, each behind its own header.
TEST_F(RemoteCallTest, ARefilledCallAndABodyOfSeveralBuffersArriveWholeBehindTheirHeaders) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    RawSocket raw(rawAcceptedPeer(listener, listenPort, "tester"));
    openSender();

    auto* refilled = new ITestEcho::say_Call("ab", 7);
    refilled->remarshal("xyz", 1);
    // The expected bytes have to be taken before the send, because the call no longer belongs to
    // the test afterwards.
    const std::string refilledBody = bodyOf(*refilled);
    ASSERT_EQ(0, proxy->send(refilled, client));  // the client's notify deletes it
    const TestPoint longPoint{4, ACE_CString(std::string(198, 'q').c_str())};
    const uint32_t sequence = 5;
    // A second call object with the same arguments supplies the expected body, since
    // client->measure builds its own call out of reach of the test.
    const std::string grownBody =
        bodyOf(ITestEcho::measure_Call(int16_t(-3), uint16_t(9), uint32_t(70000), longPoint, &sequence));
    ASSERT_EQ(0, client->measure(int16_t(-3), uint16_t(9), uint32_t(70000), longPoint, &sequence));

    const struct {
        const char* type;
        const std::string& body;
    } frames[] = {{"ITestEcho::say", refilledBody}, {"ITestEcho::measure", grownBody}};
    // The frames are read from one stream, so the table must list them in the order they were
    // sent. A wrong length in the first header would also shift the reading of the second.
    for (const auto& frame : frames) {
        std::string header, body;
        ASSERT_TRUE(coretest::readExactly(raw.fd, 16, header)) << frame.type;
        uint32_t length = 0, hash = 0;
        std::memcpy(&length, header.data() + 8, 4);
        std::memcpy(&hash, header.data() + 12, 4);
        EXPECT_EQ(tranzo::typeHash(frame.type), hash) << frame.type;
        ASSERT_EQ(frame.body.size(), length) << frame.type;
        ASSERT_TRUE(coretest::readExactly(raw.fd, length, body)) << frame.type;
        EXPECT_EQ(hexOf(frame.body), hexOf(body)) << frame.type;
    }
}

// Counts the completed sends by their result.
class CountingClient : public ITestEchoClient {
public:
    using ITestEchoClient::ITestEchoClient;
    // Counting comes before the base class's notify, which deletes the call. The lock covers the
    // counters alone and is released before the base class runs.
    void notify(tranzo::Call* call, int32_t error) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            (error == 0 ? succeeded : failed)++;
            changed.notify_all();
        }
        ITestEchoClient::notify(call, error);
    }
    // Returns false if fewer than count results have come in after 10 seconds. The predicate is
    // tested before waiting too, so results that arrived earlier are not missed.
    bool waitFor(int count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return succeeded + failed >= count; });
    }
    std::mutex lock;
    std::condition_variable changed;
    int succeeded = 0;
    int failed = 0;
};

TEST_F(RemoteCallTest, WhenTheChannelClosesEveryCallSentIsNotifiedOnce) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    RawSocket raw(rawAcceptedPeer(listener, listenPort, "tester"));
    openSender();
    CountingClient* counting = new CountingClient(proxy);

    // The peer reads nothing, so sends pile up until the connection closes.
    const std::string payload(64 * 1024, 'p');
    // 200 blocks of 64 KiB come to 12.5 MiB, meant to be more than the connection takes in unread,
    // so that some sends are still pending at the close.
    ACE_Message_Block data(payload.size());
    data.copy(payload.data(), payload.size());
    const TestCallBack handle{};
    const ACE_CString reason("r");
    VorErrorInfo error(-1, "", "", "", {});
    int sent = 0;
    for (int i = 0; i < 200; ++i)
        if (counting->report(&handle, &reason, &error, &data) == 0) ++sent;
    // report returns 0 once a call is accepted, not once it is delivered, so all 200 succeed here
    // although the peer reads nothing.
    ASSERT_EQ(200, sent);
    ::close(raw.fd);
    // The descriptor is closed already, and its number may be given out again, so the RawSocket
    // must not keep it.
    raw.fd = -1;
    ASSERT_TRUE(counting->waitFor(sent));
    // waitFor returns as soon as the sum reaches 200. A second notification for the same call
    // could come later, and the pause gives it time to be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> guard(counting->lock);
        // A sum of 201 would mean a call notified twice. Successes are allowed, as the first
        // blocks may have left before the close.
        EXPECT_EQ(sent, counting->succeeded + counting->failed);
        EXPECT_GT(counting->failed, 0);
    }
    // The proxy lost its channel with the first failed send.
    EXPECT_EQ(-1, counting->ping());
    // This client is not the fixture's, so TearDown does not know it. It has to go before the
    // proxy it was built on.
    counting->destroy();
}

TEST_F(RemoteCallTest, TypedCallsReachTheTypedMethodsOfAnotherProcess) {
    startPeer();
    connectTo("tester", port);
    openSender();
    ASSERT_TRUE(waitForPeerLine("accepted tester 0 0"));

    ASSERT_EQ(0, client->say("ab", 7));
    ASSERT_EQ(0, client->ping());
    // The values 8 and 9 are there to be lost: the peer is expected to print callBack=0,0, so the
    // record's contents do not travel.
    const TestCallBack handle{8, 9};
    const ACE_CString reason("why");
    // The code has its top bit set and arrives as a negative number: 0x8500ee53 is 2231430739
    // unsigned, and less 4294967296 that gives the -2063536557 in the expected line.
    VorErrorInfo error(static_cast<int32_t>(0x8500ee53), "f.cpp:1", "", "TRANZO_DESERIALIZE_FAIL", {"m"});
    ACE_Message_Block data(3);
    data.copy("xyz", 3);
    ASSERT_EQ(0, client->report(&handle, &reason, &error, &data));
    const TestPoint point{-4, "p"};
    const uint32_t sequence = 12;
    // The values sit where a wrong width or sign would show: read as signed, 65535 would print as
    // -1 and 4000000000 as -294967296.
    ASSERT_EQ(0, client->measure(int16_t(-2), uint16_t(65535), uint32_t(4000000000u), point, &sequence));

    for (const char* line : {"say state=0 text=ab number=7", "ping state=0",
                             "report state=0 callBack=0,0 reason='why' error=-2063536557,TRANZO_DESERIALIZE_FAIL "
                             "data=xyz",
                             "measure state=0 level=-2 reserved=65535 count=4000000000 point=-4,p sequence=12"})
        EXPECT_TRUE(waitForPeerLine(line)) << line;
}

TEST_F(RemoteCallTest, ABodyCutAfterTheTextDispatchesWithStateMinus2AndThePeerGoesOn) {
    startPeer();
    RawSocket raw(rawPeerConnection("echo-peer"));
    EXPECT_TRUE(waitForPeerLine("accepted raw 0 0"));
    const std::string whole = bodyOf(ITestEcho::say_Call("ab", 7));
    const uint32_t sayHash = tranzo::typeHash("ITestEcho::say");
    // The whole body has 16 bytes. The first 11 end right behind "ab" and its terminator, so the
    // text is complete while the padding and the number are missing.
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(sayHash, whole.substr(0, 11))));
    EXPECT_TRUE(waitForPeerLine("say state=-2"));
    // The same connection carries a whole call next. Its arrival shows that the cut body neither
    // closed the channel nor took bytes from the frame behind it.
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(sayHash, whole)));
    EXPECT_TRUE(waitForPeerLine("say state=0 text=ab number=7"));
}

TEST_F(RemoteCallTest, ClosingTheChannelEndsReceptionOnceForEachStub) {
    startPeer();
    {
        // The inner block exists for its end: leaving it destroys the RawSocket, which closes the
        // connection.
        RawSocket raw(rawPeerConnection("echo-peer"));
    EXPECT_TRUE(waitForPeerLine("accepted raw 0 0"));
    }
    ASSERT_TRUE(waitForPeerLine("end ITestCounter error=-10057"));
    ASSERT_TRUE(waitForPeerLine("end ITestEcho error=-10057"));
    // ITestCounter's three method types each left the table; the server heard it once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // waitForPeerLine is content with the first matching line, so repeats show up only in a count
    // taken after the pause.
    EXPECT_EQ(1u, peerLineCount("end ITestCounter error=-10057"));
    EXPECT_EQ(1u, peerLineCount("end ITestEcho error=-10057"));
}

}  // namespace
