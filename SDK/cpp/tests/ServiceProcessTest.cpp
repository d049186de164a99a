// The test service (TestService.cpp) in a process of its own, driven by the
// instance manager's end of the instance protocol on loopback.
#include "SDK/cpp/tests/KelobaseObjects.h"
#include "testing/ByteText.h"
#include "SDK/cpp/tests/SampleMessage.h"

#include "SDK/cpp/Allocation.h"
#include "testing/ChildProcess.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "testing/TempDir.h"
#include "testing/TestInstanceManager.h"
#include "base/VorErrorInfo.h"

#include <ace/Message_Block.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Plays one session against the service's child process from start to end: create, bind, an invoke
// that succeeds, an invoke that fails, deregister. The manager object sends the requests and hands
// back a typed answer plus the raw message, so error code and op code are checked apart. Bodies
// come from serializing a SampleMessage into a stream and travel in an ACE block, which the test
// releases after the call. The order matters: the invokes carry the number 7 that the bind
// introduced.
std::string bodyOf(SampleMessage message) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("ServiceProcessTest");
    EXPECT_EQ(0, static_cast<kelo::ISerializeable&>(message).serialize(stream.get()));
    return cpptest::bodyOf(stream.get());
}

// copy() moves the write pointer on, so the block's length is octets.size() although its capacity
// is one more. The caller owns the block and must release() it.
ACE_Message_Block* blockOf(const std::string& octets) {
    ACE_Message_Block* block = new ACE_Message_Block(octets.size() + 1);
    block->copy(octets.data(), octets.size());
    return block;
}

// An answer without an error object counts as 0. The cast lets codes with the high bit set, such
// as 0x86004E55, be compared with unsigned literals.
uint32_t errorCodeOf(const si::BasicServiceResponse& answer) {
    return answer.getError() ? static_cast<uint32_t>(answer.getError()->getCode()) : 0;
}

TEST(ServiceProcessTest, CreateBindInvokeAndDeregisterThroughTheDriver) {
    testing_util::TempDir dir;
    testing_util::TestInstanceManager manager;
    // The child learns the manager's port from its environment, so the manager has to exist first.
    testing_util::ChildProcess service({TEST_SERVICE}, {{"__TEP_LISTENPORT_", std::to_string(manager.port())}},
                                       dir.path(), dir.file("output"));
    ASSERT_TRUE(manager.accept());
    si::RegisterSi registration;
    ASSERT_TRUE(manager.readRegistration(registration));

    testing_util::TestInstanceManager::Message raw;
    si::CreateServiceRequest create("echo", 30);
    std::unique_ptr<si::BasicServiceResponse> created = manager.call(create, si::OP_CREATE, &raw);
    ASSERT_TRUE(created);
    EXPECT_EQ(12, raw.header.getOpCode());
    EXPECT_EQ(0u, errorCodeOf(*created));

    ACE_Message_Block* common = blockOf(bodyOf(SampleMessage(1, "common", false, 2)));
    si::BindServiceRequest bind(7, common, 30);
    std::unique_ptr<si::BasicServiceResponse> bound = manager.call(bind, si::OP_BIND, &raw);
    // The request was built on this pointer, so the release waits for the call. It precedes the
    // assertion, which would otherwise return and leak the block.
    common->release();
    ASSERT_TRUE(bound);
    EXPECT_EQ(14, raw.header.getOpCode());
    EXPECT_EQ(0u, errorCodeOf(*bound));

    const std::string input = bodyOf(SampleMessage(42, "abc", true, 5));
    ACE_Message_Block* block = blockOf(input);
    si::InvokeServiceRequest invoke(7, 12, block, 30);
    std::unique_ptr<si::BasicServiceResponse> answered = manager.call(invoke, si::OP_INVOKE, &raw);
    block->release();
    ASSERT_TRUE(answered);
    EXPECT_EQ(16, raw.header.getOpCode());
    EXPECT_EQ(0u, errorCodeOf(*answered));
    EXPECT_EQ(cpptest::hex(input),
              cpptest::hex(testing_util::bytesOf(static_cast<si::InvokeServiceResponse&>(*answered).getOutput())));

    // The text "fail" makes the service throw. The failure still arrives as an invoke answer, and
    // the process lives on to take the deregister.
    block = blockOf(bodyOf(SampleMessage(0, "fail", false, 0)));
    si::InvokeServiceRequest failing(7, 13, block, 30);
    std::unique_ptr<si::BasicServiceResponse> failed = manager.call(failing, si::OP_INVOKE, &raw);
    block->release();
    ASSERT_TRUE(failed);
    EXPECT_EQ(16, raw.header.getOpCode());
    EXPECT_EQ(0x86004E55u, errorCodeOf(*failed));

    si::BasicServiceRequest deregister(30);
    // Sent without waiting for an answer; the process's exit status 0 is the result.
    ASSERT_TRUE(manager.send(deregister, si::OP_DEREGISTER));
    EXPECT_EQ(0, service.wait()) << testing_util::readFile(dir.file("output"));
}

}  // namespace
