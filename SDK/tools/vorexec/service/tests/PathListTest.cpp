// The configured log folder's expansion.
#include "SDK/tools/vorexec/service/PathList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(PathListTest, PiecesAndVariablesExpand) {
    setenv("VOREXEC_TEST_ROOT", "/srv/root", 1);
    unsetenv("VOREXEC_TEST_UNSET");
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"/var/log/svc", "/var/log/svc/"},
        {"/var/x", "/var/x/"},
        {"logs//svc/", "logs/svc/"},
        {"${VOREXEC_TEST_ROOT}/logs", "/srv/root/logs/"},
        // A backslash is an ordinary character of a Linux name.
        {"/a\\b", "/a\\b/"},
        {"/a/b%c", "/a/b%c/"},
        {"", ""},
        {"${VOREXEC_TEST_UNSET}/x", ""},
        {"/a/$HOME/x", ""},
        {"/a/${}/x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, vorexec::expandPathList(c.text, "/")) << c.text;
}

}  // namespace

#include "common/text/CommandWords.h"

namespace {

TEST(CommandWordsTest, TheServiceGroupsSingleAndDoubleQuotedRuns) {
    typedef std::vector<std::string> Words;
    struct Case {
        const char* line;
        Words words;
    } cases[] = {
        {"sh -c 'exit 3'", {"sh", "-c", "exit 3"}},
        {"sh -c 'echo \"$A $B\" > out'", {"sh", "-c", "echo \"$A $B\" > out"}},
        {"\"a b\"  c", {"a b", "c"}},
        {"sh -c \"it's\"", {"sh", "-c", "it's"}},
        {"echo 100%", {"echo", "100%"}},
        {"''", {""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.words, vor::splitCommandWords(c.line, "\"'")) << c.line;
    // The instance manager's rule is unchanged: a single quote is a character.
    EXPECT_EQ((Words{"sh", "-c", "'exit", "3'"}), vor::splitCommandWords("sh -c 'exit 3'"));
}

}  // namespace
