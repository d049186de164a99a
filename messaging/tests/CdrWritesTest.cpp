#include "common/wire/CdrWrites.h"

#include "messaging/wire/WireValues.h"
#include "messaging/tests/CdrTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace cdr_writes_test {

using cdr_test::bytesOf;
using cdr_test::hexOf;

// What every value is written after: a few octets that put it at each
// position of the alignment, and a first buffer small enough that the
// stream grows in the middle of some value.
struct Layout {
    size_t leading;
    size_t firstBuffer;
};

// The values the in-place writers take, written by them.
void writeInPlace(ACE_OutputCDR& out) {
    EXPECT_TRUE(cdrwrites::writeNumber<ACE_CDR::UShort>(out, 0x0102));
    EXPECT_TRUE(cdrwrites::writeString(out, ACE_CString("")));
    EXPECT_TRUE(cdrwrites::writeNumber<ACE_CDR::ULong>(out, 0x03040506u));
    EXPECT_TRUE(cdrwrites::writeString(out, ACE_CString("abc")));
    EXPECT_TRUE(cdrwrites::writeNumber<ACE_CDR::Long>(out, -2));
    EXPECT_TRUE(cdrwrites::writeString(out, ACE_CString("a text of some forty characters, and more")));
    EXPECT_TRUE(cdrwrites::writeNumber<ACE_CDR::Short>(out, -3));
    EXPECT_TRUE(cdrwrites::writeOctet(out, 1));
    EXPECT_TRUE(cdrwrites::writeOctet(out, 0xfe));
    ACE_Message_Block first(3), second(5), empty(size_t(0));
    first.copy("xyz", 3);
    second.copy("12345", 5);
    first.cont(&second);
    second.cont(&empty);
    EXPECT_TRUE(out << first);
    EXPECT_TRUE(out << empty);
    first.cont(nullptr);
    second.cont(nullptr);
}

// The same values as ACE's writers put them, each padded with zeros first.
void writeByAce(ACE_OutputCDR& out) {
    padWithZeros(out, 2);
    out.write_ushort(0x0102);
    padWithZeros(out, 4);
    out.write_string(ACE_CString(""));
    padWithZeros(out, 4);
    out.write_ulong(0x03040506u);
    padWithZeros(out, 4);
    out.write_string(ACE_CString("abc"));
    padWithZeros(out, 4);
    out.write_long(-2);
    padWithZeros(out, 4);
    out.write_string(ACE_CString("a text of some forty characters, and more"));
    padWithZeros(out, 2);
    out.write_short(-3);
    out.write_boolean(true);
    out.write_octet(0xfe);
    padWithZeros(out, 4);
    out.write_ulong(8);
    out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>("xyz12345"), 8);
    padWithZeros(out, 4);
    out.write_ulong(0);
}

void writeLeading(ACE_OutputCDR& out, size_t leading) {
    const std::string octets(leading, '\x11');
    out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(octets.data()), static_cast<ACE_CDR::ULong>(leading));
}

// The in-place writers put the octets ACE's writers put after padWithZeros,
// at every alignment and whether or not the stream grows inside a value: a
// first buffer full of other bytes shows any alignment byte left unwritten.
TEST(CdrWritesTest, SameOctetsAsAceWritersPaddedWithZeros) {
    const std::vector<Layout> layouts = {{0, 4096}, {1, 4096}, {2, 4096}, {3, 4096}, {5, 4096}, {7, 4096},
                                         {0, 16},   {1, 16},   {3, 24},   {6, 40},   {2, 64},   {5, 72}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE("leading " + std::to_string(layout.leading) + ", first buffer " +
                     std::to_string(layout.firstBuffer));
        std::vector<char> buffer(layout.firstBuffer + ACE_CDR::MAX_ALIGNMENT, '\xaa');
        ACE_OutputCDR tested(buffer.data(), buffer.size(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
        writeLeading(tested, layout.leading);
        writeInPlace(tested);
        ASSERT_TRUE(tested.good_bit());
        if (layout.firstBuffer < 100) {
            EXPECT_NE(tested.begin()->cont(), nullptr) << "the stream grew";
        }

        auto reference = cdr_test::newOutput();
        writeLeading(*reference, layout.leading);
        writeByAce(*reference);
        ASSERT_TRUE(reference->good_bit());
        EXPECT_EQ(hexOf(bytesOf(tested)), hexOf(bytesOf(*reference)));
    }
}

// A stream asked for the other byte order gets what ACE's writers give it
// (swapped where ACE swaps on writing).
TEST(CdrWritesTest, OtherByteOrderAsAceWritesIt) {
    const auto bigEndian = [] {
        return std::make_unique<ACE_OutputCDR>(size_t(0), ACE_CDR::BYTE_ORDER_BIG_ENDIAN,
                                               ZeroFilledAllocator::instance(), nullptr, nullptr, 256, 1, 2);
    };
    auto tested = bigEndian();
    writeLeading(*tested, 1);
    writeInPlace(*tested);
    auto reference = bigEndian();
    writeLeading(*reference, 1);
    writeByAce(*reference);
    EXPECT_EQ(hexOf(bytesOf(*tested)), hexOf(bytesOf(*reference)));
}

}  // namespace cdr_writes_test
