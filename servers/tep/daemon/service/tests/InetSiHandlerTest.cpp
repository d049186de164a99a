#include "common/wire/CdrInput.h"
#include "testing/ErrorExpectations.h"
#include "servers/tep/daemon/service/InetSiHandler.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "servers/tep/daemon/service/SiSystemError.h"
#include "servers/tep/daemon/service/tests/SiTestSupport.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include <thread>

using namespace tep;
using si_test::FakeServicePeer;

namespace {

ACE_Message_Block* inetSiHandlerTestBlockOf(const std::string& octets) {
    ACE_Message_Block* block = new ACE_Message_Block(octets.size() + 1);
    block->copy(octets.data(), octets.size());
    return block;
}

bool connectable(uint16_t port) {
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(handle);
    return ok;
}

std::string createReply(const IVorErrorInfo* error, int32_t controlCode) {
    si::BasicServiceResponse reply("instance", error, controlCode);
    return si_test::messageOctets(reply, si::OP_CREATE_RESPONSE);
}

// An endpoint with a registered fake service.
class InetSiHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        property.init("app", "1.0", "", "LINUX");
        property.setServiceName("svc");
        port = handler.init();
        ASSERT_GT(port, 0);
        peer = std::make_unique<FakeServicePeer>(port);
        ASSERT_TRUE(peer->connected());
        ASSERT_TRUE(peer->send(si_test::registration(vor::productVersion(), "4711")));
        ASSERT_EQ(0, handler.registerSi(property, 10));
    }

    ServiceProperty property{"key", 1};
    InetSiHandler handler;
    uint16_t port = 0;
    std::unique_ptr<FakeServicePeer> peer;
};

TEST_F(InetSiHandlerTest, RegistrationStoresTheProcessIdAndACompatibleVersionPasses) {
    EXPECT_STREQ("4711", property.getSiProcessId().c_str());

    struct Case {
        VorVersion version;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {VorVersion(4, 0, 7, "x"), 0, {}},
        {VorVersion(4, 1, 0, "x"), SI_VERSION_MISMATCH, {"svc", "4.1", "4.0"}},
        {VorVersion(5, 0, 0, "x"), SI_VERSION_MISMATCH, {"svc", "5.0", "4.0"}},
    };
    for (const Case& c : cases) {
        // The same listener serves each new process of the instance.
        FakeServicePeer next(port);
        ASSERT_TRUE(next.send(si_test::registration(c.version, "12")));
        const RaisedError raised = raisedBy([&] { handler.registerSi(property, 10); });
        EXPECT_EQ(c.code, raised.code) << c.version.getMinor();
        if (c.code != 0) {
            EXPECT_EQ(c.arguments, raised.arguments);
            EXPECT_EQ(0, handler.getLastSystemError());
        }
    }
}

TEST_F(InetSiHandlerTest, NoConnectionWithinASecondLeavesTheListenerUsable) {
    const RaisedError raised = raisedBy([&] { handler.registerSi(property, 10); });
    EXPECT_EQ(SI_NOT_CONNECTED, raised.code);
    ASSERT_EQ(2u, raised.arguments.size());
    EXPECT_EQ("svc", raised.arguments[0]);
    EXPECT_EQ(SYSTEM_ERROR_TIMED_OUT, handler.getLastSystemError());
    EXPECT_EQ("System error: 10060", raised.arguments[1]);

    FakeServicePeer next(port);
    ASSERT_TRUE(next.send(si_test::registration(vor::productVersion(), "13")));
    EXPECT_EQ(0, handler.registerSi(property, 10));
    EXPECT_STREQ("13", property.getSiProcessId().c_str());
}

