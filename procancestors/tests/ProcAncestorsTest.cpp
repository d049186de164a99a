#include "procancestors/ProcAncestors.h"
#include "CLI_R/common/tests/ToolRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace procancestors;

namespace {

std::vector<uint32_t> idsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<uint32_t> ids;
    uint32_t id = 0;
    while (in >> id) ids.push_back(id);
    return ids;
}

TEST(ProcAncestorsParseTest, FieldsAreCountedAfterTheLastParenthesis) {
    std::string tail;
    for (int field = 5; field <= 21; ++field) tail += " " + std::to_string(field);
    ProcessInfo info;
    ASSERT_TRUE(parseStat("123 (a) b (c)) S 77" + tail + " 9999 23 24\n", info));
    EXPECT_EQ(77u, info.parent);
    EXPECT_EQ(9999u, info.startTime);
    EXPECT_FALSE(parseStat("123 (name) S 77 5 6", info));
    EXPECT_FALSE(parseStat("123 name S 77" + tail + " 9999", info));
    EXPECT_FALSE(parseStat("123 (x) S 7x" + tail + " 9999", info));
}

// A process table: pid -> (parent, start); missing pids cannot be opened,
// pids in unreadable fail after opening.
struct Table {
    std::map<uint32_t, ProcessInfo> processes;
    std::vector<uint32_t> unreadable;
    StatResult operator()(uint32_t pid, ProcessInfo& info) const {
        for (uint32_t bad : unreadable)
            if (bad == pid) return StatResult::READ_FAILED;
        const auto found = processes.find(pid);
        if (found == processes.end()) return StatResult::OPEN_FAILED;
        info = found->second;
        return StatResult::OK;
    }
};

TEST(ProcAncestorsWalkTest, TheWalkStopsWhereTheChainBreaks) {
    const struct {
        const char* what;
        Table table;
        bool ok;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"chain to an id that cannot be opened", {{{10, {20, 500}}, {20, {30, 400}}, {30, {0, 100}}}, {}}, true, {10, 20, 30}},
        {"equal start times are accepted", {{{10, {20, 500}}, {20, {30, 500}}}, {}}, true, {10, 20}},
        {"a younger parent holds a reused id", {{{10, {20, 500}}, {20, {30, 600}}}, {}}, true, {10}},
        {"the parent has gone", {{{10, {20, 500}}}, {}}, true, {10}},
        {"an opened ancestor that cannot be read", {{{10, {20, 500}}, {20, {30, 400}}}, {20}}, false, {}},
        {"the own process cannot be read", {{}, {10}}, false, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> ids{99};
        EXPECT_EQ(c.ok, collectAncestors(10, c.table, ids)) << c.what;
        EXPECT_EQ(c.ids, ids) << c.what;
    }
}

TEST(ProcAncestorsRunTest, RunFromAShellListsItselfTheShellAndThisTest) {
    const cli_test::ToolResult result =
        cli_test::runTool("/bin/bash", {"-c", std::string(PROCANCESTORS) + "; echo $$"}, {});
    ASSERT_EQ(0, result.status) << result.err;
    std::istringstream lines(result.out);
    std::string first;
    std::string second;
    std::getline(lines, first);
    std::getline(lines, second);
    ASSERT_EQ(' ', first.back()) << first;
    const std::vector<uint32_t> ids = idsOf(first);
    ASSERT_GE(ids.size(), 3u) << first;
    EXPECT_EQ(static_cast<uint32_t>(std::stoul(second)), ids[1]);
    EXPECT_EQ(static_cast<uint32_t>(::getpid()), ids[2]);
}

TEST(ProcAncestorsRunTest, AnOrphanNeverNamesItsExitedParent) {
    char pattern[] = "/tmp/procancestors_XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string out = dir + "/out";
    // The shell starts the tool in the background and exits at once; Linux
    // gives the orphan a living parent, and the walk follows that one.
    // The tool replaces the background subshell, so its own parent is the
    // exited shell; it writes its one line in a single write at exit.
    const std::string script = "echo $$ > " + dir + "/shell; (sleep 1; exec " + PROCANCESTORS + " > " + out + ") &";
    ASSERT_EQ(0, cli_test::runTool("/bin/sh", {"-c", script}, {}).status);
    std::string line;
    for (int i = 0; i < 600 && line.empty(); ++i) {
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty() && text.back() == '\n') line = text.substr(0, text.size() - 1);
        if (line.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(line.empty());
    std::ifstream shellFile(dir + "/shell");
    uint32_t shell = 0;
    shellFile >> shell;
    const std::vector<uint32_t> ids = idsOf(line);
    ASSERT_FALSE(ids.empty());
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_NE(shell, ids[i]) << line;
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
