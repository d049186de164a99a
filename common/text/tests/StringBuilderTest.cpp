#include "common/text/VorStringBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string detached(const VorStringBuilder& builder) {
    std::unique_ptr<char[]> copy(builder.detach());
    return copy ? std::string(copy.get()) : std::string("<null>");
}

TEST(VorStringBuilderTest, FillsChunksInOrder) {
    VorStringBuilder builder;
    builder.reserve(4);
    EXPECT_EQ("<null>", detached(builder));
    EXPECT_EQ(4, builder.append("abcd", 4));
    EXPECT_STREQ("NumBuffers<1> BufferSize<4> TotalLength<4> PosCurrBuffer<4>", builder.describe().c_str());
    builder.append('e');
    EXPECT_STREQ("NumBuffers<2> BufferSize<4> TotalLength<5> PosCurrBuffer<1>", builder.describe().c_str());
    EXPECT_EQ(10, builder.append("fghijklmno", 10));
    EXPECT_EQ(15u, builder.length());
    EXPECT_EQ("abcdefghijklmno", detached(builder));
    // The builder keeps its content after a detach.
    EXPECT_EQ("abcdefghijklmno", detached(builder));
    EXPECT_STREQ("NumBuffers<4> BufferSize<4> TotalLength<15> PosCurrBuffer<3>", builder.describe().c_str());
}

TEST(VorStringBuilderTest, ReserveStartsOverWithTheDefaultSizeForZero) {
    VorStringBuilder builder;
    builder.reserve(2);
    builder.append("xyz", 3);
    builder.reserve(0);
    EXPECT_EQ(0u, builder.length());
    EXPECT_EQ("<null>", detached(builder));
    std::string big(VorStringBuilder::DEFAULT_CHUNK_SIZE + 1, 'q');
    builder.append(big.data(), static_cast<uint32_t>(big.size()));
    EXPECT_STREQ("NumBuffers<2> BufferSize<131072> TotalLength<131073> PosCurrBuffer<1>", builder.describe().c_str());
    EXPECT_EQ(big, detached(builder));
}

TEST(VorStringBuilderTest, ClearDropsEverything) {
    VorStringBuilder builder;
    builder.reserve(3);
    builder.append("abcdefg", 7);
    builder.clear();
    EXPECT_EQ(0u, builder.length());
    EXPECT_EQ("<null>", detached(builder));
    builder.append("h", 1);
    EXPECT_EQ("h", detached(builder));
}

}  // namespace
