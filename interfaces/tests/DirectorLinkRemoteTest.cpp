// The director link between processes over loopback: the frames of the
// heartbeat and its answer as they travel, and the registration dialogue of
// this process, as a session manager, with a small test director
// (director_link_peer) on one channel in both directions.
#include "BytePattern.h"
#include "CallTestUtil.h"
#include "ChannelConnector.h"
#include "ChildProcess.h"
#include "CoreTestSupport.h"
#include "DirectorLinkServers.h"
#include "FreePort.h"
#include "IODriver.h"
#include "KeloI18n.h"
#include "Protocol.h"
#include "Stub.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

namespace {

using coretest::Event;
using coretest::RawSocket;
using coretest::RecorderRef;
using interfacetest::hexOf;
using interfacetest::matchesPattern;

class DirectorLinkRemoteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void SetUp() override {
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
        io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    }

    void TearDown() override {
        if (stub) stub->destroy();
        if (manager) manager->destroy();
        if (respClient) respClient->destroy();
        if (respProxy) respProxy->destroy();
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

    // This process's channel "ork-test" to the address.
    void connectTo(int port) {
        connector = new tranzo::ChannelConnector(io);
        channel = new tranzo::Channel("ork-test", io);
        ASSERT_EQ(0, connector->connect(("tranzo:TCPIPv4||127.0.0.1:" + std::to_string(port)).c_str(), channel,
                                        connected.get(), 5000));
    }
    void waitConnected() {
        ASSERT_TRUE(connected->waitFor(Event::CONNECT, 1));
        ASSERT_EQ(0, connected->events(Event::CONNECT)[0].code);
    }

    // A raw peer that has accepted this process's channel and completed the handshake.
    int rawAcceptedPeer(RawSocket& listener, int listenPort) {
        connectTo(listenPort);
        const int fd = coretest::rawAccept(listener.fd);
        std::string bytes;
        EXPECT_TRUE(coretest::readExactly(fd, 16 + std::strlen("ork-test"), bytes));
        EXPECT_TRUE(coretest::writeAll(fd, coretest::frame(tranzo::typeHash(tranzo::handshakeType()), "raw")));
        waitConnected();
        return fd;
    }

    // The next frame's type hash and body.
    void readFrame(int fd, uint32_t& hash, std::string& body) {
        std::string header;
        ASSERT_TRUE(coretest::readExactly(fd, 16, header));
        uint32_t length = 0;
        std::memcpy(&length, header.data() + 8, 4);
        std::memcpy(&hash, header.data() + 12, 4);
        ASSERT_TRUE(coretest::readExactly(fd, length, body));
    }

    std::vector<std::string> peerLines() const {
        std::vector<std::string> lines;
        std::istringstream text(testing_util::readFile(folder.file("peer.out")));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : peerLines()) n += l == line;
        return n;
    }
    bool waitForPeerLine(const std::string& line, size_t times = 1) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (count(line) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testing_util::TempDir folder;
    std::unique_ptr<testing_util::ChildProcess> peer;
    tranzo::IODriver* io = nullptr;
    tranzo::ChannelConnector* connector = nullptr;
    tranzo::Channel* channel = nullptr;
    RecorderRef connected;
    IOrkRegisterProxy* proxy = nullptr;
    IOrkRegisterRespProxy* respProxy = nullptr;
    IOrkRegisterRespClient* respClient = nullptr;
    dirlinktest::TestSessionManager* manager = nullptr;
    tranzo::Stub* stub = nullptr;
};

TEST_F(DirectorLinkRemoteTest, TheHeartbeatAndItsAnswerTravelUnderTheirHashes) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    RawSocket raw(rawAcceptedPeer(listener, listenPort));
    respProxy = new IOrkRegisterRespProxy(IOrkRegisterResp::InterfaceNameTable[0], channel);
    respClient = new IOrkRegisterRespClient(respProxy);
    proxy = new IOrkRegisterProxy(IOrkRegister::InterfaceNameTable[0], channel);
    VorStringVector attributes;
    attributes.push_back("a");
    manager = new dirlinktest::TestSessionManager(proxy, "o", "u", attributes);

