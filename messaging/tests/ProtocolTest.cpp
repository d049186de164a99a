/*
 * Drives tranzo::Protocol in both directions. As a framer it takes a type and a body and gives out
 * a 16-byte header chained in front of that body. As a reader it says how many bytes it wants; the
 * caller copies them to writePosition() and reports them with onData(), which answers with the
 * next amount, or 0 when the frame is complete, refused or dropped. After a complete frame
 * takeMessage() hands over the body and the next header can be read. The maximum body length is
 * shared by the process, so the fixture restores it after each test.
 */
#include "testing/ByteText.h"
#include "messaging/tests/CoreTestSupport.h"
#include "base/KeloI18n.h"
#include "common/memory/CombinedDataBlock.h"
#include "messaging/core/MessagingLimits.h"
#include "messaging/core/Protocol.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using coretest::header;
using coretest::LogCollector;
using testing_util::bytesOf;
using tranzo::Protocol;

// The hash as the wire defines it: PJW in ACE's variant over 32-bit
// unsigned arithmetic, each character a signed 8-bit value.
uint32_t hash32(const std::string& name) {
    // Two plain letters show the step: "a" gives 97 * 13 = 0x4ED, and "ab" gives 0x4ED0 + 98 * 13
    // = 0x53CA.
    uint32_t h = 0;
    for (char ch : name) {
        // The signed step matters above 0x7f: the byte 0xFF counts as -1 and adds -13, so as a
        // first character it leaves 0xFFFFFFF3, which the fold below turns into 0x0FFFFF03.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch)) * 13);
        // The top four bits are mixed into bits 4 to 7 and then cleared, so the next shift by four
        // pushes nothing out of the 32 bits.
        const uint32_t g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h ^= g;
        }
    }
    return h;
}

// Plays the channel's read loop over a byte stream: reads exactly what the
// reader asks for, counting the reads, and collects the complete frames.
struct StreamReader {
    Protocol reader;
    // Type hash and body bytes of each complete frame, in the order of arrival.
    std::vector<std::pair<uint32_t, std::string>> frames;
    std::vector<uint32_t> readSizes;

    // False when the reader refused a header.
    bool feed(const std::string& stream) {
        size_t position = 0;
        uint32_t want = reader.headerSize();
        // A stream that ends inside a frame ends the loop too: feed() then returns true and adds
        // no frame for the unfinished rest.
        while (position + want <= stream.size()) {
            std::memcpy(reader.writePosition(), stream.data() + position, want);
            position += want;
            readSizes.push_back(want);
            const uint32_t next = reader.onData(want);
            // A nonzero answer means that more of the same frame is due, after the header as well
            // as after each piece of a long body.
            if (next > 0) {
                want = next;
                continue;
            }
            // A refused header also answers 0, so this must be asked before a message is taken.
            if (!reader.valid()) return false;
            // Read before takeMessage(), because the reader starts over for the next frame there.
            const uint32_t hash = reader.typeHash();
            ACE_Message_Block* body = reader.takeMessage();
            frames.emplace_back(hash, bytesOf(body));
            // The block belongs to whoever took it; while it is held, the reader cannot use its
            // memory for the next body.
            body->release();
            want = reader.headerSize();
        }
        return true;
    }
};

class ProtocolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    // Without this, a maximum of 8 set by one test would make later tests refuse their frames.
    void TearDown() override { tranzo::setMaxFrameBodyLength(tranzo::DEFAULT_MAX_FRAME_BODY); }
};

TEST_F(ProtocolTest, TypeHashIsAcesPjwKeptAs32Bits) {
    EXPECT_EQ(0x0AA217A4u, tranzo::typeHash(tranzo::handshakeType()));
    EXPECT_EQ(0u, tranzo::typeHash(""));
    // Names with bytes above 0x7f make ACE's unsigned long carry high bits on
    // 64-bit hosts; long names exercise the fold.
    const std::vector<std::string> names = {"$$__PROTOCOL_HANDSHAKE__$$",
                                            "IOrkRegister::registerORKEx",
                                            "abc",
                                            "Z\xC3\xBCrich::ping",
                                            "\xFF\x80\x81",
                                            "0123456789abcdef0123456789abcdef0123456789abcdef::someVeryLongMethodName",
                                            "6f1c2a3e-0b4d-4c5e-8f70-1a2b3c4d5e6f::submitTask"};
    for (const std::string& name : names) EXPECT_EQ(hash32(name), tranzo::typeHash(name.c_str())) << name;
}

