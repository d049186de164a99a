// Remote calls between two processes over loopback: the sending process
// uses the typed sender of the test interface, or a raw socket where the
// test must see or shape the bytes; the serving process is interfaces_peer.
#include "CallTestUtil.h"
#include "ChannelConnector.h"
#include "ChildProcess.h"
#include "CoreTestSupport.h"
#include "FreePort.h"
#include "IODriver.h"
#include "KeloI18n.h"
#include "Protocol.h"
#include "TempDir.h"
#include "TestInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using coretest::Event;
using coretest::RawSocket;
using coretest::RecorderRef;
using interfacetest::bodyOf;
using interfacetest::hexOf;

// Bytes that must match, with "??" for alignment bytes that carry no meaning.
bool matches(const std::string& pattern, const std::string& hex) {
    if (pattern.size() != hex.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != hex[i]) return false;
    return true;
}

std::string patternOf(const char* spaced) {
    std::string pattern;
    for (const char* c = spaced; *c; ++c)
        if (*c != ' ') pattern += *c;
    return pattern;
}

class RemoteCallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void SetUp() override {
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
        io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    }

    void TearDown() override {
        if (client) client->destroy();
        if (proxy) proxy->destroy();
        if (channel) channel->destroy();
        if (connector) connector->destroy();
        if (peer) {
            peer->closeInput();
            EXPECT_EQ(0, peer->wait(10000));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tranzo::fini();
    }

    void startPeer() {
        port = testing_util::freeLoopbackPort();
        peer.reset(new testing_util::ChildProcess({INTERFACES_PEER, "serve", std::to_string(port)}, {}, "",
                                                  output()));
        ASSERT_TRUE(waitForLine("ready"));
    }

    std::string output() const { return folder.file("peer.out"); }

    std::vector<std::string> peerLines() const {
        std::vector<std::string> lines;
        std::istringstream text(testing_util::readFile(output()));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : peerLines()) n += l == line;
        return n;
    }
    bool waitForLine(const std::string& line, size_t times = 1, int timeoutMs = 10000) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (count(line) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // This process's channel "tester" to the address, with a typed sender on it.
    void connectTo(const std::string& address) {
        connector = new tranzo::ChannelConnector(io);
        channel = new tranzo::Channel("tester", io);
        ASSERT_EQ(0, connector->connect(("tranzo:TCPIPv4||" + address).c_str(), channel, connected.get(), 5000));
    }
    void openSender() {
        ASSERT_TRUE(connected->waitFor(Event::CONNECT, 1));
        ASSERT_EQ(0, connected->events(Event::CONNECT)[0].code);
        proxy = new ITestEchoProxy(ITestEcho::InterfaceNameTable[0], channel);
        client = new ITestEchoClient(proxy);
    }

    // A raw connection to the peer that has completed the handshake as "raw".
    int rawPeerConnection() {
        const int fd = coretest::rawConnect(port);
        std::string handshake;
        EXPECT_TRUE(coretest::readExactly(fd, 16 + std::strlen("echo-peer"), handshake));
        EXPECT_TRUE(coretest::writeAll(fd, coretest::frame(tranzo::typeHash(tranzo::handshakeType()), "raw")));
        EXPECT_TRUE(waitForLine("accepted raw 0 0"));
        return fd;
    }

    testing_util::TempDir folder;
    std::unique_ptr<testing_util::ChildProcess> peer;
    int port = 0;
    tranzo::IODriver* io = nullptr;
    tranzo::ChannelConnector* connector = nullptr;
    tranzo::Channel* channel = nullptr;
    RecorderRef connected;
    ITestEchoProxy* proxy = nullptr;
    ITestEchoClient* client = nullptr;
};

TEST_F(RemoteCallTest, ACallTravelsUnderTheHashOfInterfaceAndMethodWithItsArgumentsAsBody) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    connectTo("127.0.0.1:" + std::to_string(listenPort));
    RawSocket raw(coretest::rawAccept(listener.fd));
    std::string bytes;
    ASSERT_TRUE(coretest::readExactly(raw.fd, 16 + std::strlen("tester"), bytes));
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(tranzo::typeHash(tranzo::handshakeType()), "raw")));
    openSender();

    ASSERT_EQ(0, client->say("ab", 7));
    ASSERT_TRUE(coretest::readExactly(raw.fd, 16, bytes));
    uint32_t length = 0, hash = 0;
    std::memcpy(&length, bytes.data() + 8, 4);
    std::memcpy(&hash, bytes.data() + 12, 4);
    EXPECT_EQ(tranzo::typeHash("ITestEcho::say"), hash);
    ASSERT_EQ(16u, length);
    ASSERT_TRUE(coretest::readExactly(raw.fd, length, bytes));
    EXPECT_TRUE(matches(patternOf("01 ?????? 03000000 616200 ?? 07000000"), hexOf(bytes))) << hexOf(bytes);
}