TEST_F(InetSiHandlerTest, ReplyCodesControlCodesAndTheServicesOwnError) {
    // A code that is not negative is returned, with the control code stored.
    VorErrorInfo warning(5, "Svc.cpp:1", "", "", vor::ArgList());
    ASSERT_TRUE(peer->send(createReply(&warning, 7)));
    EXPECT_EQ(5, handler.createService(property, 10));
    EXPECT_EQ(7, property.getControlCode());

    FakeServicePeer::Request request;
    ASSERT_TRUE(peer->read(request));
    EXPECT_EQ(si::OP_CREATE, request.header.getOpCode());
    si::CreateServiceRequest create;
    ASSERT_TRUE(create.unmarshal(request.body.data(), request.body.size()));
    EXPECT_EQ("svc", create.getServiceName());
    EXPECT_EQ(10u, create.getTimeout());
    std::unique_ptr<VorApplicationAttributes> attributes = create.takeAttributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ("app", attributes->applicationName);
    // Without a log directory of its own the service logs under the installation's work folder.
    EXPECT_EQ(si_test::keloHome() + "/work", attributes->logDirectory);

    // A negative code comes back as the service's own error, control code stored first.
    VorErrorInfo failure(static_cast<int32_t>(0x86001234u), "Svc.cpp:2", "", "", vor::ArgList{"why"});
    si::BasicServiceResponse destroyReply("instance", &failure, 9);
    ASSERT_TRUE(peer->send(si_test::messageOctets(destroyReply, si::OP_DESTROY_RESPONSE)));
    property.setControlCode(0);
    VorException* thrown = nullptr;
    try {
        handler.destroyService(property, 10);
    } catch (VorException* e) {
        thrown = e;
    }
    ASSERT_NE(nullptr, thrown);
    std::unique_ptr<IVorErrorInfo> error(thrown->getErrorInfo());
    EXPECT_EQ(static_cast<int32_t>(0x86001234u), thrown->getCode());
    delete thrown;
    EXPECT_STREQ("Svc.cpp:2", error->getLocation().c_str());
    EXPECT_EQ(std::vector<std::string>{"why"}, argumentsOf(error.get()));
    EXPECT_EQ(9, property.getControlCode());
}

TEST_F(InetSiHandlerTest, AReplyOfAnotherOpCodeFailsAndItsBodyIsNotRead) {
    // The unexpected reply's body is itself a whole create reply: had the
    // endpoint read the body, the next create would find nothing.
    const std::string inner = createReply(nullptr, 3);
    ASSERT_TRUE(peer->send(si_test::headerOctets(si::OP_UNLOAD_RESPONSE, static_cast<uint32_t>(inner.size())) + inner));
    const RaisedError raised = raisedBy([&] { handler.createService(property, 10); });
    EXPECT_EQ(SI_CREATE_FAILED, raised.code);
    EXPECT_EQ("svc", raised.arguments.at(0));
    EXPECT_EQ(0, handler.createService(property, 10));
    EXPECT_EQ(3, property.getControlCode());
}

TEST_F(InetSiHandlerTest, AnOversizedReplyIsRefusedBeforeItsBodyIsAwaited) {
    const size_t saved = vor::maxFrameSize();
    vor::setMaxFrameSize(4096);
    // No body follows: a reader that took the length at its word would wait
    // for ever (time-out 0 has no limit).
    ASSERT_TRUE(peer->send(si_test::headerOctets(si::OP_CREATE_RESPONSE, 8192)));
    const RaisedError raised = raisedBy([&] { handler.createService(property, 0); });
    vor::setMaxFrameSize(saved);
    EXPECT_EQ(SI_CREATE_FAILED, raised.code);
    EXPECT_EQ(EMSGSIZE, handler.getLastSystemError());
}

TEST_F(InetSiHandlerTest, ATimeOutAndALostPeerAreToldApart) {
    SessionProperty session(21);
    const RaisedError timedOut = raisedBy([&] { handler.bind(property, session, 1); });
    EXPECT_EQ(SI_BIND_FAILED, timedOut.code);
    EXPECT_EQ("21", timedOut.arguments.at(0));
    EXPECT_EQ(SYSTEM_ERROR_TIMED_OUT, handler.getLastSystemError());

    peer->close();
    const RaisedError lost = raisedBy([&] { handler.unbind(property, session, 0); });
    EXPECT_EQ(SI_UNBIND_FAILED, lost.code);
    EXPECT_NE(0, handler.getLastSystemError());
    EXPECT_NE(SYSTEM_ERROR_TIMED_OUT, handler.getLastSystemError());
    EXPECT_EQ(std::string(systemErrorText(handler.getLastSystemError()).c_str()), lost.arguments.at(1));
}

