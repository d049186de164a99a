// Java's UTF-16 texts against kelobase's UTF-8, both ways.
#include "SDK/java/native/JavaText.h"
#include "SDK/java/native/tests/KelobaseInternals.h"

#include <gtest/gtest.h>

namespace {

using kelojni::utf16FromUtf8;
using kelojni::utf8FromUtf16;

TEST(JavaTextTest, Utf16BecomesUtf8AndBack) {
    struct Case {
        const char* name;
        std::u16string units;
        std::string bytes;
    } cases[] = {
        {"ASCII keeps its bytes", u"abc", "abc"},
        {"a Latin letter is two bytes", u"\u00e9", "\xC3\xA9"},
        {"a BMP character is three bytes", u"\u20ac", "\xE2\x82\xAC"},
        {"a character outside the BMP is four bytes, not two surrogates", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"NUL stays C0 80 so the text still ends at its zero byte", std::u16string(u"a\0b", 3), "a\xC0\x80" "b"},
        {"the empty text", u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            utf8FromUtf16(reinterpret_cast<const jchar*>(c.units.data()), c.units.size());
        EXPECT_EQ(jtest::hex(c.bytes), jtest::hex(bytes));
        EXPECT_TRUE(c.units == utf16FromUtf8(bytes.data(), bytes.size()));
    }
}

TEST(JavaTextTest, MalformedInputBecomesTheReplacementCharacter) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"a stray continuation byte", "a\x80" "b", u"a\ufffdb"},
        {"a byte that never starts UTF-8", "\xFF", u"\ufffd"},
        {"a sequence cut short at the end", "\xE2\x82", u"\ufffd\ufffd"},
        {"an overlong form", "\xE0\x80\x80", u"\ufffd\ufffd\ufffd"},
        {"a surrogate pair written as two three-byte forms is read as the pair", "\xED\xA0\xBD\xED\xB8\x80",
         u"\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.units == utf16FromUtf8(c.bytes.data(), c.bytes.size()));
    }
    const char16_t lone[] = {u'x', 0xD800, u'y'};
    EXPECT_EQ("x\xEF\xBF\xBDy", utf8FromUtf16(reinterpret_cast<const jchar*>(lone), 3));
}

}  // namespace
