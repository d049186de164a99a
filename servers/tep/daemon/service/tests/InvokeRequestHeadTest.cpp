// The invoke request's directly written head, followed by the input as it
// is, carries exactly the octets that si::InvokeServiceRequest marshals:
// no input, an empty one, inputs the stream copies and ones it chains by
// reference, an input of several blocks, and the largest numbers.
#include "servers/tep/daemon/service/InvokeRequestHead.h"

#include "interfaces/instance/SiCdrHeader.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"

#include "testing/ByteText.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_util::bytesOf;

// A chain of blocks of these sizes, each filled with its own octet pattern.
testing_util::Chain inputOf(const std::vector<size_t>& sizes) {
    std::vector<std::string> pieces;
    char octet = 'a';
    for (size_t size : sizes) {
        pieces.emplace_back(size, '\0');
        for (char& each : pieces.back()) each = octet++;
    }
    return testing_util::chainOf(pieces);
}

TEST(InvokeRequestHeadTest, TheHeadAndInputAreTheMarshalledRequest) {
    const struct {
        const char* name;
        bool present;
        std::vector<size_t> sizes;
        uint32_t sessionId, taskId, timeout;
    } cases[] = {
        {"no input", false, {}, 7, 1, 0},
        {"an empty input", true, {0}, 7, 2, 30},
        {"a small input (copied by the stream)", true, {13}, 12, 3, 5},
        {"a large input (chained by reference)", true, {1024}, 4, 99, 60},
        {"an input of several blocks", true, {3, 700, 1, 300}, 1, 2, 3},
        {"the largest numbers", true, {64}, 0xffffffffu, 0xffffffffu, 0xffffffffu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_util::Chain input = inputOf(c.sizes);
        ACE_Message_Block* block = c.present ? input.get() : nullptr;
        si::InvokeServiceRequest request(c.sessionId, c.taskId, block, c.timeout);
        si::CdrHeader header(si::PROTOCOL_VERSION, si::OP_INVOKE);
        const ACE_Message_Block* marshalled = request.marshal(header);
        ASSERT_NE(nullptr, marshalled);

        char head[tep::INVOKE_REQUEST_HEAD_SIZE];
        tep::writeInvokeRequestHead(head, c.sessionId, c.taskId, c.timeout,
                                    block ? static_cast<uint32_t>(block->total_length()) : 0);
        EXPECT_EQ(bytesOf(marshalled), std::string(head, sizeof head) + bytesOf(block));
    }
}

}  // namespace
