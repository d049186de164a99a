// The director link between processes over loopback: the frames of the
// heartbeat and its answer as they travel, and the registration dialogue of
// this process, as a session manager, with a small test director
// (director_link_peer) on one channel in both directions.
#include "interfaces/tests/BytePattern.h"
#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/tests/DirectorLinkServers.h"
#include "interfaces/tests/PeerFixture.h"
#include "messaging/calls/Stub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using coretest::RawSocket;
using interfacetest::hexOf;
using interfacetest::matchesPattern;

class DirectorLinkRemoteTest : public interfacetest::PeerFixture {
protected:
    void TearDown() override {
        if (stub) stub->destroy();
        if (manager) manager->destroy();
        if (respClient) respClient->destroy();
        if (respProxy) respProxy->destroy();
        if (proxy) proxy->destroy();
        PeerFixture::TearDown();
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

    IOrkRegisterProxy* proxy = nullptr;
    IOrkRegisterRespProxy* respProxy = nullptr;
    IOrkRegisterRespClient* respClient = nullptr;
    dirlinktest::TestSessionManager* manager = nullptr;
    tranzo::Stub* stub = nullptr;
};

TEST_F(DirectorLinkRemoteTest, TheHeartbeatAndItsAnswerTravelUnderTheirHashes) {
    int listenPort = 0;
    RawSocket listener(coretest::rawListen(listenPort));
    RawSocket raw(rawAcceptedPeer(listener, listenPort, "ork-test"));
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
    ASSERT_NO_FATAL_FAILURE(startPeer({DIRECTOR_LINK_PEER}));
    connectTo("ork-test", port);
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
    EXPECT_EQ(0u, peerLineCount("send failed"));
}

}  // namespace
