// The panel's host rules: the same-host rule and the host list's rows.
#include "HostNames.h"
#include "HostRows.h"

#include <gtest/gtest.h>

using namespace kelotray;

TEST(SameHostRule, NamesAndAddressesDecide)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
        int lookUps;
    };
    // "host.a" and "host.b" resolve to one address, "other.c" to another.
    const Case cases[] = {
        {"host", "HOST.example", true, 0},  {"host", "host", true, 0},     {"a", "b", false, 0},
        {"hostx", "host", false, 0},        {"host.a", "host.b", true, 2}, {"host.a", "other.c", false, 2},
        {"host.a", "unknown.d", false, 2},
    };
    for (const Case& c : cases) {
        int lookUps = 0;
        Resolver resolver = [&lookUps](const std::string& name, uint32_t* address) {
            ++lookUps;
            if (name == "host.a" || name == "host.b")
                *address = 0x0a000001;
            else if (name == "other.c")
                *address = 0x0a000002;
            else
                return false;
            return true;
        };
        EXPECT_EQ(isSameHost(c.a, c.b, resolver), c.same) << c.a << " " << c.b;
        EXPECT_EQ(lookUps, c.lookUps) << c.a << " " << c.b;
    }
}

TEST(SameHostRule, EntriesSplitAtTheFirstComma)
{
    EXPECT_EQ(splitEntry("h1,Linux64").name, "h1");
    EXPECT_EQ(splitEntry("h1,Linux64").type, "Linux64");
    EXPECT_EQ(splitEntry("h1,a,b").type, "a,b");
    EXPECT_EQ(splitEntry("h1").type, "");
    EXPECT_EQ(resolveOwnHostName({{"other", ""}, {"ME.example", "Linux64"}}, "me"), "ME.example");
    EXPECT_EQ(resolveOwnHostName({{"other", ""}}, "me"), "me");
}

TEST(HostRowsRules, RowsFollowTheSameHostRuleButSyncComparesExactly)
{
    HostRows rows([](const std::string& a, const std::string& b) { return isSameHost(a, b); });
    rows.addOrUpdate("alpha.example", "Linux64", "stopped");
    rows.addOrUpdate("beta", "Linux64", "stopped");
    rows.addOrUpdate("alpha", "", "running");  // the short name updates the long row
    ASSERT_EQ(rows.rows().size(), 2u);
    EXPECT_EQ(rows.rows()[0].status, "running");
    EXPECT_EQ(rows.rows()[0].type, "Linux64");
    EXPECT_EQ(rows.update("gamma", "", "x"), -1);

    rows.addOrUpdate("beta", "", "a status much longer than twelve");
    EXPECT_EQ(rows.statusWidth(), 32);
    std::vector<std::string> listed{"alpha", "beta"};
    rows.sync(&listed);  // "alpha.example" is not "alpha"
    ASSERT_EQ(rows.rows().size(), 1u);
    EXPECT_EQ(rows.rows()[0].name, "beta");
    EXPECT_EQ(rows.statusWidth(), 12);

    rows.select({"beta"});
    EXPECT_TRUE(rows.isSelected("beta"));
    EXPECT_FALSE(rows.isSelected("alpha"));
    rows.sync(nullptr);
    EXPECT_TRUE(rows.rows().empty());
}
