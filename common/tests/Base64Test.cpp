/*
 * Checks the Base64 conversion of VorEncodeDecode in both directions. The helpers encode and
 * decode set up a fresh codec with init, convert, and fetch the result with getOutput, whose last
 * argument differs between them.
 */
#include "base/VorEncodeDecode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const std::string& bytes) {
    VorEncodeDecode codec;
    char* data = const_cast<char*>(bytes.data());
    codec.init(&data, static_cast<int32_t>(bytes.size()), true);
    EXPECT_TRUE(codec.encode());
    char* out = nullptr;
    int32_t length = 0;
    // With false the buffer is not the caller's to free, so it is copied while the codec still
    // lives.
    codec.getOutput(&out, &length, false);
    return std::string(out, static_cast<size_t>(length));
}

std::string decode(const std::string& text) {
    VorEncodeDecode codec;
    char* data = const_cast<char*>(text.data());
    codec.init(&data, static_cast<int32_t>(text.size()), false);
    EXPECT_TRUE(codec.decode());
    char* out = nullptr;
    int32_t length = 0;
    // With true the buffer passes to the caller, who frees it with delete[].
    codec.getOutput(&out, &length, true);
    std::string result(out, static_cast<size_t>(length));
    delete[] out;
    return result;
}

TEST(Base64Test, LengthsAndLineBreaks) {
    const struct {
        size_t bytes;
        size_t encoded;
        // A full line is 76 characters, made from 57 bytes, and a break follows it: 76 + 2 = 78.
        // One byte more adds a padded group of 4, giving 82.
        bool endsWithBreak;
    } cases[] = {{0, 0, false}, {1, 4, false}, {2, 4, false}, {3, 4, false}, {56, 76, false},
                 {57, 78, true}, {58, 82, false}, {114, 156, true}};
    for (const auto& c : cases) {
        std::string out = encode(std::string(c.bytes, 'x'));
        EXPECT_EQ(c.encoded, out.size()) << c.bytes;
        EXPECT_EQ(c.endsWithBreak, out.size() >= 2 && out.substr(out.size() - 2) == "\r\n") << c.bytes;
    }
    EXPECT_EQ("\r\n", encode(std::string(58, 'x')).substr(76, 2));
}

TEST(Base64Test, Padding) {
    EXPECT_EQ("YQ==", encode("a"));
    EXPECT_EQ("YWI=", encode("ab"));
    EXPECT_EQ("YWJj", encode("abc"));
}

TEST(Base64Test, RoundTripThroughLineBreaksAndPadding) {
    std::string bytes;
    // Steps of 7 reach all 256 byte values within the first 256 rounds, and 300 bytes span several
    // lines.
    for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
    EXPECT_EQ(bytes, decode(encode(bytes)));
    EXPECT_EQ("a", decode("YQ"));  // two characters without padding give one byte
    EXPECT_EQ("ab", decode("Y W\r\nI="));
}

TEST(Base64Test, WithoutInputNothingIsDone) {
    VorEncodeDecode codec;
    EXPECT_FALSE(codec.encode());
    EXPECT_FALSE(codec.decode());
}

}  // namespace
