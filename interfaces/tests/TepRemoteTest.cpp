// The instance-manager interfaces between two processes over loopback:
// this process sends through the typed senders (or a raw socket where the
// test must see or shape the bytes); clientif_peer serves both interfaces
// with receivers that print what their typed methods got.
#include "interfaces/tests/PeerFixture.h"
#include "interfaces/tests/Recorders.h"
#include "interfaces/tests/WirePattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using clientiftest::matchesPattern;
using coretest::RawSocket;
using interfacetest::bodyOf;
using interfacetest::hexOf;

// Passed to rawPeerConnection by the one test that writes its own frames to the peer process.
const char PEER_NAME[] = "clientif-peer";

// Holds the senders and the sample arguments shared by the tests. Peer process, port and channel
// come from PeerFixture; a test that talks over a raw socket leaves the four sender pointers null.
class TepRemoteTest : public interfacetest::PeerFixture {
protected:
    // The null checks cover tests that open no senders, and runs where openSenders() stopped
    // early. Each client is destroyed before the proxy it was built on. The fixture's own teardown
    // comes last, because the proxies were built on its channel.
    void TearDown() override {
        if (requests) requests->destroy();
        if (answers) answers->destroy();
        if (requestProxy) requestProxy->destroy();
        if (answerProxy) answerProxy->destroy();
        PeerFixture::TearDown();
    }

    // Hides the fixture's startPeer, so the call must be qualified: without the prefix, the name
    // would find this function, which takes no arguments.
    void startPeer() { PeerFixture::startPeer({CLIENTIF_PEER, "tep"}); }

    // Both typed senders on this process's channel "tester".
    void openSenders() {
        // On a fatal failure inside waitConnected() this function returns at once, with all four
        // pointers still null, which TearDown() accepts.
        ASSERT_NO_FATAL_FAILURE(waitConnected());
        requestProxy = new ITepSessionProxy(ITepSession::InterfaceNameTable[0], channel);
        requests = new ITepSessionClient(requestProxy);
        answerProxy = new ITepSessionRespProxy(ITepSessionResp::InterfaceNameTable[0], channel);
        answers = new ITepSessionRespClient(answerProxy);
    }

    // Null until openSenders() fills them; TearDown() relies on that.
    ITepSessionProxy* requestProxy = nullptr;
    ITepSessionClient* requests = nullptr;
    ITepSessionRespProxy* answerProxy = nullptr;
    ITepSessionRespClient* answers = nullptr;

    // Arguments shared by the calls below.
    const ACE_CString serviceId{"svc-1"};
    // Code 0 stands for success: in the answers below the peer prints this record as error=null,
    // not as an error with code 0.
    VorErrorInfo success{0, "", "", "", {}};
    // The cast gives the signed value that the peer prints: 0x8a000010 is 2315255824, and less
    // 2^32 that is -1979711472.
    VorErrorInfo failure{static_cast<int32_t>(0x8a000010), "tep.cpp:9", "", "SERVICE_FAILED", {"svc-1"}};
    // The peer prints the four fields as numbers, so every expected line that carries these
    // actions ends in actions(2,3,5,9).
    const VorActionsInfo actions{SI_RESTART_SERVICE, WORKLOAD_FAIL, METHOD_INVOKE, 9};
};

TEST_F(TepRemoteTest, KillTaskTravelsUnderTheHashOfItsTypeWithItsArgumentsAsBody) {
    int listenPort = 0;
    // Must be constructed before the raw socket below, which needs both the listener and its port.
    RawSocket listener(coretest::rawListen(listenPort));
    RawSocket raw(rawAcceptedPeer(listener, listenPort, "tester"));
    openSenders();

    const ACE_CString shortId("xy");
    ASSERT_EQ(0, requests->KillTask(&shortId, 7u, 30u));
    std::string bytes;
    // The frame header is four 32-bit words: byte-order flag, version, body length at offset 8 and
    // type hash at offset 12.
    ASSERT_TRUE(coretest::readExactly(raw.fd, 16, bytes));
    uint32_t length = 0, hash = 0;
    std::memcpy(&length, bytes.data() + 8, 4);
    std::memcpy(&hash, bytes.data() + 12, 4);
    // The literal pins the value on the wire. The comparison after it would still hold if
    // typeHash() itself changed, since sender and test would change together.
    EXPECT_EQ(0x0EA322AFu, hash);
    EXPECT_EQ(tranzo::typeHash("ITepSession::KillTask"), hash);
    // Five words of 4 bytes: the flag with 3 bytes of padding, the text length, "xy" with its NUL
    // and 1 byte of padding, the session id 7 and the period 30.
    ASSERT_EQ(20u, length);
    ASSERT_TRUE(coretest::readExactly(raw.fd, length, bytes));
    EXPECT_TRUE(matchesPattern("01 ?????? 03000000 787900 ?? 07000000 1E000000", bytes)) << hexOf(bytes);
}

