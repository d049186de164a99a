/*
 * Checks the octets that the output streams write and what the input streams read back or refuse.
 * A body is one flag octet for the byte order (01 little-endian, 00 big-endian) and then items,
 * each a type octet, zeros up to the value's alignment and the value. Write tests compare the
 * whole body with octets spelled out by hand, with octets built beside the writes, or with a fresh
 * stream's body; read tests load such octets into an input stream and go through them in order.
 * Failing calls return a code and leave a description that takeLastException hands over, so a test
 * reads it right after the call. Later tests cover bodies that run into chained ACE blocks, and
 * streams that are reset or released and then used again.
 */
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "testing/ByteText.h"
#include "testing/LogCollector.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "SDK/base/streams/StreamItemTypes.h"
#include "SDK/base/tests/support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace kelo;
using kelo_test::InputStream;
using kelo_test::OutputStream;
using kelo_test::octets;
using testing_util::hexOf;

namespace {

// Forty octets: the flag at 0; type 01 at 1 with 42 at 4; type 0B at 8 with length 3 at 12; type
// 0C at 16 with count 3 at 20 and "abc" at 24; type 07 at 27 with its value at 28; type 0F at 29
// with 5 at 32. Padding is counted from the flag, so changing the size of one item moves the
// padding of those after it.
const char WORKED_EXAMPLE[] =
    "01 01 00 00 2A 00 00 00 0B 00 00 00 03 00 00 00 0C 00 00 00 03 00 00 00 61 62 63 07 01 0F 00 00 05 00 00 00 00 00 "
    "00 00";

// Into a test stream or any stream held through its interface.
template <class Stream>
void writeString(Stream& out, const char* text) {
    // A null text is told from an empty one by the length item alone: null writes
    // KELO_NULL_LENGTH, empty writes 0, and neither is followed by a characters item.
    uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : KELO_NULL_LENGTH;
    // A fatal assertion in a helper returns from the helper only, so the calling test goes on and
    // its later comparisons may fail as well.
    ASSERT_EQ(0, out->write(&length, KELO_STRING_LEN, 0));
    if (text && length) { ASSERT_EQ(0, out->write(text, KELO_STRING_CHARS, 0)); }
}

template <class Stream>
void writeWorkedExample(Stream& out) {
    // The order and types here must match WORKED_EXAMPLE item by item. The one-octet bool puts the
    // last type octet at 29, so two zeros must come before the 64-bit value at 32.
    int32_t number = 42;
    ASSERT_EQ(0, out->write(&number, KELO_INT32, 0));
    writeString(out, "abc");
    uint8_t yes = 1;
    ASSERT_EQ(0, out->write(&yes, KELO_BOOL, 0));
    uint64_t five = 5;
    ASSERT_EQ(0, out->write(&five, KELO_UINT64, 0));
}

// A body of several blocks without a zero octet: where the next body has
// padding, octets left from it would show.
template <class Stream>
void writeUnpaddedOctets(Stream& out) {
    // Each item is the type octet 08 and FF with no padding, so the body is 1 + 2000 * 2 = 4001
    // octets.
    for (int i = 0; i < 2000; ++i) {
        uint8_t all = 0xFF;
        ASSERT_EQ(0, out->write(&all, KELO_CHAR, 0));
    }
}

class StreamTest : public ::testing::Test {
protected:
    // The last exception is held outside the fixture and can outlive a test, so the one an earlier
    // test left is taken here and dropped.
    void SetUp() override { kelo_test::takeLastException(); }
};

TEST_F(StreamTest, WorkedExampleIsExactlyTheseOctets) {
    OutputStream out;
    writeWorkedExample(out);
    EXPECT_EQ(hexOf(octets(WORKED_EXAMPLE)), hexOf(out.body()));
    uint32_t size = 0;
    ASSERT_EQ(0, out->getSize(&size));
    EXPECT_EQ(40u, size);
}

TEST_F(StreamTest, WorkedExampleReadsBackAlsoAtAnOddAddress) {
    // The offset moves the body in memory while its padding still counts from the flag. At offsets
    // 1 and 3 the multi-octet values sit at odd addresses, so a reader that aligned by address, or
    // needed aligned loads, would fail.
    for (size_t offset : {size_t(0), size_t(1), size_t(3)}) {
        SCOPED_TRACE(offset);
        InputStream in(octets(WORKED_EXAMPLE), offset);
        // Loading has already consumed the flag, which leaves 39 of the 40 octets.
        EXPECT_EQ(39u, in.size());
        int32_t number = 0;
        ASSERT_EQ(0, in->read(&number, KELO_INT32, 0));
        EXPECT_EQ(42, number);
        uint32_t length = 0;
        ASSERT_EQ(0, in->read(&length, KELO_STRING_LEN, 0));
        // Fatal, because this length is what the next read may copy into a buffer of four chars.
        ASSERT_EQ(3u, length);
        // The characters item holds "abc" without a closing zero, so the array has a fourth,
        // zeroed char for the string comparison.
        char text[4] = {};
        ASSERT_EQ(0, in->read(text, KELO_STRING_CHARS, 0));
        EXPECT_STREQ("abc", text);
        uint8_t flag = 0;
        ASSERT_EQ(0, in->read(&flag, KELO_BOOL, 0));
        EXPECT_EQ(1, flag);
        uint64_t five = 0;
        ASSERT_EQ(0, in->read(&five, KELO_UINT64, 0));
        EXPECT_EQ(5u, five);
        EXPECT_EQ(0u, in.size());
    }
}

TEST_F(StreamTest, BigEndianBodyReadsByItsFlag) {
    // With flag 00 the value octets 00 00 00 2A are taken most significant first, giving 42. Read
    // the other way they would give 0x2A000000.
    InputStream in(octets("00 01 00 00 00 00 00 2A"));
    int32_t number = 0;
    ASSERT_EQ(0, in->read(&number, KELO_INT32, 0));
    EXPECT_EQ(42, number);
}

TEST_F(StreamTest, EmptyAndNullForms) {
    OutputStream empty;
    // Starts at a value that is not the expected one, so a getSize that returned 0 without storing
    // a size would be noticed.
    uint32_t size = 7;
    ASSERT_EQ(0, empty->getSize(&size));
    EXPECT_EQ(0u, size);
    // The flag is written together with the first item, not when the stream is created, so an
    // unused stream has a body of no octets at all.
    EXPECT_EQ(0u, empty->getMessageBlock()->length());

    OutputStream nullString;
    writeString(nullString, nullptr);
    // Only the length item is there: flag 01, type 0b, two zeros of padding, then the null length
    // as ffffffff. The empty string below differs in these last four octets alone.
    EXPECT_EQ("010b0000ffffffff", hexOf(nullString.body()));

    OutputStream emptyString;
    writeString(emptyString, "");
    EXPECT_EQ("010b000000000000", hexOf(emptyString.body()));

    // A flag alone loads; there is nothing to read.
    InputStream flagOnly(octets("01"));
    EXPECT_EQ(0u, flagOnly.size());
    int32_t number = 0;
    EXPECT_EQ(KELO_E_STREAM_NO_MORE, flagOnly->read(&number, KELO_INT32, 0));
}

TEST_F(StreamTest, AliasCodesAndOctetItemsGoUnchanged) {
    OutputStream out;
    int32_t minusOne = -1;
    // The alias code is not what ends up in the body: the type octet is 01, the same as for
    // KELO_INT32, so either code can be used on either side.
    ASSERT_EQ(0, out->write(&minusOne, KELO_INT32_ALIAS, 0));
    uint8_t two = 2;
    ASSERT_EQ(0, out->write(&two, KELO_BOOL, 0));
    char e = static_cast<char>(0xE9);
    ASSERT_EQ(0, out->write(&e, KELO_CHAR, 0));
    // A bool of 2 stays 02 instead of becoming 01, and the char E9 passes without any character
    // set conversion.
    EXPECT_EQ("01010000ffffffff0702" "08e9", hexOf(out.body()));

    OutputStream unsignedItem;
    uint32_t seven = 7;
    ASSERT_EQ(0, unsignedItem->write(&seven, KELO_UINT32, 0));
    InputStream in(unsignedItem.body());
    uint32_t read = 0;
    ASSERT_EQ(0, in->read(&read, KELO_UINT32_ALIAS, 0));
    EXPECT_EQ(7u, read);
}

TEST_F(StreamTest, EveryValueTypeRoundTrips) {
    OutputStream out;
    // The values are picked so that a wrong width or sign shows: 65000 does not fit a signed
    // 16-bit integer, and the low 32 bits of -(2^40) are all zero, so a value cut to 32 bits would
    // read as 0. 1.5 and -2.25 are exact in binary, which allows comparing with plain equality.
    int16_t s = -300;
    uint16_t us = 65000;
    int64_t ll = -(int64_t(1) << 40);
    float f = 1.5f;
    double d = -2.25;
    uint32_t byteArrayLength = 3;
    ASSERT_EQ(0, out->write(&s, KELO_INT16, 0));
    ASSERT_EQ(0, out->write(&us, KELO_UINT16, 0));
    ASSERT_EQ(0, out->write(&ll, KELO_INT64, 0));
    ASSERT_EQ(0, out->write(&f, KELO_FLOAT, 0));
    ASSERT_EQ(0, out->write(&d, KELO_DOUBLE, 0));
    ASSERT_EQ(0, out->write(&byteArrayLength, KELO_BYTE_ARRAY_LEN, 0));
    ASSERT_EQ(0, out->writeBytes("xyz", 3, 0));

    InputStream in(out.body(), 5);
    int16_t s2 = 0;
    uint16_t us2 = 0;
    int64_t ll2 = 0;
    float f2 = 0;
    double d2 = 0;
    uint32_t length2 = 0;
    char bytes[3] = {};
    ASSERT_EQ(0, in->read(&s2, KELO_INT16, 0));
    ASSERT_EQ(0, in->read(&us2, KELO_UINT16, 0));
    ASSERT_EQ(0, in->read(&ll2, KELO_INT64, 0));
    ASSERT_EQ(0, in->read(&f2, KELO_FLOAT, 0));
    ASSERT_EQ(0, in->read(&d2, KELO_DOUBLE, 0));
    ASSERT_EQ(0, in->read(&length2, KELO_BYTE_ARRAY_LEN, 0));
    // The size passed must equal the one stored in the item, so the length item read just before
    // supplies it; a different size is refused, as the failure table shows.
    ASSERT_EQ(0, in->readBytes(bytes, length2, 0));
    EXPECT_EQ(s, s2);
    EXPECT_EQ(us, us2);
    EXPECT_EQ(ll, ll2);
    EXPECT_EQ(f, f2);
    EXPECT_EQ(d, d2);
    EXPECT_EQ("xyz", std::string(bytes, 3));
}

// One failure of the table: the body to read (empty: never loaded), what to
// do, the code, a text the description holds, and the octets still unread
// afterwards.
struct ReadFailure {
    const char* name;
    const char* body;
    // Gets the raw stream and returns the code of its last call; results of calls before that are
    // ignored.
    std::function<int32_t(BaseInputStream*)> act;
    int32_t code;
    const char* text;
    // Shows how far the failing call got. A null argument is refused before the type octet is
    // consumed: of the 8 octets in "null value" only the flag is gone, leaving 7. A type mismatch
    // consumes the type octet too, so the 9 octets of the first case also leave 7. A size mismatch
    // has consumed the type, padding and count, leaving just the data.
    uint32_t left;
};

TEST_F(StreamTest, ReadFailuresTable) {
    // Static so that the lambdas below can use it without capturing it.
    static char guard[8];
    const std::vector<ReadFailure> cases = {
        {"integer where a length item comes", "01 0B 00 00 00 03 00 00 00",
         [](BaseInputStream* in) { int32_t v; return in->read(&v, KELO_INT32, 0); }, KELO_E_STREAM_TYPE_MISMATCH,
         "32-bit Integer was requested, String was found", 7},
        {"bytes of the wrong size", "01 0A 00 00 03 00 00 00 61 62 63",
         [](BaseInputStream* in) { char b[4]; return in->readBytes(b, 4, 0); }, KELO_E_STREAM_SIZE_MISMATCH,
         "4 octets were requested, 3 were found", 3},
        {"past the last item", "01 07 01",
         [](BaseInputStream* in) { uint8_t v; in->read(&v, KELO_BOOL, 0); return in->read(&v, KELO_BOOL, 0); },
         KELO_E_STREAM_NO_MORE, "Boolean was requested", 0},
        {"never loaded", "", [](BaseInputStream* in) { int32_t v; return in->read(&v, KELO_INT32, 0); },
         KELO_E_STREAM_EMPTY, "read(...)", 0},
        {"bytes never loaded", "", [](BaseInputStream* in) { char b[1]; return in->readBytes(b, 1, 0); },
         KELO_E_STREAM_EMPTY, "readBytes(...)", 0},
        {"value cut short", "01 01 00 00 2A 00",
         [](BaseInputStream* in) { int32_t v; return in->read(&v, KELO_INT32, 0); }, KELO_E_STREAM_READ,
         "too few octets", 0},
        {"type without typed read", "01 0A 00 00 00 00 00 00 00",
         [](BaseInputStream* in) { char b[1]; return in->read(b, KELO_BYTES, 0); }, KELO_E_STREAM_TYPE,
         "invalid or not supported", 7},
        // A peer's characters count above the length the caller sized its buffer from.
        {"characters beyond the length", "01 0B 00 00 02 00 00 00 0C 00 00 00 05 00 00 00 68 65 6C 6C 6F",
         [](BaseInputStream* in) {
             // The length item says 2 and the characters item says 5. The reader remembers the
             // first as the limit for the second, and without a length item before it that limit
             // is 0, as in the next case.
             uint32_t length = 0;
             in->read(&length, KELO_STRING_LEN, 0);
             std::memset(guard, 'g', sizeof guard);
             return in->read(guard, KELO_STRING_CHARS, 0);
         },
         KELO_E_STREAM_SIZE_MISMATCH, "2 octets were requested, 5 were found", 5},
        {"characters without a length before", "01 0C 00 00 01 00 00 00 68",
         [](BaseInputStream* in) {
             std::memset(guard, 'g', sizeof guard);
             return in->read(guard, KELO_STRING_CHARS, 0);
         },
         KELO_E_STREAM_SIZE_MISMATCH, "0 octets were requested, 1 were found", 1},
        {"null value", "01 01 00 00 2A 00 00 00", [](BaseInputStream* in) { return in->read(nullptr, KELO_INT32, 0); },
         KELO_E_NULL_ARGUMENT, "value", 7},
        {"null buffer", "01 0A 00 00 01 00 00 00 61",
         [](BaseInputStream* in) { return in->readBytes(nullptr, 1, 0); }, KELO_E_NULL_ARGUMENT, "buffer", 8},
    };
    for (const ReadFailure& c : cases) {
        SCOPED_TRACE(c.name);
        InputStream in = *c.body ? InputStream(octets(c.body)) : InputStream();
        // The act must run before the next two checks, since both the description and the octets
        // left are its results.
        EXPECT_EQ(c.code, c.act(in.stream));
        EXPECT_NE(std::string::npos, kelo_test::takeLastException().description.find(c.text));
        EXPECT_EQ(c.left, in.size());
    }
    // Nothing was copied into the caller's buffer by the refused characters items.
    EXPECT_EQ(std::string(8, 'g'), std::string(guard, 8));
}

// With its logger enabled, a body's loading and each read trace their
// steps inside their own lines, and the steps a failure leaves say so.
TEST_F(StreamTest, EnabledTraceShowsEachStepInOrder) {
    // Created before the stream, because loading the body in the constructor already traces the
    // first six expected lines.
    testing_util::LogCollector log("api.base.BaseInputStream");
    // 42, then a byte item of "ab".
    InputStream in(octets("01 01 00 00 2A 00 00 00 0A 00 00 00 02 00 00 00 61 62"));
    int32_t number = 0;
    ASSERT_EQ(0, in->read(&number, KELO_INT32, 0));
    char bytes[2];
    ASSERT_EQ(0, in->readBytes(bytes, 2, 0));
    // The third read finds no type octet left. Only validateNextType and the read that called it
    // report leaving early; the check before them still ends normally.
    EXPECT_EQ(KELO_E_STREAM_NO_MORE, in->read(&number, KELO_INT32, 0));
    kelo_test::takeLastException();
    std::vector<std::string> steps;
    for (const auto& line : log.lines()) {
        // Cuts out everything from "(this:" up to " [", since the object's address changes from
        // run to run. What stays is the method name and the step, such as "BaseInputStream::read
        // [Entered]"; lines without both marks are skipped.
        const size_t open = line.message.find("(this:");
        const size_t mark = line.message.find(" [");
        if (open != std::string::npos && mark != std::string::npos)
            steps.push_back(line.message.substr(0, open) + line.message.substr(mark));
    }
    const std::vector<std::string> expected = {
        "BaseInputStream::setMessageBlock [Entered]",
        "BaseInputStream::freeCDR [Entered]",
        "BaseInputStream::freeCDR [Leaving]",
        "BaseInputStream::readHeader [Entered]",
        "BaseInputStream::readHeader [Leaving]",
        "BaseInputStream::setMessageBlock [Leaving]",
        "BaseInputStream::read [Entered]",
        "BaseInputStream::internalCheckForValidCDR [Entered]",
        "BaseInputStream::internalCheckForValidCDR [Leaving]",
        "BaseInputStream::validateNextType [Entered]",
        "BaseInputStream::validateNextType [Leaving]",
        "BaseInputStream::read [Leaving]",
        "BaseInputStream::readBytes [Entered]",
        "BaseInputStream::internalCheckForValidCDR [Entered]",
        "BaseInputStream::internalCheckForValidCDR [Leaving]",
        "BaseInputStream::validateNextType [Entered]",
        "BaseInputStream::validateNextType [Leaving]",
        "BaseInputStream::validateNextBytesSize [Entered]",
        "BaseInputStream::validateNextBytesSize [Leaving]",
        "BaseInputStream::readBytes [Leaving]",
        "BaseInputStream::read [Entered]",
        "BaseInputStream::internalCheckForValidCDR [Entered]",
        "BaseInputStream::internalCheckForValidCDR [Leaving]",
        "BaseInputStream::validateNextType [Entered]",
        "BaseInputStream::validateNextType [Leaving - before end reached]",
        "BaseInputStream::read [Leaving - before end reached]",
    };
    EXPECT_EQ(expected, steps);
}

TEST_F(StreamTest, FailedReadLeavesTheNextReadAtTheValuesPadding) {
    // Of the 8 octets the flag goes on loading, the first read uses up 0B, and the second uses up
    // the zero after it, which leaves 5. A failed read does not go back, so a caller cannot retry
    // it with the right type.
    InputStream in(octets("01 0B 00 00 03 00 00 00"));
    int32_t v = 0;
    EXPECT_EQ(KELO_E_STREAM_TYPE_MISMATCH, in->read(&v, KELO_INT32, 0));
    uint32_t length = 0;
    // The padding octet 00 is now taken as the type: no such item.
    EXPECT_EQ(KELO_E_STREAM_TYPE_MISMATCH, in->read(&length, KELO_STRING_LEN, 0));
    EXPECT_EQ(5u, in.size());
}

TEST_F(StreamTest, WriteFailuresKeepWhatWasAppended) {
    OutputStream out;
    char bytes[1] = {};
    EXPECT_EQ(KELO_E_STREAM_WRITE_TYPE, out->write(bytes, KELO_BYTES, 0));
    // The flag and the type octet were appended before the type was found to have no typed write,
    // and they stay in the body. The description names the type in decimal, so 0a appears as 10.
    EXPECT_EQ("010a", hexOf(out.body()));
    EXPECT_NE(std::string::npos, kelo_test::takeLastException().description.find("10"));

    OutputStream nulls;
    EXPECT_EQ(KELO_E_NULL_ARGUMENT, nulls->write(nullptr, KELO_INT32, 0));
    EXPECT_EQ("value", kelo_test::takeLastException().description);
    EXPECT_EQ(KELO_E_NULL_ARGUMENT, nulls->writeBytes(nullptr, 3, 0));
    EXPECT_EQ("data", kelo_test::takeLastException().description);
    // Null arguments are checked before anything is appended, so not even the flag is there.
    EXPECT_EQ("", hexOf(nulls.body()));
}

// A byte array beyond 2^31-1 bytes, which no reader takes, is refused with
// the range error before anything is written (the size is checked before
// the bytes are read, so one byte stands for them here).
TEST_F(StreamTest, ByteArraysBeyondTwoGibibytesAreRefused) {
    OutputStream out;
    const char one = 'x';
    // 0x80000000 is 2^31, the smallest length beyond the limit.
    EXPECT_EQ(KELO_E_OUT_OF_RANGE, out->writeBytes(&one, 0x80000000u, 0));
    EXPECT_NE(std::string::npos, kelo_test::takeLastException().description.find("writeBytes"));
    EXPECT_EQ("", hexOf(out.body()));
}

TEST_F(StreamTest, ResetStartsAnEqualBodyWithItsOwnFlag) {
    OutputStream out;
    // Leave octets that are not zero where the next body has padding.
    for (int i = 0; i < 8; ++i) {
        // Each item takes 16 octets here, with the FF octets at 8 to 15, 24 to 31 and so on. The
        // worked example has padding at 9 to 11 and at 30 and 31, right on top of them.
        uint64_t all = ~uint64_t(0);
        ASSERT_EQ(0, out->write(&all, KELO_UINT64, 0));
    }
    ASSERT_EQ(0, out->reset());
    uint32_t size = 1;
    ASSERT_EQ(0, out->getSize(&size));
    EXPECT_EQ(0u, size);
    writeWorkedExample(out);
    EXPECT_EQ(hexOf(octets(WORKED_EXAMPLE)), hexOf(out.body()));
}

// A body that outgrew its first block leaves octets that are not zero
// further in; the next body's padding there must still be zeros.
TEST_F(StreamTest, ResetAfterAChainedBodyWritesTheOctetsOfANewStream) {
    auto writePadded = [](OutputStream& out) {
        // Each round fills 16 octets, five of them padding after the first round, so the 4800
        // octets reach past the end of the 4001 written before. The padding thus falls on used
        // octets in every block of the earlier body.
        for (int i = 0; i < 300; ++i) {
            uint8_t yes = 1;
            uint64_t value = static_cast<uint64_t>(i);
            ASSERT_EQ(0, out->write(&yes, KELO_BOOL, 0));
            ASSERT_EQ(0, out->write(&value, KELO_UINT64, 0));
        }
    };
    OutputStream reused;
    writeUnpaddedOctets(reused);
    ASSERT_EQ(0, reused->reset());
    writePadded(reused);
    OutputStream fresh;
    writePadded(fresh);
    EXPECT_EQ(hexOf(fresh.body()), hexOf(reused.body()));
}

TEST_F(StreamTest, HandedOutBodyStaysAsItWas) {
    OutputStream out;
    writeWorkedExample(out);
    // A duplicate shares the octets with the stream's block and only counts a reference. The
    // stream must therefore notice the other holder and not write over these octets after its
    // reset.
    ACE_Message_Block* held = out->getMessageBlock()->duplicate();
    int32_t more = 9;
    ASSERT_EQ(0, out->write(&more, KELO_INT32, 0));
    ASSERT_EQ(0, out->reset());
    // 300 items of 8 octets make 2400, far more than the 40 held, so reusing the shared octets
    // would change the held body.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(0, out->write(&more, KELO_INT32, 0));
    EXPECT_EQ(hexOf(octets(WORKED_EXAMPLE)), hexOf(testing_util::bytesOf(held)));
    held->release();
}

// A released stream is kept and handed out again: it must start as a new
// one, and a body someone still holds must keep its octets.
TEST_F(StreamTest, AStreamHandedOutAgainStartsEmptyAndLeavesAHeldBodyAlone) {
    for (const bool holdBody : {false, true}) {
        SCOPED_TRACE(holdBody ? "body held" : "body let go");
        ACE_Message_Block* held = nullptr;
        {
            InterfaceSmartPtr<IOutputStream> first;
            ASSERT_EQ(0, ikeloAllocateOutputStream(&first));
            writeUnpaddedOctets(first);
            // The body has to be duplicated while the stream is still alive; leaving this scope
            // releases the stream, which makes it available to the next allocation.
            if (holdBody) held = static_cast<BaseOutputStream*>(first.get())->getMessageBlock()->duplicate();
        }
        const std::string heldBefore = held ? testing_util::bytesOf(held) : "";
        InterfaceSmartPtr<IOutputStream> next;
        ASSERT_EQ(0, ikeloAllocateOutputStream(&next));
        uint32_t size = 1;
        ASSERT_EQ(0, next->getSize(&size));
        EXPECT_EQ(0u, size);
        // A body as long as the last one fits the first block, held or not.
        writeUnpaddedOctets(next);
        const ACE_Message_Block* first = static_cast<BaseOutputStream*>(next.get())->getMessageBlock();
        // The earlier body of the same length needed room that the stream has now joined into one
        // block, so no continuation may appear.
        EXPECT_EQ(nullptr, first->cont());
        OutputStream fresh;
        writeUnpaddedOctets(fresh);
        // The comparison is with a stream that has just been written for the first time by the
        // same helper, so octets left over from the earlier use would show.
        EXPECT_EQ(hexOf(fresh.body()), hexOf(testing_util::bytesOf(first)));
        ASSERT_EQ(0, next->reset());
        writeWorkedExample(next);
        EXPECT_EQ(hexOf(octets(WORKED_EXAMPLE)),
                  hexOf(testing_util::bytesOf(static_cast<BaseOutputStream*>(next.get())->getMessageBlock())));
        if (held) {
            EXPECT_EQ(hexOf(heldBefore), hexOf(testing_util::bytesOf(held)));
            held->release();
        }
    }
}

TEST_F(StreamTest, ValueCrossingIntoAChainedBlockKeepsItsAlignment) {
    OutputStream out;
    std::string expected = octets("01");
    // From the second round on, the type octet comes two octets after a multiple of 16 and needs
    // five zeros before the value. The two-octet char item is what keeps the 64-bit items from
    // following each other evenly; the whole body is 400 * 16 + 2 = 6402 octets.
    for (uint64_t i = 0; i < 400; ++i) {
        ASSERT_EQ(0, out->write(&i, KELO_UINT64, 0));
        expected += static_cast<char>(KELO_UINT64);
        while (expected.size() % 8) expected += '\0';
        for (int b = 0; b < 8; ++b) expected += static_cast<char>((i >> (8 * b)) & 0xff);
        char odd = 'q';
        ASSERT_EQ(0, out->write(&odd, KELO_CHAR, 0));
        expected += static_cast<char>(KELO_CHAR);
        expected += odd;
    }
    // Without a second block the comparison below could pass without ever testing a crossing, so
    // the test stops here if the block size has grown too large.
    ASSERT_NE(nullptr, out->getMessageBlock()->cont()) << "the body should span several blocks";
    EXPECT_EQ(hexOf(expected), hexOf(out.body()));
    uint32_t size = 0;
    ASSERT_EQ(0, out->getSize(&size));
    EXPECT_EQ(expected.size(), size);
}

// Numbers (of each width), texts and octets written in place keep their
// padding zeros and order also where the stream grows inside one of them.
TEST_F(StreamTest, InPlaceItemsCrossingIntoAChainedBlockAreExactlyTheirOctets) {
    OutputStream out;
    std::string expected = octets("01");
    // Pads by the length of the expected body so far, which includes the flag. After flag and type
    // the length is 2, so a 16-bit value follows at once while a 32-bit one gets two zeros.
    auto expectItem = [&expected](int32_t type, size_t align, const std::string& value) {
        expected += static_cast<char>(type);
        while (expected.size() % align) expected += '\0';
        expected += value;
    };
    // Gives the octets least significant first whatever the host does: 0x01020300 with width 4
    // becomes 00 03 02 01.
    auto little = [](uint32_t value, int width) {
        std::string bytes;
        for (int b = 0; b < width; ++b) bytes += static_cast<char>((value >> (8 * b)) & 0xff);
        return bytes;
    };
    for (uint32_t i = 0; i < 300; ++i) {
        const int16_t shortValue = static_cast<int16_t>(-static_cast<int>(i));
        ASSERT_EQ(0, out->write(&shortValue, KELO_INT16, 0));
        expectItem(KELO_INT16, 2, little(static_cast<uint16_t>(shortValue), 2));
        const uint32_t longValue = 0x01020300u + i;
        ASSERT_EQ(0, out->write(&longValue, KELO_UINT32, 0));
        expectItem(KELO_UINT32, 4, little(longValue, 4));
        // The length runs through 0 to 6, so the items after the text start at changing offsets
        // and different kinds of item meet the end of a block. No length item comes before the
        // text, so the writer has to find the count from the closing zero.
        const std::string text(i % 7, static_cast<char>('a' + i % 26));
        ASSERT_EQ(0, out->write(text.c_str(), KELO_STRING_CHARS, 0));
        expectItem(KELO_STRING_CHARS, 4, little(static_cast<uint32_t>(text.size()), 4) + text);
        const float floatValue = static_cast<float>(i) / 4;
        ASSERT_EQ(0, out->write(&floatValue, KELO_FLOAT, 0));
        std::string floatOctets(4, '\0');
        std::memcpy(floatOctets.data(), &floatValue, 4);
        expectItem(KELO_FLOAT, 4, floatOctets);
        const double doubleValue = -static_cast<double>(i) / 8;
        ASSERT_EQ(0, out->write(&doubleValue, KELO_DOUBLE, 0));
        std::string doubleOctets(8, '\0');
        std::memcpy(doubleOctets.data(), &doubleValue, 8);
        expectItem(KELO_DOUBLE, 8, doubleOctets);
        const int64_t wideValue = -(int64_t(1) << 40) - i;
        ASSERT_EQ(0, out->write(&wideValue, KELO_INT64, 0));
        std::string wideOctets(8, '\0');
        std::memcpy(wideOctets.data(), &wideValue, 8);
        expectItem(KELO_INT64, 8, wideOctets);
        const uint8_t flag = static_cast<uint8_t>(i % 3);
        ASSERT_EQ(0, out->write(&flag, KELO_BOOL, 0));
        expectItem(KELO_BOOL, 1, std::string(1, static_cast<char>(flag)));
        ASSERT_EQ(0, out->writeBytes(text.data(), static_cast<uint32_t>(text.size()), 0));
        expectItem(KELO_BYTES, 4, little(static_cast<uint32_t>(text.size()), 4) + text);
    }
    ASSERT_NE(nullptr, out->getMessageBlock()->cont()) << "the body should span several blocks";
    EXPECT_EQ(hexOf(expected), hexOf(out.body()));
}

// A byte array longer than its block has left is split over two blocks:
// the octets are those of one array, also when the stream is reset and its
// chained blocks are written again.
TEST_F(StreamTest, ByteArrayOutgrowingItsBlockIsExactlyItsOctets) {
    for (uint32_t length : {1u, 400u, 505u, 506u, 600u, 1024u, 3000u, 70000u}) {
        // The leading chars move the array's type octet to 1, 3, 5 or 7, so the count after it is
        // preceded by two zeros or by none and starts at 4 or 8.
        for (int leading = 0; leading < 4; ++leading) {
            SCOPED_TRACE(testing::Message() << length << " bytes after " << leading << " chars");
            std::string bytes(length, '\0');
            // The values go up by 7 modulo 256 and repeat only after 256 octets, so an octet lost
            // or doubled where the array is split shifts the rest and shows.
            for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
            std::string expected = octets("01");
            for (int i = 0; i < leading; ++i) expected += std::string{static_cast<char>(KELO_CHAR), 'c'};
            expected += static_cast<char>(KELO_BYTES);
            while (expected.size() % 4) expected += '\0';
            for (int b = 0; b < 4; ++b) expected += static_cast<char>((length >> (8 * b)) & 0xff);
            expected += bytes;
            expected += static_cast<char>(KELO_UINT64);
            while (expected.size() % 8) expected += '\0';
            expected += octets("09 00 00 00 00 00 00 00");
            OutputStream out;
            // The first round grows the chain of blocks, and the second writes the same items into
            // a stream that has been through that.
            for (int round = 0; round < 2; ++round) {
                ASSERT_EQ(0, out->reset());
                const char c = 'c';
                for (int i = 0; i < leading; ++i) ASSERT_EQ(0, out->write(&c, KELO_CHAR, 0));
                ASSERT_EQ(0, out->writeBytes(bytes.data(), length, 0));
                const uint64_t nine = 9;
                // The number after the array shows that the stream still knows its position: its
                // padding comes out wrong if the split array was counted wrongly.
                ASSERT_EQ(0, out->write(&nine, KELO_UINT64, 0));
                EXPECT_EQ(hexOf(expected), hexOf(out.body())) << "round " << round;
            }
        }
    }
}

TEST_F(StreamTest, InputResetRewindsAndSetMessageBlockEmpties) {
    InputStream in(octets(WORKED_EXAMPLE));
    int32_t number = 0;
    ASSERT_EQ(0, in->read(&number, KELO_INT32, 0));
    ASSERT_EQ(0, in->reset());
    // Rewinding goes back to just behind the flag, not to the flag itself, so the size is 39
    // again.
    EXPECT_EQ(39u, in.size());
    number = 0;
    ASSERT_EQ(0, in->read(&number, KELO_INT32, 0));
    EXPECT_EQ(42, number);

    in->setMessageBlock(nullptr);
    EXPECT_EQ(0u, in.size());
    EXPECT_EQ(KELO_E_STREAM_EMPTY, in->read(&number, KELO_INT32, 0));
    InputStream never;
    EXPECT_EQ(0, never->reset());
    EXPECT_EQ(0u, never.size());
}

// A released input stream is kept and handed out again: it must let its
// body go at once and start empty.
TEST_F(StreamTest, AnInputStreamHandedOutAgainHasLetItsBodyGo) {
    ACE_Message_Block* body = kelo_test::blockOf(octets("01 0B 00 00 03 00 00 00 0C 00 00 00 03 00 00 00 61 62 63"));
    {
        InterfaceSmartPtr<IInputStream> first;
        ASSERT_EQ(0, ikeloAllocateInputStream(&first));
        static_cast<BaseInputStream*>(first.get())->setMessageBlock(body);
        uint32_t length = 0;
        // Stops with the characters item unread, so the stream is released in the middle of a body
        // and with a length remembered.
        ASSERT_EQ(0, first->read(&length, KELO_STRING_LEN, 0));
    }
    // Checked before the next allocation, so the release itself must have dropped the stream's
    // reference. The one left is the test's own, which setMessageBlock did not take over, and the
    // release at the end gives it up.
    EXPECT_EQ(1, body->data_block()->reference_count());
    InterfaceSmartPtr<IInputStream> next;
    ASSERT_EQ(0, ikeloAllocateInputStream(&next));
    uint32_t size = 1;
    ASSERT_EQ(0, next->getSize(&size));
    EXPECT_EQ(0u, size);
    int32_t number = 0;
    EXPECT_EQ(KELO_E_STREAM_EMPTY, next->read(&number, KELO_INT32, 0));
    kelo_test::takeLastException();
    body->release();
}

TEST_F(StreamTest, EachStreamAnswersForItsOwnInterfaceOnly) {
    OutputStream out;
    // Starts as a pointer that is not null, so the null check below proves that a refused query
    // clears it.
    void* found = reinterpret_cast<void*>(1);
    EXPECT_EQ(KELO_E_NO_INTERFACE, out->QueryInterface(IID_IInputStream, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(std::string("Interface not supported - ") + IID_IInputStream,
              kelo_test::takeLastException().description);
    ASSERT_EQ(0, out->QueryInterface(IID_IOutputStream, &found));
    // A successful query hands over a reference of its own, which must be released through the
    // interface type that was asked for.
    static_cast<IOutputStream*>(found)->Release();
}

}  // namespace