TEST_F(ProtocolTest, HandshakeFrameOfAProcessNamedAbc) {
    ACE_Message_Block* body = coretest::block("abc");
    Protocol framer(tranzo::handshakeType(), body);
    ACE_Message_Block* message = framer.takeMessage();
    ASSERT_NE(nullptr, message);
    // Byte 0 is 1 for little-endian numbers; the length 3 stands at offset 8 and the hash
    // 0x0AA217A4 at offset 12, low byte first. The size 19 is given because the text contains zero
    // bytes. "abc" needs a literal of its own: its letters are hex digits and would be read as
    // part of the \x0A escape.
    const std::string expected(
        "\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\xA4\x17\xA2\x0A"
        "abc",
        19);
    EXPECT_EQ(expected, bytesOf(message));
    // The body is shared, not copied: the frame's second block is the caller's data.
    ASSERT_NE(nullptr, message->cont());
    EXPECT_EQ(body->rd_ptr(), message->cont()->rd_ptr());
    // The frame gives up only its own hold on the body, so the caller's block still has to be
    // released after it.
    message->release();
    body->release();
}

TEST_F(ProtocolTest, FrameLengthCountsEveryBlockOfTheBody) {
    // Two chained blocks of 2 and 3 bytes must give the length 5 in the header, not the 2 of the
    // first block.
    ACE_Message_Block* body = coretest::block("ab");
    body->cont(coretest::block("cde"));
    Protocol framer("T::m", body);
    ACE_Message_Block* message = framer.takeMessage();
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(header(0, 5, tranzo::typeHash("T::m")) + "abcde", bytesOf(message));
    message->release();
    body->release();
}

TEST_F(ProtocolTest, HeadersInEitherByteOrderAreRead) {
    const uint32_t hash = tranzo::typeHash("T::m");
    struct Case {
        const char* what;
        std::string head;
    } cases[] = {
        {"little-endian", header(0, 4, hash)},
        {"big-endian (byte 0 is 0)", header(0, 4, hash, true)},
        {"byte 0 of 2 reads as little-endian", header(0, 4, hash, false, 2)},
    };
    for (const Case& c : cases) {
        StreamReader stream;
        ASSERT_TRUE(stream.feed(c.head + "body")) << c.what;
        ASSERT_EQ(1u, stream.frames.size()) << c.what;
        EXPECT_EQ(hash, stream.frames[0].first) << c.what;
        EXPECT_EQ("body", stream.frames[0].second) << c.what;
    }
}

TEST_F(ProtocolTest, TwoFramesBackToBackAreTwoMessagesWithOneHeaderAndOneBodyReadEach) {
    StreamReader stream;
    ASSERT_TRUE(stream.feed(coretest::frame(11, "first") + coretest::frame(22, "second!", true)));
    ASSERT_EQ(2u, stream.frames.size());
    EXPECT_EQ(std::make_pair(11u, std::string("first")), stream.frames[0]);
    EXPECT_EQ(std::make_pair(22u, std::string("second!")), stream.frames[1]);
    // 16 is the header, 5 and 7 are the two bodies. The reader asks for nothing beyond the current
    // frame, so the second header is not swallowed along with the first body.
    EXPECT_EQ((std::vector<uint32_t>{16, 5, 16, 7}), stream.readSizes);
}

// The reader's next body, read from one frame whole.
ACE_Message_Block* readBody(Protocol& reader, const std::string& body) {
    std::memcpy(reader.writePosition(), coretest::frame(5, body).data(), Protocol::HEADER_SIZE);
    // The body is copied in one go below, so this helper works only for bodies that the reader
    // asks for in a single read.
    EXPECT_EQ(body.size(), reader.onData(Protocol::HEADER_SIZE));
    std::memcpy(reader.writePosition(), body.data(), body.size());
    EXPECT_EQ(0u, reader.onData(static_cast<uint32_t>(body.size())));
    return reader.takeMessage();
}