// One row of a delivery table: a call to make, and the line it must cause in the peer. The lambdas
// capture by reference, so the arguments have to stay alive until the sends are done.
struct Delivery {
    std::function<int()> send;
    const char* line;  // what the peer's typed method got
};

TEST_F(TepRemoteTest, EveryRequestReachesItsTypedMethodInTheInstanceManager) {
    startPeer();
    connectTo("tester", port);
    openSenders();
    // Waits until the peer has reported this connection as accepted before the first call is sent.
    ASSERT_TRUE(waitForPeerLine("accepted tester 0 0"));

    const ACE_CString application("app"), version("1.0"), profile("<svc/>"), resource("linux"), note("hello"),
        logger("tep");
    // The capacity is 8 but copy() advances the write pointer by 6, so the block's length is 6 and
    // the peer shows exactly <common>.
    ACE_Message_Block common(size_t(8));
    common.copy("common", 6);
    // The list holds raw pointers, as do services and packages below; this test deletes their
    // elements at its end.
    TaskInputVector inputs;
    inputs.push_back(new TaskInput());
    inputs[0]->taskId = 11;
    inputs[0]->data = new ACE_Message_Block(size_t(4));
    inputs[0]->data->copy("in", 2);
    const TextTriple params{"app", "linux", "consumer-1"};
    TextList services;
    services.push_back(new ACE_CString("svcA"));
    services.push_back(new ACE_CString("svcB"));
    TextPairVector packages;
    packages.push_back(new TextPair{"pkg", "1.2"});
    // Passed by address to UpdateSession, yet the value itself travels: the peer prints
    // updateInput=3.
    const uint32_t sequence = 3;

    // One row per request, with arguments whose values show up in the expected line. A swapped or
    // dropped argument therefore makes the wait for that line fail.
    const Delivery deliveries[] = {
        {[&] { return requests->Deregister(int16_t(0)); }, "Deregister state=0 opCode=0"},
        {[&] { return requests->AllocateService(&application, &version, &profile, &resource); },
         "AllocateService state=0 applicationName='app' applicationVersion='1.0' serviceProfile='<svc/>' "
         "resourceType='linux'"},
        {[&] { return requests->DeallocateService(&serviceId); }, "DeallocateService state=0 serviceId='svc-1'"},
        {[&] { return requests->BindService(&serviceId, 7u, &common); },
         "BindService state=0 serviceId='svc-1' sessionId=7 commonData=<common>"},
        {[&] { return requests->UnbindService(&serviceId, 7u); }, "UnbindService state=0 serviceId='svc-1' sessionId=7"},
        {[&] { return requests->EnqueueTask(&serviceId, 7u, &inputs); },
         "EnqueueTask state=0 serviceId='svc-1' sessionId=7 taskInputs=[11:<in>]"},
        {[&] { return requests->DequeueTask(&serviceId, 7u, uint16_t(0)); },
         "DequeueTask state=0 serviceId='svc-1' sessionId=7 reserved=0"},
        {[&] { return requests->KillTask(&serviceId, 7u, 30u); },
         "KillTask state=0 serviceId='svc-1' sessionId=7 taskCleanupPeriod=30"},
        {[&] { return requests->SuspendTask(&serviceId, 7u, 15u); },
         "SuspendTask state=0 serviceId='svc-1' sessionId=7 suspendGracePeriod=15"},
        {[&] { return requests->NotifyService(&serviceId, 7u, &note); },
         "NotifyService state=0 serviceId='svc-1' sessionId=7 notification='hello'"},
        {[&] { return requests->setLogLevel(&logger, 5); }, "setLogLevel state=0 loggerName='tep' level=5"},
        {[&] { return requests->GroupAllocateService(&params, &services, &packages); },
         "GroupAllocateService state=0 params=('app','linux','consumer-1') serviceList=['svcA','svcB'] "
         "versionList=['pkg':'1.2']"},
        {[&] { return requests->UpdateSession(&serviceId, 7u, &common, &sequence); },
         "UpdateSession state=0 serviceId='svc-1' sessionId=7 commonData=<common> updateInput=3"},
    };
    // All calls are sent before the first wait, so they follow each other on the connection
    // without a pause. EXPECT lets the remaining rows run after a failure, and the streamed line
    // names the row that failed.
    for (const Delivery& delivery : deliveries) EXPECT_EQ(0, delivery.send()) << delivery.line;
    for (const Delivery& delivery : deliveries) EXPECT_TRUE(waitForPeerLine(delivery.line)) << delivery.line;

    // No ASSERT stands between the allocations and these loops, so the elements are freed even
    // when an expectation above has failed.
    for (TaskInput* input : inputs) delete input;
    for (ACE_CString* service : services) delete service;
    for (TextPair* package : packages) delete package;
}

