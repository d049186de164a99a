/*
 * Checks that a byte holder keeps its own copy of what it is given, zero bytes included, and that
 * a missing or zero-length input reads as empty.
 */
#include "common/memory/VorData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(VorDataTest, CopiesTheBytesItIsGiven) {
    char bytes[] = {'a', '\0', 'b'};
    VorData data(bytes, 3);
    // Changing the source shows that the bytes were copied at construction.
    bytes[0] = 'x';
    ASSERT_EQ(3u, data.length());
    EXPECT_EQ(0, std::memcmp("a\0b", data.data(), 3));
    // A zero byte follows, so a text reads as a C string.
    EXPECT_EQ('\0', data.data()[3]);

    VorData copy;
    copy = data;
    VorData constructed(copy);
    // Replacing data must leave both earlier copies untouched.
    data = VorData("other", 5);
    EXPECT_EQ(0, std::memcmp("a\0b", copy.data(), 3));
    EXPECT_EQ(3u, constructed.length());
    EXPECT_STREQ("other", data.data());
}

TEST(VorDataTest, NoBytesIsEmpty) {
    for (VorData empty : {VorData(), VorData(nullptr, 4), VorData("x", 0)}) {
        EXPECT_TRUE(empty.empty());
        EXPECT_EQ(0u, empty.length());
        EXPECT_EQ(nullptr, empty.data());
    }
    VorData held("secret", 6);
    held = VorData();
    EXPECT_TRUE(held.empty());
}

}  // namespace