// A body's bytes are never written while anything holds them: its block,
// or a part of it that a reading shares. Only a data block that nobody else
// holds any more, and that has room, carries the next body again.
TEST_F(ProtocolTest, ABodyIsReadIntoTheLastOnesBlockOnlyOnceNobodyHoldsIt) {
    Protocol reader;
    // Still held while the next body is read, which forces that one into another data block.
    ACE_Message_Block* held = readBody(reader, "first");
    ACE_Message_Block* second = readBody(reader, "second");
    EXPECT_NE(held->data_block(), second->data_block());
    EXPECT_EQ("first", bytesOf(held));
    held->release();
    // Kept only to compare addresses after the release; it holds no reference and must not be
    // followed.
    const ACE_Data_Block* secondData = second->data_block();
    second->release();

    ACE_Message_Block* third = readBody(reader, "third");
    EXPECT_EQ(secondData, third->data_block());
    EXPECT_EQ("third", bytesOf(third));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(third->rd_ptr()) % ACE_CDR::MAX_ALIGNMENT);
    // Starts one byte into "third" and spans three, which gives "hir", and keeps the data block
    // held after the message itself is released.
    ACE_Message_Block* part = newSharingMessageBlock(third->data_block(), third->rd_ptr() + 1, 3);
    third->release();

    ACE_Message_Block* fourth = readBody(reader, "fourth");
    EXPECT_NE(secondData, fourth->data_block());
    // Had "fourth" been read into the shared block, the part would now show "our".
    EXPECT_EQ("hir", bytesOf(part));
    part->release();
    const ACE_Data_Block* fourthData = fourth->data_block();
    fourth->release();

    // A larger body than the last one's room gets a block of its own, and
    // its room then serves a smaller one.
    const std::string larger(4000, 'L');
    ACE_Message_Block* fifth = readBody(reader, larger);
    EXPECT_NE(fourthData, fifth->data_block());
    EXPECT_EQ(larger, bytesOf(fifth));
    const ACE_Data_Block* fifthData = fifth->data_block();
    fifth->release();
    ACE_Message_Block* sixth = readBody(reader, "sixth");
    EXPECT_EQ(fifthData, sixth->data_block());
    EXPECT_EQ("sixth", bytesOf(sixth));
    sixth->release();
}

TEST_F(ProtocolTest, RefusedHeadersAreLoggedAndLeaveNoBlock) {
    struct Case {
        const char* what;
        std::string head;
        const char* logged;
    } cases[] = {
        {"empty body", header(0, 0, 7), "Code[S61012]"},
        {"empty body and a wrong version: the length is tested first", header(1, 0, 7), "Code[S61012]"},
        {"version 1", header(1, 4, 7), "Code[S61013]"},
        {"a body far above the maximum", header(0, 0xFFFFFFFFu, 7),
         "body length 4294967295 above the maximum 1073741824"},
    };
    for (const Case& c : cases) {
        LogCollector log("tranzo.Protocol");
        StreamReader stream;
        // The four bytes after the header are never asked for, because the refusal falls on the
        // header alone.
        EXPECT_FALSE(stream.feed(c.head + "body")) << c.what;
        EXPECT_FALSE(stream.reader.valid()) << c.what;
        // A refused reader has no place to write to, so a caller has to stop before it copies
        // anything more.
        EXPECT_EQ(nullptr, stream.reader.writePosition()) << c.what;
        EXPECT_TRUE(log.contains("ERROR", c.logged)) << c.what;
        // Exactly one line for each refusal; with the empty body of version 1 this shows that the
        // version is not reported as well.
        ASSERT_EQ(1u, log.lines().size()) << c.what;
    }
}

TEST_F(ProtocolTest, TheMaximumBodyIsASetting) {
    // The maximum itself is still accepted: 8 bytes pass and 9 are refused.
    tranzo::setMaxFrameBodyLength(8);
    {
        StreamReader stream;
        EXPECT_TRUE(stream.feed(coretest::frame(5, "12345678")));
        EXPECT_EQ(1u, stream.frames.size());
    }
    LogCollector log("tranzo.Protocol");
    StreamReader stream;
    EXPECT_FALSE(stream.feed(coretest::frame(5, "123456789")));
    EXPECT_TRUE(log.contains("ERROR", "TRANZO_PROTOCOL_SIZE"));
}

TEST_F(ProtocolTest, ABodyLimitRefusesLargerHeadersButNeverRaisesTheMaximum) {
    struct Case {
        uint32_t maximum;
        uint32_t limit;
        size_t bodyLength;
        bool accepted;
    } cases[] = {
        {1024, 8, 8, true},
        {1024, 8, 9, false},
        {1024, 0, 1024, true},  // 0: the process maximum holds
        {16, 64, 17, false},    // a limit above the maximum changes nothing
    };
    for (const Case& c : cases) {
        tranzo::setMaxFrameBodyLength(c.maximum);
        LogCollector log("tranzo.Protocol");
        StreamReader stream;
        // Set before the first header is fed, since that is when the length is judged. The lower
        // bound counts: with a maximum of 16 and a limit of 64, a body of 17 bytes is refused.
        stream.reader.limitBody(c.limit);
        EXPECT_EQ(c.accepted, stream.feed(coretest::frame(5, std::string(c.bodyLength, 'x'))))
            << c.limit << "/" << c.bodyLength;
        EXPECT_EQ(c.accepted ? 1u : 0u, stream.frames.size()) << c.limit << "/" << c.bodyLength;
        if (!c.accepted) { EXPECT_TRUE(log.contains("ERROR", "TRANZO_PROTOCOL_SIZE")); }
    }
}