TEST_F(TepRemoteTest, EveryAnswerReachesItsTypedMethodInTheSessionManager) {
    startPeer();
    connectTo("tester", port);
    openSenders();
    ASSERT_TRUE(waitForPeerLine("accepted tester 0 0"));

    const ACE_CString tepId("tep-1"), tepInfo("4242"), siInfo("info");
    // The peer prints the three numbers as 4.0.2; the fourth argument does not appear in its line.
    const VorVersion tepVersion(4, 0, 2, "tep");
    TaskOutputVector outputs;
    outputs.push_back(new TaskOutputItem());
    outputs[0]->taskId = 11;
    outputs[0]->runtime = "rt";
    outputs[0]->data = new ACE_Message_Block(size_t(4));
    outputs[0]->data->copy("out", 3);
    // One above the code in the shared failure record, so the printed -1979711471 can come only
    // from this item's own error.
    outputs[0]->error = new VorErrorInfo(static_cast<int32_t>(0x8a000011), "t.cpp:1", "", "TASK_FAILED", {});
    TaskIdList ids;
    ids.assign({11, 12});
    AllocResultVector allocations;
    // The result's error is not set here, which is why the expected line ends this entry with
    // null.
    allocations.push_back(new AllocResult());
    allocations[0]->serviceName = new ACE_CString("svcA");
    allocations[0]->serviceId = new ACE_CString("svc-1");
    allocations[0]->info = new ACE_CString("info");
    const uint32_t sequence = 3;

    // AllocateServiceResult is the row that carries the failure record. The other rows with an
    // error argument pass success and expect error=null, so both forms of the error are covered.
    const Delivery deliveries[] = {
        {[&] { return answers->Register(&tepId, &tepInfo, &tepVersion); },
         "Register state=0 tepId='tep-1' tepInfo='4242' version=4.0.2"},
        {[&] { return answers->DeregisterResult(&success); }, "DeregisterResult state=0 error=null"},
        {[&] { return answers->AllocateServiceResult(&failure, &serviceId, &siInfo, &actions); },
         "AllocateServiceResult state=0 error=error(-1979711472,SERVICE_FAILED) serviceId='svc-1' siInfo='info' "
         "actions=actions(2,3,5,9)"},
        {[&] { return answers->DeallocateServiceResult(&success, &serviceId); },
         "DeallocateServiceResult state=0 error=null serviceId='svc-1'"},
        {[&] { return answers->BindServiceResult(&success, &serviceId, 7u, &actions); },
         "BindServiceResult state=0 error=null serviceId='svc-1' sessionId=7 actions=actions(2,3,5,9)"},
        {[&] { return answers->UnbindServiceResult(&success, &serviceId, 7u, &actions); },
         "UnbindServiceResult state=0 error=null serviceId='svc-1' sessionId=7 actions=actions(2,3,5,9)"},
        {[&] { return answers->EnqueueTaskResult(&success, &serviceId, 7u, &outputs, &actions); },
         "EnqueueTaskResult state=0 error=null serviceId='svc-1' sessionId=7 "
         "taskOutputs=[11:'rt':<out>:error(-1979711471,TASK_FAILED)] actions=actions(2,3,5,9)"},
        {[&] { return answers->DequeueTaskResult(&success, &serviceId, 7u, &ids); },
         "DequeueTaskResult state=0 error=null serviceId='svc-1' sessionId=7 taskIds=[11,12]"},
        {[&] { return answers->KillTaskResult(&success, &serviceId, 7u, &ids); },
         "KillTaskResult state=0 error=null serviceId='svc-1' sessionId=7 taskIds=[11,12]"},
        {[&] { return answers->SuspendTaskResult(&success, &serviceId, 7u, &ids); },
         "SuspendTaskResult state=0 error=null serviceId='svc-1' sessionId=7 taskIds=[11,12]"},
        {[&] { return answers->GroupAllocateServiceResult(&success, &allocations, &actions); },
         "GroupAllocateServiceResult state=0 error=null allocResultList=['svcA':'svc-1':'info':null] "
         "actions=actions(2,3,5,9)"},
        {[&] { return answers->UpdateSessionResult(&success, &serviceId, 7u, &sequence); },
         "UpdateSessionResult state=0 error=null serviceId='svc-1' sessionId=7 updateOutput=3"},
    };
    // Sends everything first and waits afterwards, as in the request test.
    for (const Delivery& delivery : deliveries) EXPECT_EQ(0, delivery.send()) << delivery.line;
    for (const Delivery& delivery : deliveries) EXPECT_TRUE(waitForPeerLine(delivery.line)) << delivery.line;

    for (TaskOutputItem* output : outputs) delete output;
    for (AllocResult* allocation : allocations) delete allocation;
}