// The socket keeps a reply's time-out from call to call: a call with a
// longer one, or with none, must still wait for as long as its own allows,
// and a reply that comes in pieces within a call's time-out is read whole.
TEST_F(InetSiHandlerTest, EachCallWaitsForItsReplyAsLongAsItsOwnTimeOutAllows) {
    ASSERT_TRUE(peer->send(createReply(nullptr, 1)));
    EXPECT_EQ(0, handler.createService(property, 1));
    EXPECT_EQ(1, property.getControlCode());

    // Each reply comes later than the former call's one second.
    const struct {
        int32_t timeout;
        int32_t controlCode;
    } lateReplies[] = {{5, 2}, {0, 3}};
    for (const auto& c : lateReplies) {
        SCOPED_TRACE(c.timeout);
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            peer->send(createReply(nullptr, c.controlCode));
        });
        const int32_t result = handler.createService(property, c.timeout);
        late.join();
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.controlCode, property.getControlCode());
    }

    const std::string whole = createReply(nullptr, 4);
    std::thread pieces([&] {
        peer->send(whole.substr(0, 24));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peer->send(whole.substr(24));
    });
    const int32_t inPieces = handler.createService(property, 5);
    pieces.join();
    EXPECT_EQ(0, inPieces);
    EXPECT_EQ(4, property.getControlCode());

    // A reply that does not come still ends the call on its time-out.
    EXPECT_EQ(SI_CREATE_FAILED, raisedBy([&] { handler.createService(property, 1); }).code);
    EXPECT_EQ(SYSTEM_ERROR_TIMED_OUT, handler.getLastSystemError());
}

TEST_F(InetSiHandlerTest, SessionUpdatesAreSentInOrderAndStopAtTheFirstFailure) {
    SessionProperty session(8);
    const char* data[] = {"one", "two", "three"};
    for (uint32_t n = 1; n <= 3; ++n) session.updateCommonData(inetSiHandlerTestBlockOf(data[n - 1]), n);

    auto updateReply = [](const IVorErrorInfo* error, uint32_t number) {
        si::UpdateSessionResponse reply("instance", error, 0, 8, number);
        return si_test::messageOctets(reply, si::OP_UPDATE_SESSION_RESPONSE);
    };
    auto sentUpdates = [&](size_t expected) {
        std::vector<std::pair<uint32_t, std::string>> sent;
        for (size_t i = 0; i < expected; ++i) {
            FakeServicePeer::Request request;
            if (!peer->read(request)) break;
            EXPECT_EQ(si::OP_UPDATE_SESSION, request.header.getOpCode());
            si::UpdateSessionRequest update;
            EXPECT_TRUE(update.unmarshal(request.body.data(), request.body.size()));
            const ACE_Message_Block* block = update.getUpdateData();
            sent.emplace_back(update.getUpdateSeqNum(),
                              block ? std::string(block->rd_ptr(), block->length()) : std::string("(none)"));
        }
        return sent;
    };

    // Resend-all: 1, 2 and 3 in order.
    ASSERT_TRUE(peer->send(updateReply(nullptr, 1) + updateReply(nullptr, 2) + updateReply(nullptr, 3)));
    EXPECT_EQ(0, handler.updateSession(property, session, 10, true));
    const std::vector<std::pair<uint32_t, std::string>> all = {{1, "one"}, {2, "two"}, {3, "three"}};
    EXPECT_EQ(all, sentUpdates(3));

    // A failing update ends the run: 3 is not sent.
    VorErrorInfo failure(static_cast<int32_t>(0x86000001u), "Svc.cpp:3", "", "", vor::ArgList());
    ASSERT_TRUE(peer->send(updateReply(nullptr, 1) + updateReply(&failure, 2)));
    EXPECT_EQ(static_cast<int32_t>(0x86000001u), raisedBy([&] { handler.updateSession(property, session, 10, true); }).code);
    const std::vector<std::pair<uint32_t, std::string>> stopped = {{1, "one"}, {2, "two"}};
    EXPECT_EQ(stopped, sentUpdates(2));
    FakeServicePeer::Request extra;
    EXPECT_FALSE(peer->read(extra, 300));

    // Without resend-all only the latest; with no update at all, one numbered 0 without data.
    ASSERT_TRUE(peer->send(updateReply(nullptr, 3)));
    EXPECT_EQ(0, handler.updateSession(property, session, 10, false));
    EXPECT_EQ((std::vector<std::pair<uint32_t, std::string>>{{3, "three"}}), sentUpdates(1));
    SessionProperty fresh(9);
    ASSERT_TRUE(peer->send(updateReply(nullptr, 0)));
    EXPECT_EQ(0, handler.updateSession(property, fresh, 10, false));
    EXPECT_EQ((std::vector<std::pair<uint32_t, std::string>>{{0, "(none)"}}), sentUpdates(1));
}

TEST_F(InetSiHandlerTest, InterruptSendsOnlyKillOrSuspend) {
    const struct {
        int32_t event;
        int32_t sent;
    } cases[] = {{1, 1}, {2, 2}, {5, 0}, {0, 0}, {-1, 0}};
    for (const auto& c : cases) {
        property.setInterruptEvent(c.event);
        EXPECT_EQ(0, handler.interrupt(property, 4));
        FakeServicePeer::Request request;
        ASSERT_TRUE(peer->read(request));
        EXPECT_EQ(si::OP_INTERRUPT, request.header.getOpCode());
        si::InterruptServiceRequest interrupt;
        ASSERT_TRUE(interrupt.unmarshal(request.body.data(), request.body.size()));
        EXPECT_EQ(c.sent, interrupt.getKeloEvent()) << c.event;
        EXPECT_EQ(4u, interrupt.getTimeout());
    }
}