TEST_F(ProtocolTest, ALargeBodyIsReadInBoundedPiecesAndArrivesWhole) {
    // Two and a half chunks and 3 bytes take at least three reads and do not end on a chunk
    // boundary.
    const size_t length = 2 * Protocol::BODY_CHUNK + Protocol::BODY_CHUNK / 2 + 3;
    std::string body(length, '\0');
    // i * 7 alone repeats every 256 bytes; the second term shifts the pattern by one every 4096,
    // so byte 4096 is 1 where byte 0 is 0, and pieces put in the wrong place show up.
    for (size_t i = 0; i < length; ++i) body[i] = static_cast<char>(i * 7 + i / 4096);
    StreamReader stream;
    ASSERT_TRUE(stream.feed(coretest::frame(9, body) + coretest::frame(4, "next")));
    ASSERT_EQ(2u, stream.frames.size());
    EXPECT_TRUE(stream.frames[0].second == body);
    EXPECT_EQ(std::make_pair(4u, std::string("next")), stream.frames[1]);
    size_t bodyBytes = 0, bodyReads = 0;
    // Entry 0 is the first header, and the last two are the header and body of "next"; what lies
    // between are the pieces of the large body.
    for (size_t i = 1; i + 2 < stream.readSizes.size(); ++i) {
        EXPECT_LE(stream.readSizes[i], Protocol::BODY_CHUNK);
        bodyBytes += stream.readSizes[i];
        ++bodyReads;
    }
    EXPECT_EQ(length, bodyBytes);
    EXPECT_GE(bodyReads, 3u);
}

// The memory of a frame follows the bytes that came, not the length the
// header announced: a peer announcing 1 GiB and sending a little costs a little.
TEST_F(ProtocolTest, AnAnnouncedGibibyteReservesOnlyWhatArrived) {
    // Large blocks may be mapped outside the heap, so the mapped bytes are added to those in use
    // on the heap.
    const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    Protocol reader;
    // 1u << 30 is 1073741824, exactly the default maximum, so the header is accepted and the
    // reader goes on asking for body bytes.
    std::memcpy(reader.writePosition(), header(0, 1u << 30, 9).data(), 16);
    uint32_t want = reader.onData(16);
    ASSERT_GT(want, 0u);
    ASSERT_LE(want, Protocol::BODY_CHUNK);
    size_t sent = 0;
    while (sent < 3 * Protocol::BODY_CHUNK) {
        std::memset(reader.writePosition(), 'a', want);
        sent += want;
        want = reader.onData(want);
        ASSERT_GT(want, 0u);
        ASSERT_LE(want, Protocol::BODY_CHUNK);
    }
    const size_t grown = mallinfo2().uordblks + mallinfo2().hblkhd - before;
    // The bound grows with what was sent, which leaves room for a buffer that grows by copying but
    // not for one of the announced size.
    EXPECT_LT(grown, 3 * sent) << grown;
    // The body is still incomplete here, so reset() must give back the memory of an unfinished
    // frame.
    reader.reset();
    EXPECT_LT(mallinfo2().uordblks + mallinfo2().hblkhd, before + Protocol::BODY_CHUNK);
}

TEST_F(ProtocolTest, ResetAndTakeMessageStartOverWithAFreshReader) {
    Protocol reader;
    ASSERT_TRUE(reader.valid());
    std::memcpy(reader.writePosition(), header(0, 3, 9).data(), 16);
    EXPECT_EQ(3u, reader.onData(16));
    EXPECT_EQ(9u, reader.typeHash());
    // Three body bytes are still due, so this abandons a frame in the middle, its hash included.
    reader.reset();
    EXPECT_EQ(0u, reader.typeHash());
    // A fresh reader asks for a header again.
    std::memcpy(reader.writePosition(), header(0, 2, 4).data(), 16);
    EXPECT_EQ(2u, reader.onData(16));
}

TEST_F(ProtocolTest, AReadOfTheWrongLengthDropsThePartialFrame) {
    Protocol reader;
    std::memcpy(reader.writePosition(), header(0, 3, 9).data(), 10);
    // A report of 10 bytes where 16 were wanted answers 0 although nothing is complete and valid()
    // stays true. A caller must therefore report exactly the amount asked for, as StreamReader
    // does, before it takes 0 for a whole frame.
    EXPECT_EQ(0u, reader.onData(10));
    EXPECT_TRUE(reader.valid());
    EXPECT_EQ(0u, reader.typeHash());
}

}  // namespace
