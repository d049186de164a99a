/*
 * Checks version comparison, the printed forms and the CDR operators. The CDR tests fix the exact
 * little-endian octets first, then read them back, then damage a valid encoding to see each
 * failure. The reading operator hands over an object even when it fails, so those tests free it on
 * both outcomes.
 */
#include "common/wire/VorVersion.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace {

TEST(VorVersionTest, CompatibleWhenMajorAndMinorAreEqual) {
    const struct {
        VorVersion a, b;
        bool compatible;
    } cases[] = {
        {{2, 3, 0, ""}, {2, 3, 7, ""}, true},
        {{2, 3, 0, "one"}, {2, 3, 0, "other"}, true},
        {{2, 3, 0, ""}, {2, 4, 0, ""}, false},
        {{2, 3, 0, ""}, {3, 3, 0, ""}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.compatible, c.a.isCompatible(c.b));
        // Asked both ways round, since compatibility must not depend on which side asks.
        EXPECT_EQ(c.compatible, c.b.isCompatible(c.a));
    }
}

TEST(VorVersionTest, TextForms) {
    VorVersion version(2, 3, 9, "Product");
    EXPECT_STREQ("2.3", version.getVersionText().c_str());
    std::ostringstream printed;
    printed << version;
    EXPECT_EQ("Info [Product] Version [2.3.9]", printed.str());
    VorVersion copy(version);
    EXPECT_STREQ("2.3", copy.getVersionText().c_str());
    EXPECT_EQ(0, VorVersion().getMajor());
    EXPECT_EQ(4, vor::productVersion().getMajor());
}

TEST(VorVersionTest, CdrRoundTripAndWireForm) {
    // The cast keeps the 0 from also matching the constructor that takes a buffer pointer; 1
    // selects little-endian order, so the octets below hold on any host.
    ACE_OutputCDR out(size_t(0), 1);
    ASSERT_TRUE(out << VorVersion(-2, 3, 70000, "info"));
    const ACE_Message_Block* written = out.begin();
    // Low byte first: -2 is 0xfffffffe, and 70000 is 0x00011170, written 70 11 01 00. The length 5
    // counts the four letters and the terminating zero, giving 12 + 4 + 5 = 21 octets.
    const unsigned char expected[] = {0xfe, 0xff, 0xff, 0xff, 3, 0, 0, 0, 0x70, 0x11, 1, 0,
                                      5,    0,    0,    0,    'i', 'n', 'f', 'o', 0};
    ASSERT_EQ(sizeof expected, written->length());
    EXPECT_EQ(0, memcmp(expected, written->rd_ptr(), sizeof expected));

    ACE_InputCDR in(out);
    VorVersion* read = nullptr;
    ASSERT_TRUE(in >> read);
    std::unique_ptr<VorVersion> owned(read);
    EXPECT_EQ(-2, read->getMajor());
    EXPECT_EQ(3, read->getMinor());
    EXPECT_EQ(70000, read->getPatch());
    EXPECT_STREQ("info", read->getInfo().c_str());
}

TEST(VorVersionTest, ShortOrCorruptInputFailsAndLeavesThePartlyReadVersion) {
    ACE_OutputCDR out(size_t(0), 1);
    out << VorVersion(1, 2, 3, "abc");
    std::vector<char> bytes(out.begin()->rd_ptr(), out.begin()->rd_ptr() + out.begin()->length());

    // Cut after major and minor: the caller owns what was read.
    {
        // Eight octets hold two longs, so the read of patch is the one that fails.
        ACE_InputCDR in(bytes.data(), 8, 1);
        VorVersion* read = nullptr;
        EXPECT_FALSE(in >> read);
        std::unique_ptr<VorVersion> owned(read);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(1, read->getMajor());
        EXPECT_EQ(2, read->getMinor());
    }
    // A text whose terminating zero is missing, and one longer than the stream.
    ASSERT_EQ(20u, bytes.size());
    std::vector<char> noZero(bytes);
    // Octets 0 to 11 are the numbers, 12 to 15 the length and 16 to 19 "abc" with its zero, so 19
    // is the terminator.
    noZero[19] = 'x';
    std::vector<char> tooLong(bytes);
    // The length's low byte goes from 4 to 100, with only 4 octets left after it.
    tooLong[12] = 100;
    for (const auto* input : {&noZero, &tooLong}) {
        ACE_InputCDR in(input->data(), input->size(), 1);
        VorVersion* read = nullptr;
        EXPECT_FALSE(in >> read);
        EXPECT_FALSE(in.good_bit());
        delete read;
    }
}

}  // namespace
