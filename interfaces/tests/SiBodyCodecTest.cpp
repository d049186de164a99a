// The instance protocol's body writer and reader against ACE's CDR streams,
// which wrote and read these bodies before: the same octets for every kind
// of field at every alignment, texts beyond the writer's own buffer and
// more octet fields than it references; an invoke request's input sent
// from where it is, and received into a part of the body; bodies read in
// place wherever they lie, and cut or inconsistent ones read as the stream
// read them.
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "interfaces/instance/SiSocket.h"
#include "interfaces/tests/SiTestBytes.h"

#include "common/memory/ZeroFilledAllocator.h"
#include "testing/ByteText.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_util::bytesOf;

// One field of a body: a number of a width (1, 2 or 4 octets), a text or
// octets of a chain made of the given pieces.
struct Field {
    // The kind decides which members count: `width` and `number` for NUMBER, `text` for TEXT,
    // `pieces` for OCTETS. The others stay zero or empty.
    enum Kind { NUMBER, TEXT, OCTETS } kind;
    size_t width;
    uint32_t number;
    std::string text;
    std::vector<std::string> pieces;
};

// Both writers below treat a width other than 1 or 2 as 4.
Field number(size_t width, uint32_t value) { return Field{Field::NUMBER, width, value, "", {}}; }
Field text(const std::string& value) { return Field{Field::TEXT, 0, 0, value, {}}; }
Field octets(const std::vector<std::string>& pieces) { return Field{Field::OCTETS, 0, 0, "", pieces}; }

// Gives the reference octets: the body alone, without a protocol header, so `written` has to strip
// its header before the two can be compared.
std::string streamed(const std::vector<Field>& fields) {
    // The stream skips over padding without writing it, so the octets there are whatever the
    // allocator supplied. Zeroed memory makes them comparable with the writer's output.
    ACE_OutputCDR out(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance());
    for (const Field& field : fields) {
        if (field.kind == Field::TEXT) {
            // The length is passed explicitly, so a text with a zero inside goes out whole instead
            // of ending at that zero.
            out.write_string(static_cast<ACE_CDR::ULong>(field.text.size()), field.text.c_str());
        } else if (field.kind == Field::OCTETS) {
            // Copied: the padding after a block the stream chains comes from
            // that block's allocator, not zero.
            const std::string octets = bytesOf(testing_util::chainOf(field.pieces).get());
            out.write_ulong(static_cast<ACE_CDR::ULong>(octets.size()));
            out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(octets.data()), octets.size());
        } else if (field.width == 1) {
            // A field of width 1 carries only zero or non-zero, since both writers reduce its
            // number to a boolean.
            out.write_boolean(field.number != 0);
        } else if (field.width == 2) {
            out.write_ushort(static_cast<ACE_CDR::UShort>(field.number));
        } else {
            out.write_ulong(field.number);
        }
    }
    return bytesOf(out.begin());
}

// The message's octets as a gathered write sends them.
std::string gathered(const si::BodyWriter& out) {
    std::string octets;
    // The third argument names the block a piece comes from, or is null for the writer's own
    // octets. Only the order and the content matter here.
    out.forEachPiece([&](const char* data, size_t length, const ACE_Message_Block*) { octets.append(data, length); });
    return octets;
}

// Writes the fields with the writer under test and checks on the way that its two outputs, the
// gathered pieces and the chain, agree.
std::string written(const std::vector<Field>& fields) {
    // Holds the blocks for as long as the writer may refer to their octets. It is declared before
    // `out` and so is destroyed after it.
    std::vector<testing_util::Chain> chains;
    si::BodyWriter out;
    for (const Field& field : fields) {
        if (field.kind == Field::TEXT) {
            out.writeText(field.text);
        } else if (field.kind == Field::OCTETS) {
            chains.push_back(testing_util::chainOf(field.pieces));
            out.writeOctets(chains.back().get());
        } else if (field.width == 1) {
            out.writeBoolean(field.number != 0);
        } else if (field.width == 2) {
            out.writeUShort(static_cast<uint16_t>(field.number));
        } else {
            out.writeULong(field.number);
        }
    }
    si::CdrHeader header(si::PROTOCOL_VERSION, si::OP_INVOKE);
    // The body's length is known only once all fields are written, so `finish` comes last and puts
    // it into the header. The pieces are gathered after that.
    out.finish(header);
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.bodyLength(), header.getLength());
    const std::string octets = gathered(out);
    std::unique_ptr<ACE_Message_Block, testing_util::ReleasedChain> chain(out.chain());
    EXPECT_EQ(octets, bytesOf(chain.get()));
    // Drops the 20 octets of header, since the stream's side has none.
    return octets.substr(si::CdrHeader::size());
}

