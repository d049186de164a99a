#include "common/wire/CdrInput.h"
#include "common/wire/CdrReads.h"

#include <ace/CDR_Stream.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A little-endian stream of a length word, then the octets as given, then
// the word 7 that a read which stopped at the text's end finds next.
std::string streamOf(uint32_t length, const std::string& octets) {
    std::string bytes(reinterpret_cast<const char*>(&length), 4);
    bytes += octets;
    while (bytes.size() % 4) bytes += '\0';
    const uint32_t after = 7;
    bytes.append(reinterpret_cast<const char*>(&after), 4);
    return bytes;
}

}  // namespace

// Both forms of the text reader read the same texts and refuse the same
// malformed ones: a length past the end, a text without its zero.
TEST(CdrInputTest, BothTextFormsReadAndRefuseAlike) {
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        std::string text;
    } cases[] = {
        {"a text", streamOf(4, std::string("abc", 4)), true, "abc"},
        {"length 0 is the empty text", streamOf(0, ""), true, ""},
        {"only the zero", streamOf(1, std::string(1, '\0')), true, ""},
        {"an inner zero ends the text", streamOf(4, std::string("a\0c", 4)), true, "a"},
        {"no terminating zero", streamOf(3, "abc"), false, ""},
        {"length past the end", streamOf(400, std::string("abc", 4)), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An aligned copy: the reader aligns by address.
        alignas(8) char buffer[512];
        ASSERT_LE(c.bytes.size(), sizeof buffer);
        std::memcpy(buffer, c.bytes.data(), c.bytes.size());
        ACE_InputCDR first(buffer, c.bytes.size(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
        ACE_InputCDR second(buffer, c.bytes.size(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
        ACE_CString aceText("left over");
        std::string text("left over");
        EXPECT_EQ(c.ok, vor::readText(first, aceText));
        EXPECT_EQ(c.ok, vor::readText(second, text));
        EXPECT_EQ(c.text, std::string(aceText.c_str(), aceText.length()));
        EXPECT_EQ(c.text, text);
        if (c.ok) {
            ACE_CDR::ULong next = 0;
            ASSERT_TRUE(second.read_ulong(next));
            EXPECT_EQ(7u, next);
        } else {
            EXPECT_FALSE(second.good_bit());
        }
    }
}

// A destination that borrows its characters (no release) gets a copy of
// its own: the lender's buffer is never written.
TEST(CdrInputTest, AReadIntoABorrowedTextCopiesAndLeavesTheLenderAlone) {
    const std::string bytes = streamOf(4, std::string("abc", 4));
    alignas(8) char buffer[64];
    std::memcpy(buffer, bytes.data(), bytes.size());
    ACE_InputCDR in(buffer, bytes.size(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    char lender[] = "lent text";
    ACE_CString text(lender, sizeof lender - 1, nullptr, false);
    ASSERT_TRUE(vor::readText(in, text));
    EXPECT_STREQ("abc", text.c_str());
    EXPECT_NE(static_cast<const char*>(lender), text.c_str());
    EXPECT_STREQ("lent text", lender);
}

// The in-place octet and number readers read what ACE's readers read, aligned as they
// align, in either byte order, and fails as they fail past the end.
TEST(CdrInputTest, NumbersReadInPlaceAsAceReadsThem) {
    // One octet, then a short (after one pad octet), a long and a short that
    // the stream ends inside.
    alignas(8) const char bytes[] = {'\x09', '\0', '\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x07'};
    for (const int order : {ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ACE_CDR::BYTE_ORDER_BIG_ENDIAN}) {
        SCOPED_TRACE(order == ACE_CDR::BYTE_ORDER_BIG_ENDIAN ? "big-endian" : "little-endian");
        ACE_InputCDR tested(bytes, sizeof bytes, order);
        ACE_InputCDR reference(bytes, sizeof bytes, order);
        ACE_CDR::Octet octet = 0;
        ASSERT_TRUE(cdrreads::readOctet(tested, octet));
        EXPECT_EQ(9, octet);
        ASSERT_TRUE(reference.read_octet(octet));
        ACE_CDR::UShort shortRead = 0, shortExpected = 0;
        ASSERT_TRUE(cdrreads::readNumber(tested, shortRead));
        ASSERT_TRUE(reference.read_ushort(shortExpected));
        EXPECT_EQ(shortExpected, shortRead);
        ACE_CDR::Long longRead = 0, longExpected = 0;
        ASSERT_TRUE(cdrreads::readNumber(tested, longRead));
        ASSERT_TRUE(reference.read_long(longExpected));
        EXPECT_EQ(longExpected, longRead);
        ACE_CDR::Short past = 0;
        EXPECT_FALSE(cdrreads::readNumber(tested, past));
        EXPECT_FALSE(tested.good_bit());
        EXPECT_FALSE(reference.read_short(past));
        // The octet the short did not take is still there, and nothing after it.
        ASSERT_TRUE(cdrreads::readOctet(tested, octet));
        EXPECT_EQ(7, octet);
        EXPECT_FALSE(cdrreads::readOctet(tested, octet));
    }
}