    ASSERT_EQ(0, respClient->ping());
    uint32_t hash = 0;
    std::string body;
    readFrame(raw.fd, hash, body);
    EXPECT_EQ(0x0D1ECC0Bu, hash);
    EXPECT_EQ("01", hexOf(body));

    ASSERT_EQ(0, manager->registerNow());
    readFrame(raw.fd, hash, body);
    EXPECT_EQ(0x077B8718u, hash);
    EXPECT_TRUE(matchesPattern("01??????" "02000000" "6f00" "????" "02000000" "7500" "????" "01000000" "02000000"
                               "6100" "????" "03000000",
                               hexOf(body)))
        << hexOf(body);
}

TEST_F(DirectorLinkRemoteTest, ASessionManagerRegistersAnswersTheHeartbeatAndTheDirectorsRequests) {
    const int port = testing_util::freeLoopbackPort();
    peer.reset(new testing_util::ChildProcess({DIRECTOR_LINK_PEER, std::to_string(port)}, {}, "",
                                              folder.file("peer.out")));
    ASSERT_TRUE(waitForPeerLine("ready"));
    connectTo(port);
    waitConnected();
    ASSERT_TRUE(waitForPeerLine("accepted ork-test 0"));

    // Both directions share the channel: this side's stub receives the director's calls.
    proxy = new IOrkRegisterProxy(IOrkRegister::InterfaceNameTable[0], channel);
    VorStringVector attributes;
    attributes.push_back("host=a");
    attributes.push_back("");
    const std::string url = "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(port + 1);
    manager = new dirlinktest::TestSessionManager(proxy, "ork-1", url.c_str(), attributes);
    stub = new tranzo::Stub(IOrkRegisterResp::InterfaceNameTable[0], channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IOrkRegisterResp::registerPrototypes(prototypes);
    ASSERT_EQ(0, stub->bind(prototypes, static_cast<IOrkRegisterResp::CallCompletionImp*>(manager)));

    ASSERT_EQ(0, manager->registerNow());
    // The registration, then the answer to the heartbeat.
    const std::string registration = "registerORKEx state=0 ork-1 " + url + " [host=a,] 3";
    EXPECT_TRUE(waitForPeerLine(registration, 2));
    EXPECT_TRUE(waitForPeerLine("getAppInfoResp state=0 cb0,0 client-1 ork-1 1,2,3,4,5,6,7,8,-1,2{application=app}"));
    EXPECT_TRUE(waitForPeerLine("getSessionInfoResp state=0 cb0,0 client-2 ork-1 1 state = \"run\""));
    EXPECT_TRUE(waitForPeerLine("getTaskInfoRespFailed state=0 cb0,0 client-3 ork-1 error" +
                                std::to_string(static_cast<int32_t>(0x89000001))));
    EXPECT_TRUE(waitForPeerLine("terminateTaskResp state=0 cb0,0 client-4 ork-1 [1:0:terminated,2:0:terminated]"));
    EXPECT_TRUE(waitForPeerLine("cleanupApplicationsResp state=0 ['profile','']"));

    // What the director asked, in the order it asked, each with a fresh handle.
    EXPECT_TRUE(manager->lines.waitFor(7));
    EXPECT_EQ((std::vector<std::string>{
                  "orkRegistered state=0 ork-1",
                  "ping state=0",
                  "getAppInfo state=0 cb0,0 client-1 ork-1 'app'",
                  "getSessionInfo state=0 cb0,0 client-2 ork-1 'state = \"run\"' 10",
                  "getTaskInfo state=0 cb0,0 client-3 ork-1 'state = \"run\"' 10",
                  "terminateTask state=0 'admin' cb0,0 client-4 ork-1 'app' 5 [1,2] 'sessionId = \"5\"' 'why'",
                  "cleanupApplications state=0 ['profile','']",
              }),
              manager->lines.all());
    EXPECT_EQ(0u, count("send failed"));
}

}  // namespace