// The frame itself is complete and its length fits the shortened body. What ends too early is the
// argument data inside it, so the peer still calls the typed method, but with state -4.
TEST_F(TepRemoteTest, AnEnqueueTaskResultCutInsideItsOutputsArrivesWithStateMinus4AndNoActions) {
    startPeer();
    RawSocket raw(rawPeerConnection(PEER_NAME));
    ASSERT_TRUE(waitForPeerLine("accepted raw 0 0"));

    // Only the task id and the runtime text are set. In the whole call the missing data and error
    // therefore print as <> and null.
    TaskOutputVector outputs;
    outputs.push_back(new TaskOutputItem());
    outputs[0]->taskId = 4;
    outputs[0]->runtime = "a runtime text";
    // Builds the call without sending it, to get the body bytes that the test then cuts.
    const std::string whole =
        bodyOf(ITepSessionResp::EnqueueTaskResult_Call(&success, &serviceId, 7u, &outputs, &actions));
    const uint32_t type = tranzo::typeHash("ITepSessionResp::EnqueueTaskResult");
    // flag, code, "svc-1", sessionId, count, task id, runtime length, then 8 of its 15 bytes
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(type, whole.substr(0, 44))));
    // Arguments ahead of the cut were read, so sessionId is 7 and serviceId is set. The actions
    // come after the outputs in the body and were not reached, so they are null. For this state
    // the peer prints set or null in place of contents.
    EXPECT_TRUE(waitForPeerLine("EnqueueTaskResult state=-4 error=null serviceId=set sessionId=7 taskOutputs=set "
                            "actions=null"));
    // The receiver took the cut call in its stride: the next one arrives whole.
    ASSERT_TRUE(coretest::writeAll(raw.fd, coretest::frame(type, whole)));
    EXPECT_TRUE(waitForPeerLine("EnqueueTaskResult state=0 error=null serviceId='svc-1' sessionId=7 "
                            "taskOutputs=[4:'a runtime text':<>:null] actions=actions(2,3,5,9)"));
    for (TaskOutputItem* output : outputs) delete output;
}

}  // namespace
