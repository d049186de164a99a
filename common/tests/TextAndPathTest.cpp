#include "base/VorUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(TextTest, TrimAndCase) {
    EXPECT_STREQ("ab", vor::trim("  ab\t").c_str());
    EXPECT_STREQ("", vor::trim("    ").c_str());
    EXPECT_STREQ("a b", vor::trim("\na b\n").c_str());
    ACE_CString text("MiXed");
    vor::toLowerCase(text);
    EXPECT_STREQ("mixed", text.c_str());
    vor::toUpperCase(text);
    EXPECT_STREQ("MIXED", text.c_str());
    ACE_CString empty;
    vor::toUpperCase(empty);
    EXPECT_EQ(0u, empty.length());
}

TEST(TextTest, IsInteger) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"-12", true}, {" 42 ", true}, {"1-2", false}, {"   ", false}, {"-", true}, {"", false}, {"1.0", false}};
    for (const auto& c : cases) EXPECT_EQ(c.expected, vor::isInteger(c.text)) << "'" << c.text << "'";
}

TEST(PathTest, AbsoluteAndRelative) {
    const struct {
        const char* path;
        bool absolute;
        bool relative;
    } cases[] = {
        {"/usr/lib", true, false}, {"C:\\x", true, false}, {"C:/x", true, false}, {"\\\\host\\share", true, false},
        {"dir\\file", false, true}, {"dir/file", false, true}, {".\\x", false, true}, {"../x", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.absolute, vor::isAbsolutePath(c.path)) << c.path;
        EXPECT_EQ(c.relative, vor::isRelativePath(c.path)) << c.path;
    }
}

TEST(HostTest, DescribesThisProcess) {
    EXPECT_EQ(std::to_string(getpid()), vor::getPidString().c_str());
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    EXPECT_STREQ(host, vor::getHostName().c_str());
    EXPECT_GT(vor::getUserName().length(), 0u);
}

}  // namespace
