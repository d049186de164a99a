/*
 * Pins the 24-octet form of a record header, in which a checksum in the last four octets covers
 * the 20 before it. One test compares the encoding with fixed octets; the others feed changed,
 * negative and short input back through `fromCdr`, whose result tells whether the header was
 * accepted.
 */
#include "interfaces/instance/SERLRecordHeader.h"
#include "interfaces/tests/SiTestBytes.h"

#include <ace/ACE.h>

#include <gtest/gtest.h>

namespace {

ACE_Message_Block* serlRecordHeaderTestBlockOf(const std::string& bytes) {
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size());
    block->copy(bytes.data(), bytes.size());
    return block;
}

TEST(SERLRecordHeaderTest, EncodesToTheKnownOctets) {
    // The well-known CRC-32 check value: if this line fails, the cause is the CRC routine and not
    // the header's layout.
    EXPECT_EQ(0xCBF43926u, ACE::crc32("123456789"));
    Ref<SERLRecordHeader> header(new SERLRecordHeader(1, 1, 5, 40));
    const ACE_Message_Block* block = header->toCdr();
    EXPECT_EQ(sitest::hex(sitest::octets("01 00 00 00 01 00 00 00 01 00 00 00 05 00 00 00 28 00 00 00 80 F4 19 72")),
              sitest::hex(std::string(block->rd_ptr(), block->length())));
    EXPECT_EQ(0x7219F480u, header->getChecksum());

    SERLRecordHeader decoded;
    EXPECT_TRUE(decoded.fromCdr(block));
    EXPECT_EQ(1u, decoded.getVersion());
    EXPECT_EQ(1, decoded.getEvent());
    EXPECT_EQ(5u, decoded.getOpcode());
    EXPECT_EQ(40u, decoded.getBodysize());
}

TEST(SERLRecordHeaderTest, AnyChangedCheckedOctetIsNoticed) {
    SERLRecordHeader header(1, 1, 5, 40);
    const ACE_Message_Block* block = header.toCdr();
    const std::string encoded(block->rd_ptr(), block->length());
    for (size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        std::string damaged = encoded;
        // One flipped bit always changes a CRC-32. The stored checksum at octets 20 to 23 stays as
        // encoded, so it still reads 0x7219F480.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
        ACE_Message_Block* copy = serlRecordHeaderTestBlockOf(damaged);
        SERLRecordHeader decoded;
        EXPECT_FALSE(decoded.fromCdr(copy));
        // The fields are filled all the same.
        EXPECT_EQ(0x7219F480u, decoded.getChecksum());
        copy->release();
    }
}

TEST(SERLRecordHeaderTest, NegativeEventSurvivesAndShortBlocksAreRefused) {
    SERLRecordHeader header(2, -7, 3, 0);
    SERLRecordHeader decoded;
    EXPECT_TRUE(decoded.fromCdr(header.toCdr()));
    EXPECT_EQ(-7, decoded.getEvent());
    EXPECT_EQ(2u, decoded.getVersion());

    // 23 octets are one short of a header, so `fromCdr` must refuse before it assigns a field: the
    // version stays 9.
    ACE_Message_Block* shortBlock = serlRecordHeaderTestBlockOf(std::string(23, '\1'));
    SERLRecordHeader untouched(9, 9, 9, 9);
    EXPECT_FALSE(untouched.fromCdr(shortBlock));
    EXPECT_EQ(9u, untouched.getVersion());
    shortBlock->release();
}

}  // namespace
