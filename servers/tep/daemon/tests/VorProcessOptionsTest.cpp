#include "testing/LogCollector.h"
#include "testing/ScopedEnv.h"
#include "common/process/VorProcessOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>

using testing_util::LogCollector;
using testing_util::ScopedEnv;

namespace {

TEST(VorProcessOptionsTest, VariablesAreReplacedByNameAndWrittenOnceInNameOrder) {
    ScopedEnv inherited("TEP_OPTIONS_TEST", "inherited");
    VorProcessOptions options(true);
    EXPECT_STREQ("inherited", options.getenv("TEP_OPTIONS_TEST"));
    options.putEnv("TEP_OPTIONS_TEST=replaced=twice");
    options.setenv("Tep_Options_Test", "other case");
    options.putEnv("no separator");
    options.putEnv("=odd=kept");
    EXPECT_STREQ("replaced=twice", options.getenv("TEP_OPTIONS_TEST"));
    EXPECT_STREQ("other case", options.getenv("Tep_Options_Test"));
    EXPECT_EQ(nullptr, options.getenv("tep_options_test"));
    EXPECT_STREQ("kept", options.getenv("=odd"));

    EXPECT_EQ(0, options.applyEnvironment());
    const std::vector<std::string>& block = options.environment();
    EXPECT_TRUE(std::is_sorted(block.begin(), block.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find('=', 1)) < b.substr(0, b.find('=', 1));
    }));
    std::set<std::string> names;
    for (const std::string& entry : block)
        EXPECT_TRUE(names.insert(entry.substr(0, entry.find('=', 1))).second) << entry;
    EXPECT_EQ(1, std::count(block.begin(), block.end(), "TEP_OPTIONS_TEST=replaced=twice"));
    EXPECT_EQ(1, std::count(block.begin(), block.end(), "Tep_Options_Test=other case"));
    EXPECT_EQ(1, std::count(block.begin(), block.end(), "=odd=kept"));
    EXPECT_EQ(0, std::count(block.begin(), block.end(), "no separator"));
    size_t inheritedCount = 0;
    for (char** entry = environ; *entry; ++entry)
        ++inheritedCount;
    EXPECT_EQ(inheritedCount + 2, block.size());
    // The map is emptied by the write.
    EXPECT_EQ(nullptr, options.getenv("TEP_OPTIONS_TEST"));
}

TEST(VorProcessOptionsTest, WithoutInheritanceOnlyTheGivenVariablesAreWritten) {
    VorProcessOptions options(false);
    options.setenv("B", "2");
    options.setenv("A", "1");
    options.setenv("a", "3");
    options.applyEnvironment();
    EXPECT_EQ((std::vector<std::string>{"A=1", "B=2", "a=3"}), options.environment());
}

TEST(VorProcessOptionsTest, SettersThatBypassTheMapAreRefused) {
    VorProcessOptions options(false);
    LogCollector log(log4cxx::Logger::getRootLogger());
    char entry[] = "X=1";
    char* entries[] = {entry, nullptr};
    EXPECT_EQ(-1, options.setenv(entries));
    EXPECT_EQ(-1, options.setenv("X=%d", 1));
    EXPECT_EQ(-1, options.setenv("X", "%d", 1));
    EXPECT_EQ(3u, log.messagesAt("ERROR").size());
    EXPECT_EQ(nullptr, options.getenv("X"));
    options.applyEnvironment();
    EXPECT_TRUE(options.environment().empty());
}

TEST(VorProcessOptionsTest, EnvironmentSizesLeaveRoomBeyondTheInheritedEntries) {
    size_t count = 0, length = 0;
    for (char** entry = environ; *entry; ++entry) {
        ++count;
        length += std::strlen(*entry) + 1;
    }
    size_t maxArgs = 0, bufferLength = 0;
    environmentSizes(maxArgs, bufferLength);
    EXPECT_EQ(256 + count, maxArgs);
    EXPECT_EQ(4096 + length + 1, bufferLength);
}

}  // namespace