// Counts the completed sends by their result.
class CountingClient : public ITestEchoClient {
public:
    using ITestEchoClient::ITestEchoClient;
    void notify(tranzo::Call* call, int32_t error) override {
        {
            std::lock_guard<std::mutex> guard(lock);
            (error == 0 ? succeeded : failed)++;
            changed.notify_all();
        }
        ITestEchoClient::notify(call, error);
    }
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
    connectTo("127.0.0.1:" + std::to_string(listenPort));
    RawSocket raw(coretest::rawAccept(listener.fd));
    std::string bytes;
    ASSERT_TRUE(coretest::readExactly(raw.fd, 16 + std::strlen("tester"), bytes));
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(tranzo::typeHash(tranzo::handshakeType()), "raw")));
    openSender();
    CountingClient* counting = new CountingClient(proxy);

    // The peer reads nothing, so sends pile up until the connection closes.
    const std::string payload(64 * 1024, 'p');
    ACE_Message_Block data(payload.size());
    data.copy(payload.data(), payload.size());
    const TestCallBack handle{};
    const ACE_CString reason("r");
    VorErrorInfo error(-1, "", "", "", {});
    int sent = 0;
    for (int i = 0; i < 200; ++i)
        if (counting->report(&handle, &reason, &error, &data) == 0) ++sent;
    ASSERT_EQ(200, sent);
    ::close(raw.fd);
    raw.fd = -1;
    ASSERT_TRUE(counting->waitFor(sent));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard<std::mutex> guard(counting->lock);
        EXPECT_EQ(sent, counting->succeeded + counting->failed);
        EXPECT_GT(counting->failed, 0);
    }
    // The proxy lost its channel with the first failed send.
    EXPECT_EQ(-1, counting->ping());
    counting->destroy();
}

TEST_F(RemoteCallTest, TypedCallsReachTheTypedMethodsOfAnotherProcess) {
    startPeer();
    connectTo("127.0.0.1:" + std::to_string(port));
    openSender();
    ASSERT_TRUE(waitForLine("accepted tester 0 0"));

    ASSERT_EQ(0, client->say("ab", 7));
    ASSERT_EQ(0, client->ping());
    const TestCallBack handle{8, 9};
    const ACE_CString reason("why");
    VorErrorInfo error(static_cast<int32_t>(0x8500ee53), "f.cpp:1", "", "TRANZO_DESERIALIZE_FAIL", {"m"});
    ACE_Message_Block data(3);
    data.copy("xyz", 3);
    ASSERT_EQ(0, client->report(&handle, &reason, &error, &data));
    const TestPoint point{-4, "p"};
    const uint32_t sequence = 12;
    ASSERT_EQ(0, client->measure(int16_t(-2), uint16_t(65535), uint32_t(4000000000u), point, &sequence));

    for (const char* line : {"say state=0 text=ab number=7", "ping state=0",
                             "report state=0 callBack=0,0 reason='why' error=-2063536557,TRANZO_DESERIALIZE_FAIL "
                             "data=xyz",
                             "measure state=0 level=-2 reserved=65535 count=4000000000 point=-4,p sequence=12"})
        EXPECT_TRUE(waitForLine(line)) << line;
}

TEST_F(RemoteCallTest, ABodyCutAfterTheTextDispatchesWithStateMinus2AndThePeerGoesOn) {
    startPeer();
    RawSocket raw(rawPeerConnection());
    const std::string whole = bodyOf(ITestEcho::say_Call("ab", 7));
    const uint32_t sayHash = tranzo::typeHash("ITestEcho::say");
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(sayHash, whole.substr(0, 11))));
    EXPECT_TRUE(waitForLine("say state=-2"));
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(sayHash, whole)));
    EXPECT_TRUE(waitForLine("say state=0 text=ab number=7"));
}

TEST_F(RemoteCallTest, ClosingTheChannelEndsReceptionOnceForEachStub) {
    startPeer();
    {
        RawSocket raw(rawPeerConnection());
    }
    ASSERT_TRUE(waitForLine("end ITestCounter error=-10057"));
    ASSERT_TRUE(waitForLine("end ITestEcho error=-10057"));
    // ITestCounter's three method types each left the table; the server heard it once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(1u, count("end ITestCounter error=-10057"));
    EXPECT_EQ(1u, count("end ITestEcho error=-10057"));
}

}  // namespace
