// The -e list: which texts are lists, and the pairs they give, non-ASCII
// names and values included.
#include "SDK/tools/vorexec/CLI/EnvironmentPairs.h"

#include <gtest/gtest.h>

namespace {

TEST(EnvironmentPairsTest, WholeTextMustBeAList) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"A=1", true},
        {"A=1,B=", true},
        {"A=,B=2", true},
        {"PATH=/bin:/usr/bin,X_1=a b", true},
        {"\xc3\x84=\xc3\xa9", true},  // a Unicode letter is a word character
        {"A=1,", false},
        {"=1", false},
        // One pair: a value may hold anything but a comma.
        {"A=1;B=2", true},
        {"A=1,,B=2", false},
        {"A", false},
        {"A=1,B", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.accepted, vorexec::isEnvironmentList(c.text)) << c.text;
}

TEST(EnvironmentPairsTest, PairsKeepOrderEmptyValuesAndUtf8Bytes) {
    const std::vector<vorexec::EnvironmentPair> pairs =
        vorexec::environmentPairs("A=1,B=,\xc3\x84=\xc3\xa9,LONG=x y=z;C=3");
    ASSERT_EQ(4u, pairs.size());
    EXPECT_EQ("A", pairs[0].name);
    EXPECT_EQ("1", pairs[0].value);
    EXPECT_EQ("B", pairs[1].name);
    EXPECT_EQ("", pairs[1].value);
    EXPECT_EQ("\xc3\x84", pairs[2].name);
    EXPECT_EQ("\xc3\xa9", pairs[2].value);
    EXPECT_EQ("LONG", pairs[3].name);
    EXPECT_EQ("x y=z;C=3", pairs[3].value);
    EXPECT_TRUE(vorexec::environmentPairs("").empty());
}

}  // namespace
