// A Java service (kelotest.ByteCommandService on kelo.jar and the shipped
// libjnativekeloapi.so, under the JNI checker) in a process of its own,
// driven by the instance manager's end of the instance protocol on loopback.
#include "SDK/java/tests/JvmWarnings.h"

#include "testing/ChildProcess.h"
#include "testing/ByteText.h"
#include "testing/Eventually.h"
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

std::string le32(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The byte-array message body: a count item, then one byte-array item.
std::string byteBody(const std::string& bytes) {
    const uint32_t count = static_cast<uint32_t>(bytes.size());
    return std::string("\x01\x02\x00\x00", 4) + le32(count) + std::string("\x0a\x00\x00\x00", 4) + le32(count) + bytes;
}

ACE_Message_Block* blockOf(const std::string& octets) {
    ACE_Message_Block* block = new ACE_Message_Block(octets.size() + 1);
    block->copy(octets.data(), octets.size());
    return block;
}

uint32_t errorCodeOf(const si::BasicServiceResponse& answer) {
    return answer.getError() ? static_cast<uint32_t>(answer.getError()->getCode()) : 0;
}

class JavaServiceProcessTest : public ::testing::Test {
protected:
    std::unique_ptr<testing_util::ChildProcess> start(int port) {
        return std::unique_ptr<testing_util::ChildProcess>(new testing_util::ChildProcess(
            {JAVA_PROGRAM, "-Xcheck:jni", std::string("-Djava.library.path=") + JNI_LIBRARY_DIR, "-cp", JAVA_CLASSPATH,
             "kelotest.ByteCommandService"},
            {{"__TEP_LISTENPORT_", std::to_string(port)}, {"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING}}, dir.path(),
            dir.file("output")));
    }
    std::string output() { return testing_util::readFile(dir.file("output")); }

    // Sends an invoke of the command byte and reads its answer.
    std::unique_ptr<si::BasicServiceResponse> invoke(uint32_t taskId, const std::string& input) {
        ACE_Message_Block* block = blockOf(byteBody(input));
        si::InvokeServiceRequest request(7, taskId, block, 60);
        std::unique_ptr<si::BasicServiceResponse> answer = manager.call(request, si::OP_INVOKE, &raw, 120000);
        block->release();
        return answer;
    }

    testing_util::TempDir dir;
    testing_util::TestInstanceManager manager;
    testing_util::TestInstanceManager::Message raw;
};

TEST_F(JavaServiceProcessTest, ServiceRunsCallsReadsBytesAndEndsWithDeregister) {
    std::unique_ptr<testing_util::ChildProcess> service = start(manager.port());
    ASSERT_TRUE(manager.accept(120000)) << output();
    si::RegisterSi registration;
    ASSERT_TRUE(manager.readRegistration(registration));

    si::CreateServiceRequest create("javaService", 60);
    std::unique_ptr<si::BasicServiceResponse> created = manager.call(create, si::OP_CREATE, &raw, 120000);
    ASSERT_TRUE(created) << output();
    EXPECT_EQ(si::OP_CREATE_RESPONSE, raw.header.getOpCode());
    EXPECT_EQ(0u, errorCodeOf(*created));

    ACE_Message_Block* common = blockOf(byteBody("\xAA\xBB\xCC"));
    si::BindServiceRequest bind(7, common, 60);
    std::unique_ptr<si::BasicServiceResponse> bound = manager.call(bind, si::OP_BIND, &raw, 120000);
    common->release();
    ASSERT_TRUE(bound);
    EXPECT_EQ(0u, errorCodeOf(*bound));

    struct Case {
        const char* name;
        std::string command;
        uint32_t error;
        std::string output;
    };
    const Case cases[] = {
        {"bytes 1 2 3", "\x01", 0, byteBody("\x01\x02\x03")},
        {"the common data read back", "\x02", 0, byteBody("\xAA\xBB\xCC")},
        {"a failure", "\x04", 0x86004E55u, ""},
    };
    uint32_t taskId = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<si::BasicServiceResponse> answer = invoke(++taskId, c.command);
        ASSERT_TRUE(answer) << output();
        EXPECT_EQ(si::OP_INVOKE_RESPONSE, raw.header.getOpCode());
        EXPECT_EQ(c.error, errorCodeOf(*answer));
        if (c.error == 0) {
            const std::string got = testing_util::bytesOf(static_cast<si::InvokeServiceResponse&>(*answer).getOutput());
            // Padding octets are not the natives' to fix; the items are.
            ASSERT_EQ(c.output.size(), got.size());
            EXPECT_EQ(c.output.substr(0, 2), got.substr(0, 2));
            EXPECT_EQ(c.output.substr(4, 5), got.substr(4, 5));
            EXPECT_EQ(c.output.substr(12), got.substr(12));
        }
    }

    // An invoke that waits for the interrupt: the interrupt runs while it still runs.
    ACE_Message_Block* block = blockOf(byteBody("\x03"));
    si::InvokeServiceRequest waiting(7, 20, block, 60);
    ASSERT_TRUE(manager.send(waiting, si::OP_INVOKE));
    block->release();
    si::InterruptServiceRequest kill(1, 30);
    ASSERT_TRUE(manager.send(kill, si::OP_INTERRUPT));
    ASSERT_TRUE(manager.read(raw, 120000)) << output();
    EXPECT_EQ(si::OP_INVOKE_RESPONSE, raw.header.getOpCode());
    si::InvokeServiceResponse answered;
    ASSERT_TRUE(answered.unmarshal(raw.body.data(), raw.body.size()));
    EXPECT_EQ(0u, errorCodeOf(answered));
    EXPECT_EQ(byteBody("\x01").substr(12), testing_util::bytesOf(answered.getOutput()).substr(12));

    si::BasicServiceRequest deregister(30);
    ASSERT_TRUE(manager.send(deregister, si::OP_DEREGISTER));
    EXPECT_EQ(0, service->wait()) << output();
    EXPECT_NE(std::string::npos, output().find("run returned")) << output();
    EXPECT_NE(std::string::npos, output().find("interruptService 1")) << output();
    // The JNI checker found nothing to say.
    EXPECT_FALSE(hasJvmWarning(output())) << output();
}

}  // namespace