TEST_F(InetSiHandlerTest, InvokeSendsTheInputReleasesItAndStoresOutputAndTiming) {
    TaskInput* input = new TaskInput;
    input->taskId = 77;
    input->data = inetSiHandlerTestBlockOf("input");
    TaskProperty task(8, input);
    ACE_Message_Block* output = inetSiHandlerTestBlockOf("output");
    si::InvokeServiceResponse reply("instance", nullptr, 4, 8, 77, output);
    ASSERT_TRUE(peer->send(si_test::messageOctets(reply, si::OP_INVOKE_RESPONSE)));
    output->release();
    testing_util::LogCollector workload("workload");
    EXPECT_EQ(0, handler.invoke(property, nullptr, task, 10));
    EXPECT_TRUE(workload.contains("DEBUG", "Task 77 of session 8 of application app started on host"));
    EXPECT_TRUE(workload.contains("DEBUG", "Task 77 of session 8 of application app is done with 6 bytes of output."));
    EXPECT_EQ(nullptr, task.getInput());
    EXPECT_EQ(4, property.getControlCode());
    ASSERT_NE(nullptr, task.getResult().data);
    EXPECT_EQ("output", std::string(task.getResult().data->rd_ptr(), task.getResult().data->length()));
    EXPECT_TRUE(testing_util::regexMatch(task.getTiming().c_str(), testing_util::Regex("^-?[0-9]+ -?[0-9]+ [0-9]+$")))
        << task.getTiming().c_str();

    FakeServicePeer::Request request;
    ASSERT_TRUE(peer->read(request));
    si::InvokeServiceRequest sent;
    ASSERT_TRUE(sent.unmarshal(request.body.data(), request.body.size()));
    EXPECT_EQ(77u, sent.getTaskId());
    EXPECT_EQ(8u, sent.getSessionId());
    EXPECT_EQ("input", std::string(sent.getInput()->rd_ptr(), sent.getInput()->length()));
}

// Replies share one kept buffer while they are small: each must still be
// read whole, a larger one after a smaller one, and one beyond what is kept;
// and each output stays as it came while it is held, whatever follows it.
TEST_F(InetSiHandlerTest, RepliesOfChangingSizesAreEachReadWhole) {
    const size_t sizes[] = {10, 5000, 3, 100 * 1024, 7, 5000};
    std::vector<std::pair<std::string, ACE_Message_Block*>> held;
    uint32_t taskId = 1;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string octets(size, '\0');
        for (size_t i = 0; i < size; ++i) octets[i] = static_cast<char>('a' + (i + taskId) % 26);
        TaskInput* input = new TaskInput;
        input->taskId = taskId;
        input->data = inetSiHandlerTestBlockOf("in");
        TaskProperty task(8, input);
        ACE_Message_Block* output = inetSiHandlerTestBlockOf(octets);
        si::InvokeServiceResponse reply("instance", nullptr, 0, 8, taskId, output);
        ASSERT_TRUE(peer->send(si_test::messageOctets(reply, si::OP_INVOKE_RESPONSE)));
        output->release();
        ASSERT_EQ(0, handler.invoke(property, nullptr, task, 10));
        const ACE_Message_Block* result = task.getResult().data;
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(octets, std::string(result->rd_ptr(), result->length()));
        held.emplace_back(octets, result->duplicate());
        FakeServicePeer::Request request;
        ASSERT_TRUE(peer->read(request));
        ++taskId;
    }
    for (auto& [octets, output] : held) {
        EXPECT_EQ(octets, std::string(output->rd_ptr(), output->length()));
        output->release();
    }
}

TEST(InetSiHandlerListenerTest, InitTwiceReplacesTheListener) {
    InetSiHandler handler;
    const uint16_t first = handler.init();
    const int firstHandle = handler.getListenHandle();
    ASSERT_GE(firstHandle, 0);
    const uint16_t second = handler.init();
    EXPECT_GT(second, 0);
    EXPECT_TRUE(connectable(second));
    if (second != first) {
        EXPECT_FALSE(connectable(first));
    }
    handler.close();
    EXPECT_EQ(-1, handler.getListenHandle());
    EXPECT_FALSE(connectable(second));
}

}  // namespace
