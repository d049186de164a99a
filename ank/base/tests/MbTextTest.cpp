// Double-byte aware searches, escape converters and argument helpers.
#include "testing/ScopedEnv.h"
#include "ank/base/util/mbtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text is the bytes 83 5C 61 5C 62, so byte-wise search finds backslashes at 1 and 3, while
// the double-byte search steps over index 1 and finds just 3. The literal is written in two pieces
// because the letter a would otherwise be read as another hex digit of the escape.
TEST(MbText, SearchesSkipTrailBytesOnlyInDoubleByteMode) {
    // 0x83 0x5C is one double-byte character whose trail byte is a backslash.
    const char text[] = "\x83\x5C" "a\\b";
    const struct {
        bool dbcs;
        long first, last;
    } cases[] = {{false, 1, 3}, {true, 3, 3}};
    for (const auto& c : cases) {
        setDbcsMode_(c.dbcs);
        EXPECT_EQ(mbStrChr_(text, '\\') - text, c.first) << c.dbcs;
        EXPECT_EQ(mbStrRChr_(text, '\\') - text, c.last) << c.dbcs;
        EXPECT_EQ(isDbcsChar_(text), c.dbcs ? 1 : 0);
    }
    // These checks need double-byte mode, which the last case of the loop left switched on.
    const char onlyTrail[] = "\x83\x5C";
    EXPECT_EQ(mbStrChr_(onlyTrail, '\\'), nullptr);
    EXPECT_EQ(mbStrRChr_(onlyTrail, '\\'), nullptr);
    EXPECT_EQ(mbStrChr_(onlyTrail, '\x83'), onlyTrail) << "the lead byte is compared";
    // Searching forward for zero finds the terminator, as strchr does, but the backward search
    // returns null for it.
    EXPECT_EQ(mbStrChr_(text, 0), text + std::strlen(text));
    EXPECT_EQ(mbStrRChr_(text, 0), nullptr);
    EXPECT_EQ(mbStrChr_(nullptr, 'a'), nullptr);
    // The mode is shared by the whole process, so it is put back for the tests that follow.
    setDbcsMode_(0);
}

TEST(MbText, UnicodeEscapesBecomeUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\\u0041", "A"},
        {"x\\u00E9y", "x\xC3\xA9y"},
        {"\\u07FF", "\xDF\xBF"},
        {"\\u20ac", "\xE2\x82\xAC"},
        {"a\\u0000b", std::string("a\xC0\x80" "b")},
        {"\\u12", "\\u12"},
        {"\\u12G4 and \\u0041", "\\u12G4 and A"},
        {"no escape \\x", "no escape \\x"},
    };
    for (const auto& c : cases) {
        std::vector<char> text(c.in.begin(), c.in.end());
        text.push_back('\0');
        decodeUnicodeEscapes_(text.data());
        EXPECT_EQ(std::string(text.data()), c.out) << c.in;
    }
}

// The three digits after \x are octal: 351 is 3*64 + 5*8 + 1 = 233, or E9, and 377 is 255. A group
// holding an 8 or 9, or fewer than three digits, is left alone.
TEST(MbText, EightBitArgumentsOnlyWithTheSettingExactlyY) {
    const struct {
        const char* setting;
        std::string in, out;
    } cases[] = {
        {"y", "a\\x351b", "a\xE9" "b"},
        {"Y", "\\x200\\x377", "\x80\xFF"},
        {"y", "\\x181", "\\x181"},
        {"y", "\\x389 \\x35", "\\x389 \\x35"},
        {"yes", "a\\x351b", "a\\x351b"},
        {nullptr, "a\\x351b", "a\\x351b"},
    };
    for (const auto& c : cases) {
        testing_util::ScopedEnv env("QRT_CONVERT_8BIT_INPUT", c.setting);
        std::vector<char> text(c.in.begin(), c.in.end());
        text.push_back('\0');
        char* arguments[] = {text.data()};
        convert8BitArgs_(1, arguments);
        EXPECT_EQ(std::string(text.data()), c.out) << c.in << " with " << (c.setting ? c.setting : "(unset)");
    }
}

// The limit counts the separating space: 100 + 1 + 26 = 127, so 74 characters of the second
// argument are dropped.
TEST(MbText, JoinedArgumentsStopAt127Characters) {
    std::string a(100, 'a'), b(100, 'b');
    char* arguments[] = {&a[0], &b[0]};
    const std::string joined = joinArgs_(2, arguments);
    EXPECT_EQ(joined, a + " " + std::string(26, 'b'));
    char one[] = "one", two[] = "two";
    char* few[] = {one, two};
    EXPECT_STREQ(joinArgs_(2, few), "one two");
    EXPECT_STREQ(joinArgs_(0, few), "");
}

// The cut falls on the finished text: 5 characters of "host " plus 1022 of the path make 1027, and
// the trailing number is lost.
TEST(MbText, FormattedTextIsCutAt1027Characters) {
    const std::string longPath(5000, 'p');
    const std::string text = formatString_("host %s: %d", longPath.c_str(), 7);
    EXPECT_EQ(text, "host " + std::string(1022, 'p'));
    EXPECT_STREQ(formatString_("%s:%d", "h", 1), "h:1");
}

}  // namespace
