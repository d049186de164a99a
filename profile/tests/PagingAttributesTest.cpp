#include "profile/PagingAttributes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct WordCase {
    const char* what;
    uint32_t decoded;                             // the word first decoded, if any
    std::function<void(PagingAttributes&)> edit;  // what is changed before encoding
    uint32_t expected;
};

TEST(PagingAttributesTest, EncodesTheFlagsIntoTheTopBitsAndCarriesTheRest) {
    const WordCase cases[] = {
        {"a decoded word without flags is kept", 0x7FFFFFFF, nullptr, 0x7FFFFFFF},
        {"clearing in-use keeps the low bits", 0x80000001, [](PagingAttributes& a) { a.setFlag(false); }, 0x00000001},
        {"setting in-use on a zero word", 0, [](PagingAttributes& a) { a.setFlag(true); }, 0x80000000},
        {"setting recoverable keeps in-use", 0x80000000, [](PagingAttributes& a) { a.setRecoverableFlag(true); },
         0xC0000000},
        {"clearing both leaves the value bits", 0xC0000ABC,
         [](PagingAttributes& a) {
             a.setFlag(false);
             a.setRecoverableFlag(false);
         },
         0x00000ABC},
    };
    for (const WordCase& c : cases) {
        PagingAttributes attributes;
        attributes.decode(c.decoded);
        if (c.edit) c.edit(attributes);
        EXPECT_EQ(c.expected, attributes.encode()) << c.what;
        EXPECT_EQ(c.expected, attributes.encode()) << c.what << " (encoding twice)";
    }
}

TEST(PagingAttributesTest, ConstructorsGiveTheWordsTheStoresWrite) {
    PagingAttributes unused;
    EXPECT_EQ(0u, unused.encode());
    EXPECT_EQ(0xC0000000u, PagingAttributes(true).encode());
    EXPECT_EQ(0x80000000u, PagingAttributes(false).encode());
}

TEST(PagingAttributesTest, DecodeSetsBothFlagsFromTheWord) {
    PagingAttributes attributes(true);
    attributes.decode(0x7FFFFFFF);
    EXPECT_FALSE(attributes.getFlag());
    EXPECT_TRUE(attributes.getRecoverableFlag());
    attributes.decode(0x80000000);
    EXPECT_TRUE(attributes.getFlag());
    EXPECT_FALSE(attributes.getRecoverableFlag());
}

TEST(PagingAttributesTest, ACopyOfADecodedRecordEncodesTheSame) {
    PagingAttributes original;
    original.decode(0x40001234);
    PagingAttributes copy(original);
    PagingAttributes assigned;
    assigned = original;
    EXPECT_EQ(original.encode(), copy.encode());
    EXPECT_EQ(0x40001234u, assigned.encode());
}

TEST(PagingAttributesTest, AssignBitChangesOnlyThatBit) {
    PagingAttributes attributes;
    attributes.decode(0x00000005);
    attributes.assignBit(true, 1);
    EXPECT_TRUE(attributes.testBit(1));
    attributes.assignBit(false, 0);
    EXPECT_FALSE(attributes.testBit(0));
    EXPECT_TRUE(attributes.testBit(2));
    attributes.assignBit(true, 2);  // already set: unchanged
    EXPECT_TRUE(attributes.testBit(2));
}

}  // namespace
