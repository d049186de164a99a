#include "base/VorStringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tokens as the callers see them: everything before the first empty token.
std::vector<std::string> tokensUntilEmpty(VorStringTokenizer& tokenizer, const std::string& delimiters = "") {
    std::vector<std::string> tokens;
    for (int guard = 0; guard < 100; ++guard) {
        std::string token = delimiters.empty() ? tokenizer.nextToken() : tokenizer.nextToken(delimiters);
        if (token.empty()) break;
        tokens.push_back(token);
    }
    return tokens;
}

TEST(VorStringTokenizerTest, TokenLoops) {
    const struct {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
        const char* remainder;
    } cases[] = {
        {"a b \"c d\"", " \t\n", {"a", "b", "c d"}, ""},
        {"  lead\tand\ntabs", " \t\n", {"lead", "and", "tabs"}, ""},
        // Trailing blanks end the loop and stay unconsumed.
        {"last word   ", " \t\n", {"last", "word"}, "   "},
        // An empty quoted token ends the loop although text follows.
        {"a \"\" b", " \t\n", {"a"}, "b"},
        // An unclosed quote gives an empty token and exhausts the text.
        {"x \"never closed", " \t\n", {"x"}, ""},
        {"k1,,k2,", ",", {"k1", "k2"}, ","},
        {"\"keeps \t blanks\"next", " ", {"keeps \t blanks", "next"}, ""},
        {"", " ", {}, ""},
    };
    for (const auto& c : cases) {
        VorStringTokenizer tokenizer(c.text, c.delimiters);
        EXPECT_EQ(c.tokens, tokensUntilEmpty(tokenizer)) << c.text;
        EXPECT_EQ(c.remainder, tokenizer.remainder()) << c.text;
    }
}

TEST(VorStringTokenizerTest, SkipDelimitersReturnsWhatItSkipped) {
    VorStringTokenizer tokenizer(" \t key=value  ");
    EXPECT_EQ(" \t ", tokenizer.skipDelimiters());
    EXPECT_EQ("", tokenizer.skipDelimiters());
    EXPECT_EQ("key", tokenizer.nextToken("="));
    EXPECT_EQ("=", tokenizer.skipDelimiters("="));
    EXPECT_EQ("value", tokenizer.nextToken());
    // Only delimiters remain: nothing moves.
    EXPECT_EQ("", tokenizer.skipDelimiters());
    EXPECT_EQ("  ", tokenizer.remainder());
    EXPECT_EQ("", tokenizer.nextToken());
}

TEST(VorStringTokenizerTest, RemainderDoesNotConsume) {
    VorStringTokenizer tokenizer("cmd   the rest  of it");
    EXPECT_EQ("cmd", tokenizer.nextToken());
    EXPECT_EQ("the rest  of it", tokenizer.remainder());
    EXPECT_EQ("the", tokenizer.nextToken());
}

}  // namespace
