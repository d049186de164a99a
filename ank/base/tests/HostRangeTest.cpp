#include "ank/base/ns/hostfile.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
void hostRangeTestCollect(int, const char* text) { g_lines.push_back(text); }

// Range-syntax lines are written only with LC_TRACE.
struct TraceLines {
    TraceLines() {
        g_lines.clear();
        ns_setLogFunc_(hostRangeTestCollect);
        ns_setDebugMask_(LC_TRACE);
    }
    ~TraceLines() {
        ns_setDebugMask_(0);
        ns_setLogFunc_(nullptr);
    }
};

TEST(HostRange, CheckRangeSyntaxAcceptsRangesAndSaysWhyOthersFail) {
    const struct {
        const char* pattern;
        int valid;
        const char* line;  // the line it writes with LC_TRACE, none when null
    } cases[] = {
        {"node[1-3,7]", 1, nullptr},
        {"host[a-c]", 1, nullptr},
        {"  rack[ 2 - 4 ]  ", 1, nullptr},
        {"node[1-a]", 0, "checkRangeSyntax: node[1-a] Cannot mix digital and alphabetical indices"},
        {"node[ab]", 0, "chkRangeField: Alphabetical field can only be one letter"},
        {"node[1 2]", 0,
         "chkRangeField: 1 2 contains illegal range specification, no white spaces between values is allowed"},
        {"[1-3]", 0, "checkRangeSyntax: [1-3] does not contain a name"},
        {"node[1-3", 0, "checkRangeSyntax: [] do not match in node[1-3"},
        {"node]1[", 0, "checkRangeSyntax: [] do not match in node]1["},
        {"node[]", 0, "checkRangeSyntax: node[] contains NULL range specification"},
        {"node[1,]", 0, "chkRangeField: range min/max Field cannot be NULL"},
        {"node[1-2-3]", 0, nullptr},
        {"node", 0, "checkRangeSyntax: node does not contain [, skip the syntax check."},
        {"", 0, nullptr},
    };
    for (const auto& c : cases) {
        TraceLines trace;
        EXPECT_EQ(checkRangeSyntax(c.pattern), c.valid) << c.pattern;
        if (c.line) {
            ASSERT_FALSE(g_lines.empty()) << c.pattern;
            EXPECT_EQ(g_lines.back(), c.line);
        } else {
            EXPECT_TRUE(g_lines.empty()) << c.pattern << ": " << g_lines.front();
        }
    }
    g_lines.clear();
    EXPECT_EQ(checkRangeSyntax("node[ab]"), 0);
    EXPECT_TRUE(g_lines.empty()) << "no lines without LC_TRACE";
}

TEST(HostRange, ChkRangeFieldKinds) {
    EXPECT_EQ(chkRangeField("12"), 0);
    EXPECT_EQ(chkRangeField(" x "), 1);
    EXPECT_EQ(chkRangeField("1x"), -1);
    EXPECT_EQ(chkRangeField(""), -1);
    EXPECT_EQ(chkRangeField("-"), -1);
}

std::vector<std::string> walk(const char* pattern, const char* start = "") {
    std::vector<std::string> names;
    char buffer[1024];
    std::snprintf(buffer, sizeof(buffer), "%s", start);
    while (nextAlphaNumericRange(buffer, pattern) && names.size() < 50) names.push_back(buffer);
    return names;
}

TEST(HostRange, NextAlphaNumericRangeWalksEveryName) {
    EXPECT_EQ(walk("node[1-3,7]"), (std::vector<std::string>{"node1", "node2", "node3", "node7"}));
    EXPECT_EQ(walk("host[a-c]"), (std::vector<std::string>{"hosta", "hostb", "hostc"}));
    EXPECT_EQ(walk("n[9-11]"), (std::vector<std::string>{"n9", "n10", "n11"}));
    EXPECT_EQ(walk("plain"), (std::vector<std::string>{"plain"}));
    EXPECT_EQ(walk("node[1-3,7]", "node3"), (std::vector<std::string>{"node7"}));
    EXPECT_TRUE(walk("node[1-3,7]", "node5").empty());
    EXPECT_TRUE(walk("node[1-3,7]", "other1").empty());
    EXPECT_TRUE(walk("plain", "plain").empty());
}

TEST(HostRange, MembershipAndNameMatching) {
    const struct {
        const char* name;
        const char* pattern;
        int member;
    } ranges[] = {{"node3.site", "node[1-5]", 1}, {"Node3", "node[1-5]", 0}, {"node6", "node[1-5]", 0},
                  {"node7", "node[1-3,7]", 1}, {"hostb", "host[a-c]", 1},   {"hostd", "host[a-c]", 0},
                  {"node", "node[1-5]", 0},    {"node3", "node", 0}};
    for (const auto& r : ranges) EXPECT_EQ(isInAlphaNumericRange(r.name, r.pattern), r.member) << r.name << " " << r.pattern;

    const struct {
        const char* a;
        const char* b;
        int match;
    } names[] = {{"host", "HOST.site", 1}, {"host", "hosts", 0},   {"host.site", "host.other", 0},
                 {"host1", "host", 0},     {"HoSt", "host", 1},    {"host.site.org", "HOST.SITE", 1}};
    for (const auto& n : names) {
        EXPECT_EQ(hostNamesMatch_(n.a, n.b), n.match) << n.a << " " << n.b;
        EXPECT_EQ(hostNamesMatch_(n.b, n.a), n.match) << n.b << " " << n.a;
    }
}

}  // namespace