// The first case shows the padding: its fields start at 0, 4, 8, 10, 12, 13, 14 and 16, so the
// body takes 20 octets, of which 1 to 3, 9 and 15 are padding.
TEST(SiBodyCodecTest, TheWriterWritesTheOctetsOfACdrStream) {
    const std::string longText(5000, 't');
    const struct {
        const char* name;
        std::vector<Field> fields;
    } cases[] = {
        {"numbers at every alignment", {number(1, 1), number(4, 7), number(1, 0), number(2, 0xabcd), number(1, 1),
                                        number(1, 1), number(1, 1), number(4, 0xffffffffu)}},
        {"texts of every length mod 4",
         {text(""), number(1, 1), text("a"), text("ab"), text("abc"), text("abcd"), number(2, 3)}},
        {"a text with a zero inside", {text(std::string("a\0b", 3)), number(4, 9)}},
        {"octets of odd lengths, then numbers", {octets({"xyz"}), number(2, 5), octets({std::string(1001, 'd')}),
                                                  number(4, 6), octets({}), number(4, 7)}},
        {"octets of several blocks", {number(1, 1), octets({"a", std::string(700, 'b'), "", "cd"}), number(4, 2)}},
        {"a text longer than the writer's own buffer", {number(4, 1), text(longText), number(2, 4)}},
        {"more octet fields than the writer references",
         {octets({"1"}), octets({"22"}), octets({"333"}), octets({std::string(300, '4')}), octets({"55555"}),
          octets({"6"}), number(4, 8)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as hex, so that a failure prints readable octets, including zeros and padding.
        EXPECT_EQ(testing_util::hexOf(streamed(c.fields)), testing_util::hexOf(written(c.fields)));
    }
}

// The header as the protocol lays it out, the body's length given.
std::string invokeHeader(uint32_t length) {
    std::string header = sitest::octets("01 00 01 00 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The length sits at octets 8 to 11, lowest octet first: 1040 (0x410) becomes 10 04 00 00.
    for (int i = 0; i < 4; ++i) header[8 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return header;
}

std::string little32(uint32_t value) {
    std::string octets(4, '\0');
    // Shifting instead of copying memory gives the same octets on a host of either byte order: 30
    // becomes 1E 00 00 00.
    for (int i = 0; i < 4; ++i) octets[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return octets;
}

// Encodes each input twice: through `encode`, which may refer to the input's memory, and through
// `marshal`, whose chain must not depend on memory the block does not own.
TEST(SiBodyCodecTest, AnInvokeRequestGoesOutWithItsInputWhereItIs) {
    // A block over memory it does not own: a kept chain copies it.
    const std::string foreign(512, 'f');
    const struct {
        const char* name;
        bool present;
        std::vector<std::string> pieces;
        bool foreignInput;
        uint32_t sessionId, taskId, timeout;
    } cases[] = {
        {"no input", false, {}, false, 7, 1, 0},
        {"an empty input", true, {""}, false, 7, 2, 30},
        {"a small input", true, {std::string(13, 's')}, false, 12, 3, 5},
        {"a large input", true, {std::string(1024, 'l')}, false, 4, 99, 60},
        {"an input of several blocks", true, {"abc", std::string(700, 'm'), "n", std::string(300, 'o')}, false, 1, 2, 3},
        {"an input over memory it does not own", true, {}, true, 5, 6, 7},
        {"the largest numbers", true, {std::string(64, 'x')}, false, 0xffffffffu, 0xffffffffu, 0xffffffffu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_util::Chain input = testing_util::chainOf(c.pieces);
        if (c.foreignInput) {
            // A block made over existing memory does not free it and starts with length 0, so the
            // write pointer has to be moved before the octets count as content.
            input.reset(new ACE_Message_Block(foreign.data(), foreign.size()));
            input->wr_ptr(foreign.size());
        }
        // A null block and an empty one are separate cases, yet both must produce a count of 0 and
        // nothing after it.
        ACE_Message_Block* block = c.present ? input.get() : nullptr;
        const std::string inputOctets = bytesOf(block);
        // 16 is the size of the four numbers before the input: timeout, session id, task id and
        // the input's count. With 1024 octets of input the header's length is 1040. The timeout
        // goes first, although the constructor takes it last.
        const std::string expected = invokeHeader(16 + static_cast<uint32_t>(inputOctets.size())) +
                                     little32(c.timeout) + little32(c.sessionId) + little32(c.taskId) +
                                     little32(static_cast<uint32_t>(inputOctets.size())) + inputOctets;

        si::InvokeServiceRequest request(c.sessionId, c.taskId, block, c.timeout);
        si::CdrHeader header(si::PROTOCOL_VERSION, si::OP_INVOKE);
        si::BodyWriter out;
        ASSERT_TRUE(request.encode(header, out));
        EXPECT_EQ(testing_util::hexOf(expected), testing_util::hexOf(gathered(out)));
        // Every non-empty block of the input is sent from its own octets.
        std::vector<const char*> sentFrom;
        out.forEachPiece([&](const char* data, size_t length, const ACE_Message_Block* from) {
            // Pieces without a source block are the writer's own numbers, and empty pieces have no
            // octets to send, so both are left out.
            if (from && length) sentFrom.push_back(data);
        });
        std::vector<const char*> inputAt;
        for (const ACE_Message_Block* each = block; each; each = each->cont())
            if (each->length()) inputAt.push_back(each->rd_ptr());
        // The vectors hold addresses, not text. Equality means that each non-empty block is sent
        // in order from its own memory, with no copy in between.
        EXPECT_EQ(inputAt, sentFrom);

        // A kept chain has the same octets, and none over the foreign memory.
        si::CdrHeader chainHeader(si::PROTOCOL_VERSION, si::OP_INVOKE);
        const ACE_Message_Block* chain = request.marshal(chainHeader);
        ASSERT_NE(nullptr, chain);
        EXPECT_EQ(testing_util::hexOf(expected), testing_util::hexOf(bytesOf(chain)));
        // Only the foreign case can fail here: its octets must have been copied, so no block of
        // the chain may start at the foreign memory.
        for (const ACE_Message_Block* each = chain; each; each = each->cont())
            EXPECT_NE(foreign.data(), each->rd_ptr());
    }
}

// Decodes the same body through both forms of `unmarshal`: the one given a block shares its
// memory, the one given a pointer and a length copies the input out.
TEST(SiBodyCodecTest, AReceivedBodysInputIsSharedAndOutlivesTheBody) {
    const std::string input(3000, 'i');
    testing_util::Chain inputBlock = testing_util::chainOf({input});
    si::InvokeServiceRequest sent(7, 12, inputBlock.get(), 30);
    const std::string body = sitest::marshalled(sent, si::OP_INVOKE).body;
    for (const bool sharing : {true, false}) {
        SCOPED_TRACE(sharing ? "shared" : "copied");
        ACE_Message_Block* received = nullptr;
        ASSERT_EQ(si::ReadResult::OK, si::allocateBody(body.size(), received));
        std::memcpy(received->wr_ptr(), body.data(), body.size());
        // `memcpy` does not move the block's write pointer. Without this step the body would have
        // length 0 and decode as an empty one.
        received->wr_ptr(body.size());
        // Kept as a plain address, because `received` is released before the comparison.
        const char* start = received->rd_ptr();
        si::InvokeServiceRequest decoded;
        ASSERT_TRUE(sharing ? decoded.unmarshal(*received) : decoded.unmarshal(received->rd_ptr(), received->length()));
        testing_util::Chain taken(decoded.takeInput());
        // Releasing the body first is the point of the test: a shared input must hold its own
        // reference to the data, or the reads below would touch freed memory.
        received->release();
        ASSERT_TRUE(taken);
        // The input starts after four numbers of 4 octets, hence 16. `taken` existed before the
        // body was released, so a copy cannot have landed at that address by reuse.
        EXPECT_EQ(sharing, taken->rd_ptr() == start + 16);
        EXPECT_EQ(input, bytesOf(taken.get()));
        EXPECT_EQ(12u, decoded.getTaskId());
    }
}

// The body (without its header) of an invoke reply as a service sends it.
std::string replyBody(const std::string& instanceId, const IVorErrorInfo* error, int32_t controlCode,
                      const std::string& output) {
    // An empty output is passed as a null block. The session id is fixed at 3 and the task id at
    // 9, which the tests below expect.
    testing_util::Chain block;
    if (!output.empty()) block = testing_util::chainOf({output});
    si::InvokeServiceResponse reply(instanceId, error, controlCode, 3, 9, block.get());
    return sitest::marshalled(reply, si::OP_INVOKE_RESPONSE).body;
}

// The body copied to `offset` octets past an 8-aligned address.
struct Placed {
    // Words of 8 octets make the start 8-aligned. The spare words leave room for an offset of up
    // to 7: a body of 9 octets gets 4 words, 32 octets for the 16 needed. `at` points into this
    // member and is valid only while the object lives.
    std::vector<uint64_t> room;
    const char* at;
    Placed(const std::string& body, size_t offset) : room(body.size() / 8 + 3) {
        char* start = reinterpret_cast<char*>(room.data()) + offset;
        std::memcpy(start, body.data(), body.size());
        at = start;
    }
};

// Padding counts from the body's start and not from the address, so all eight offsets must give
// equal results. The ids vary the padding: "abcdefg" with its zero fills 8 octets and needs none,
// while "instance-1" fills 11 and needs one.
TEST(SiBodyCodecTest, AnInvokeReplyReadsTheSameWhereverItLies) {
    VorErrorInfo error(-5, "here", "what", "name", {});
    const struct {
        const char* name;
        std::string instanceId;
        const IVorErrorInfo* error;
        int32_t controlCode;
        std::string output;
    } cases[] = {
        {"an output", "instance-1", nullptr, 0, std::string(1024, 'o')},
        {"no output", "instance-1", nullptr, 0, ""},
        {"no instance id", "", nullptr, 7, "x"},
        {"an instance id of 7", "abcdefg", nullptr, -3, "yz"},
        {"an error record", "id", &error, 12, "output"},
    };
    for (const auto& c : cases) {
        const std::string body = replyBody(c.instanceId, c.error, c.controlCode, c.output);
        for (size_t offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(std::string(c.name) + " at offset " + std::to_string(offset));
            const Placed placed(body, offset);
            si::InvokeServiceResponse reply;
            ASSERT_TRUE(reply.unmarshal(placed.at, body.size()));
            EXPECT_EQ(c.instanceId, reply.getInstanceId());
            EXPECT_EQ(c.controlCode, reply.getControlCode());
            EXPECT_EQ(3u, reply.getSessionId());
            EXPECT_EQ(9u, reply.getTaskId());
            EXPECT_EQ(c.output, bytesOf(reply.getOutput()));
            // An output of no octets is reported as a null block, not as an empty one.
            EXPECT_EQ(c.output.empty(), reply.getOutput() == nullptr);
            EXPECT_EQ(c.error != nullptr, reply.getError() != nullptr);
            if (c.error) {
                EXPECT_EQ(c.error->getCode(), reply.getError()->getCode());
            }
        }
    }
}

// Two outcomes are told apart. A body that ends before a field leaves it and the later ones at
// their initial values and still decodes; a text or an octet count that does not fit the body
// makes `unmarshal` return false.
TEST(SiBodyCodecTest, ACutOrInconsistentInvokeReplyReadsAsTheStreamReadIt) {
    const std::string plain = replyBody("id", nullptr, 4, "output");
    // The body: the id's count, "id", its zero and a padding octet; the
    // error code, control code, session and task ids; the output's count
    // and its octets.
    std::string unterminated = plain;
    // Offset 6 is the id's closing zero: the count takes octets 0 to 3 and "id" takes 4 and 5.
    unterminated[4 + 2] = 'x';
    std::string overlong = plain;
    // The body has 34 octets, so this is offset 24, the lowest octet of the output's count. It now
    // claims 127 octets where 6 remain.
    overlong[plain.size() - 6 - 4] = '\x7f';
    // The expected values also hold for refused bodies: fields read before the bad one keep what
    // was read, so a wrong output count still leaves control code 4 and task id 9.
    const struct {
        const char* name;
        std::string body;
        bool decodes;
        const char* instanceId;
        int32_t controlCode;
        uint32_t taskId;
    } cases[] = {
        {"an empty body", "", true, "", 0, 0},
        {"cut inside the count of the id", plain.substr(0, 2), true, "", 0, 0},
        {"cut before the control code", plain.substr(0, 12), true, "id", 0, 0},
        {"cut before the output's count", plain.substr(0, 24), true, "id", 4, 9},
        {"cut inside the output", plain.substr(0, plain.size() - 1), false, "id", 4, 9},
        {"an instance id without its zero", unterminated, false, "", 0, 0},
        {"an output count beyond the body", overlong, false, "id", 4, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Even the empty body gets a real address here, since `room` has at least three words.
        const Placed placed(c.body, 0);
        si::InvokeServiceResponse reply;
        EXPECT_EQ(c.decodes, reply.unmarshal(placed.at, c.body.size()));
        EXPECT_EQ(c.instanceId, reply.getInstanceId());
        EXPECT_EQ(c.controlCode, reply.getControlCode());
        EXPECT_EQ(c.taskId, reply.getTaskId());
        // No case yields an output, not even a part of one: with the last octet cut off, 5 of 6
        // octets remain and none are handed out.
        EXPECT_EQ(nullptr, reply.getOutput());
        EXPECT_EQ(nullptr, reply.getError());
    }
}

}  // namespace
