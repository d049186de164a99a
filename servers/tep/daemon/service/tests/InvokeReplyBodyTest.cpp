// The plain invoke reply read without a stream gives what the general
// decoder gives (control code, output octets, no error), wherever the body
// lies; every other body (an error record, a cut one, a text without its
// zero, an output count beyond the body) is declined with nothing made.
#include "servers/tep/daemon/service/InvokeReplyBody.h"

#include "base/VorErrorInfo.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiResponses.h"

#include "servers/tep/daemon/service/tests/SiTestSupport.h"
#include "testing/ByteText.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_util::bytesOf;

// The body (without its header) of an invoke reply as a service sends it.
std::string replyBody(const std::string& instanceId, const IVorErrorInfo* error, int32_t controlCode,
                      const std::string& output) {
    std::unique_ptr<ACE_Message_Block> block;
    if (!output.empty()) {
        block.reset(new ACE_Message_Block(output.size()));
        block->copy(output.data(), output.size());
    }
    si::InvokeServiceResponse reply(instanceId, error, controlCode, 3, 9, block.get());
    return si_test::messageOctets(reply, si::OP_INVOKE_RESPONSE).substr(si::CdrHeader::size());
}

// The body copied to `offset` octets past an 8-aligned address.
struct Placed {
    std::vector<uint64_t> room;
    const char* at;
    Placed(const std::string& body, size_t offset) : room(body.size() / 8 + 3) {
        char* start = reinterpret_cast<char*>(room.data()) + offset;
        std::memcpy(start, body.data(), body.size());
        at = start;
    }
};

void release(ACE_Message_Block* block) {
    if (block) block->release();
}

TEST(InvokeReplyBodyTest, APlainReplyReadsAsTheGeneralDecoderReadsIt) {
    const struct {
        const char* name;
        std::string instanceId;
        int32_t controlCode;
        std::string output;
        size_t offset;
    } cases[] = {
        {"an output", "instance-1", 0, std::string(1024, 'o'), 0},
        {"no output", "instance-1", 0, "", 0},
        {"no instance id", "", 7, "x", 0},
        {"an instance id of every length mod 4", "abcdefg", -3, "yz", 0},
        {"an unaligned body", "id", 12, "output", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = replyBody(c.instanceId, nullptr, c.controlCode, c.output);
        const Placed placed(body, c.offset);
        tep::PlainInvokeReply plain;
        ASSERT_TRUE(tep::readPlainInvokeReply(placed.at, body.size(), plain));
        si::InvokeServiceResponse general;
        ASSERT_TRUE(general.unmarshal(placed.at, body.size()));
        ACE_Message_Block* generalOutput = general.takeOutput();
        EXPECT_EQ(general.getControlCode(), plain.controlCode);
        EXPECT_EQ(c.controlCode, plain.controlCode);
        EXPECT_EQ(bytesOf(generalOutput), bytesOf(plain.output));
        EXPECT_EQ(generalOutput == nullptr, plain.output == nullptr);
        EXPECT_EQ(nullptr, general.getError());
        release(generalOutput);
        release(plain.output);
    }
}

TEST(InvokeReplyBodyTest, AnyOtherBodyIsDeclinedWithNothingMade) {
    VorErrorInfo error(-5, "here", "what", "name", {});
    const std::string plainBody = replyBody("id", nullptr, 0, "output");
    std::string unterminated = plainBody;
    unterminated[4 + 2] = 'x';  // the instance id's zero (count, "id", zero)
    std::string overlong = plainBody;
    overlong[plainBody.size() - 6 - 4] = '\x7f';  // the output's count
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"an error record", replyBody("id", &error, 0, "output")},
        {"an empty body", ""},
        {"cut inside the count of the id", plainBody.substr(0, 2)},
        {"cut before the control code", plainBody.substr(0, 12)},
        {"cut before the output's count", plainBody.substr(0, 24)},
        {"cut inside the output", plainBody.substr(0, plainBody.size() - 1)},
        {"an instance id without its zero", unterminated},
        {"an output count beyond the body", overlong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Placed placed(c.body, 0);
        tep::PlainInvokeReply plain;
        EXPECT_FALSE(tep::readPlainInvokeReply(placed.at, c.body.size(), plain));
        EXPECT_EQ(nullptr, plain.output);
    }
}

}  // namespace
