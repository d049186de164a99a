// Host-status mode over fixture agent files: what is read, how many tasks
// the workload gets, and the table after the results are marked.
#include "SDK/tools/vorping/vorpingHostStatus.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::TempDir;
using testing_util::writeFile;
using vorping::TaskResultRecord;

const char* const kHeading = "HOSTNAME            TYPE           STATUS              SLOTS     \n";

std::string agentLine(const std::string& host, int slots) {
    return "AGENT:17870:" + host + ":4:" + std::to_string(slots) + ":Linux64:1.0\n";
}

std::vector<TaskResultRecord> resultsFrom(const std::vector<std::string>& hosts) {
    std::vector<TaskResultRecord> results;
    for (const std::string& host : hosts) {
        TaskResultRecord result;
        result.computeHost = host;
        results.push_back(result);
    }
    return results;
}

struct HostCase {
    const char* label;
    std::string file;
    std::vector<std::string> resultHosts;
    int32_t tasks;
    std::string table;  // after the heading
};

void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.label;
}

class HostStatusTest : public testing::TestWithParam<HostCase> {};

TEST_P(HostStatusTest, SizesTheWorkloadAndMarksTheHosts) {
    const HostCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file("rud_resource.conf"), c.file);
    HostTable table;
    ASSERT_TRUE(readAgentHosts(dir.file("rud_resource.conf"), table));
    EXPECT_EQ(c.tasks, hostStatusTaskCount(table, true));
    markHosts(table, resultsFrom(c.resultHosts));
    std::ostringstream out;
    printHostTable(out, table);
    EXPECT_EQ(kHeading + c.table, out.str());
}

// Names under .invalid never resolve: each is its own key.
INSTANTIATE_TEST_SUITE_P(
    AgentFiles, HostStatusTest,
    testing::Values(
        HostCase{"twoHostsOfEight",
                 agentLine("a.invalid", 8) + agentLine("b.invalid", 8),
                 {"a.invalid", "b.invalid", "a.invalid"},
                 32,
                 "a.invalid           Linux64        OK                  8         \n"
                 "b.invalid           Linux64        OK                  8         \n"},
        HostCase{"slots150", agentLine("a.invalid", 150), {"a.invalid"}, 225,
                 "a.invalid           Linux64        OK                  150       \n"},
        HostCase{"slots250", agentLine("a.invalid", 200) + agentLine("b.invalid", 50), {}, 300,
                 "a.invalid           Linux64        Unavailable         200       \n"
                 "b.invalid           Linux64        Unavailable         50        \n"},
        HostCase{"slots99", agentLine("a.invalid", 99), {}, 198,
                 "a.invalid           Linux64        Unavailable         99        \n"},
        HostCase{"noAgentLine", "# nothing here\nWEBGUI:17874:localhost:startguiservice\n", {}, 0, ""},
        HostCase{"zeroSlotHostDiscovered",
                 agentLine("z.invalid", 0) + agentLine("a.invalid", 2),
                 {"z.invalid", "z.invalid", "z.invalid"},
                 4,
                 "a.invalid           Linux64        Unavailable         2         \n"
                 "z.invalid           -              OK                  3         \n"},
        HostCase{"longNameCut",
                 agentLine("abcdefghijklmnopq.invalid", 1) + agentLine("abcdefghijk.invalid", 1),
                 {},
                 4,
                 "abcdefghijk.invalid Linux64        Unavailable         1         \n"
                 "abcdefghijklmnop... Linux64        Unavailable         1         \n"},
        // Comments, carriage returns, blanks around the fields, short lines,
        // other line types, the rest of an over-long line; a later line for
        // the same host wins.
        HostCase{"lineRules",
                 "#AGENT:1:c.invalid:4:8:Linux64:1.0\n\n  AGENT  : 1 : a.invalid : 4 : 3 : Linux64 :1.0\r\n"
                 "AGENT:1:b.invalid:4:5\nAGENTS:1:d.invalid:4:8:Linux64:1.0\nno colon here\n" +
                     agentLine("e.invalid", 1) + agentLine("e.invalid", 4) + "#" + std::string(1022, 'x') +
                     agentLine("f.invalid", 9),
                 {"a.invalid"},
                 14,
                 "a.invalid           Linux64        OK                  3         \n"
                 "e.invalid           Linux64        Unavailable         4         \n"}),
    [](const testing::TestParamInfo<HostCase>& info) { return std::string(info.param.label); });

TEST(HostStatusTest, LocalhostIsTheLocalHostUnderItsCanonicalName) {
    char name[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(0, gethostname(name, sizeof name - 1));
    if (std::string(name).size() > 30) GTEST_SKIP() << "host name longer than 30 characters";
    TempDir dir;
    writeFile(dir.file("rud_resource.conf"), agentLine("localhost", 8));
    HostTable table;
    ASSERT_TRUE(readAgentHosts(dir.file("rud_resource.conf"), table));
    ASSERT_EQ(1u, table.size());
    EXPECT_EQ(canonicalHostName(name), table.begin()->first);
    EXPECT_EQ(name, table.begin()->second.name);
    EXPECT_EQ(17870, table.begin()->second.port);
    EXPECT_EQ(4, table.begin()->second.maximumManagers);
    EXPECT_EQ(1, table.begin()->second.cpuFactor);
    // A result under the plain host name marks the same record.
    markHosts(table, resultsFrom({name}));
    EXPECT_EQ(1u, table.size());
    EXPECT_EQ("OK", table.begin()->second.status);
    EXPECT_EQ(8, table.begin()->second.slots);
}

TEST(HostStatusTest, UnreadableFileGivesFiftyTasksAndResultHostsOnly) {
    TempDir dir;
    HostTable table;
    EXPECT_FALSE(readAgentHosts(dir.file("missing.conf"), table));
    EXPECT_EQ(50, hostStatusTaskCount(table, false));
    markHosts(table, resultsFrom({"a.invalid", "a.invalid"}));
    std::ostringstream out;
    printHostTable(out, table);
    EXPECT_EQ(std::string(kHeading) + "a.invalid           -              OK                  2         \n", out.str());
}

TEST(HostStatusTest, AgentFileUnderTheRoot) {
    EXPECT_EQ("/k/conf/rud_resource.conf", agentFilePath("/k"));
    EXPECT_EQ("/k/conf/rud_resource.conf", agentFilePath("/k/"));
    EXPECT_EQ("rud_resource.conf", agentFilePath(""));
}

TEST(HostStatusDeathTest, SlotsThatAreNotANumberEndTheProcess) {
    TempDir dir;
    writeFile(dir.file("rud_resource.conf"), "AGENT:17870:a.invalid:4:x:Linux64:1.0\n");
    HostTable table;
    EXPECT_EXIT(readAgentHosts(dir.file("rud_resource.conf"), table), testing::ExitedWithCode(1),
                "");
}

}  // namespace
