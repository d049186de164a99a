#include "CLI_R/keloswitch/CliKeloSwitch.h"
#include "CLI_R/keloswitch/CliKeloSwitchUtil.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct MoveCase {
    const char* list;
    const char* directory;
    bool onlyExisting;
    const char* expected;
};

TEST(KeloSwitchPathTest, MoveFirstPutsTheDirectoryAndWhatIsBelowItFirst) {
    const MoveCase cases[] = {
        {"/a:/kelo/bin:/b", "/kelo/bin", false, "/kelo/bin:/a:/b:"},
        // Linux paths are case-sensitive: an entry differing in case is another directory.
        {"/a:/KELO/bin:/b", "/kelo/bin", false, "/kelo/bin:/a:/KELO/bin:/b:"},
        {"/a:/KELO/bin:/b", "/kelo/bin", true, ""},
        {"/a:/b", "/x", false, "/x:/a:/b:"},
        // Below it moves, in the given order; a sibling with a longer name stays.
        {"/x/sub:/xy:/a:/x", "/x", false, "/x/sub:/x:/xy:/a:"},
        {"/x/sub:/xy:/x", "/x/", false, "/x/sub:/xy:/x:"},
        // Duplicates are kept together at the front; empty entries and quotes go.
        {"/x::/a:\"/q r\":/x", "/x", false, "/x:/x:/a:/q r:"},
        {"/a:/b", "/b", false, "/b:/a:"},
        {"", "/x", false, "/x:"},
        {"", "/x", true, ""},
    };
    for (const MoveCase& c : cases)
        EXPECT_EQ(c.expected, CliKeloSwitchUtil::envMoveFirst(c.list, c.directory, c.onlyExisting, ":"))
            << c.list << " with " << c.directory;
}

TEST(KeloSwitchPathTest, RemovingTheOrchestrationLibraryKeepsEveryOtherEntry) {
    const testing_util::TempDir storeDir;
    const std::string store = storeDir.path();
    ::setenv("KELO_SYSCONF", store.c_str(), 1);
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"/d/ank_lib:/a:/d/ank_lib/x:/d/ank_lib2:/D/Ank_Lib", "/a:/d/ank_lib2:/D/Ank_Lib:"},
        {"/a:/b", "/a:/b:"},
        {"/d/ank_lib", ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, CliKeloSwitchUtil::setSystemPath(c.before));
        EXPECT_EQ(0, CliKeloSwitchUtil::rmAnkLibEnv("/d/ank_lib", ":"));
        std::string path;
        EXPECT_EQ(0, CliKeloSwitchUtil::getSystemPath(path));
        EXPECT_EQ(c.after, path) << c.before;
    }
    ::unsetenv("KELO_SYSCONF");
}

TEST(KeloSwitchStoreTest, ValuesSurviveQuotesAndOtherLinesAndModeIsKept) {
    const testing_util::TempDir storeDir;
    const std::string store = storeDir.path();
    ::setenv("KELO_SYSCONF", store.c_str(), 1);
    {
        std::ofstream file(store + "/environment.sh");
        file << "# host settings\nexport OTHER=\"x y\"\nKELO_HOME='/old'\n";
    }
    ::chmod((store + "/environment.sh").c_str(), 0640);
    const std::string tricky = "/it's here/$HOME \"quoted\"";
    ASSERT_EQ(0, CliKeloSwitchUtil::writeRegistryValue("environment.sh", "KELO_HOME", tricky));
    std::string value;
    ASSERT_EQ(0, CliKeloSwitchUtil::readRegistryValue("environment.sh", "KELO_HOME", value));
    EXPECT_EQ(tricky, value);
    ASSERT_EQ(0, CliKeloSwitchUtil::readRegistryValue("environment.sh", "OTHER", value));
    EXPECT_EQ("x y", value);
    struct stat status {};
    ASSERT_EQ(0, ::stat((store + "/environment.sh").c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777);
    // A shell sourcing the file sees the same value.
    const std::string command = ". '" + store + "/environment.sh' && printf %s \"$KELO_HOME\" > '" + store + "/seen'";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::ifstream seen(store + "/seen");
    std::string shellValue((std::istreambuf_iterator<char>(seen)), std::istreambuf_iterator<char>());
    EXPECT_EQ(tricky, shellValue);

    EXPECT_EQ(0, CliKeloSwitchUtil::deleteRegistryValue("environment.sh", "KELO_HOME"));
    EXPECT_EQ(CliKeloSwitchUtil::STORE_NOT_FOUND,
              CliKeloSwitchUtil::readRegistryValue("environment.sh", "KELO_HOME", value));
    EXPECT_EQ(CliKeloSwitchUtil::STORE_NOT_FOUND, CliKeloSwitchUtil::deleteRegistryValue("environment.sh", "KELO_HOME"));
    // A cluster name is no way out of the clusters folder.
    AnkClusterInfo info;
    EXPECT_NE(0, CliKeloSwitchUtil::getClusterInfo("../environment.sh", info));
    ::unsetenv("KELO_SYSCONF");
}

TEST(KeloSwitchVersionTest, OnlyASingleDirectoryNamedFromDigitToDigitIsTheVersion) {
    const struct {
        std::vector<const char*> dirs;
        std::vector<const char*> files;
        bool ok;
        const char* version;
    } cases[] = {
        {{"3.2", "4.0"}, {}, false, ""},
        {{"4.0", "conf", "logs"}, {}, true, "4.0"},
        {{"v4"}, {}, true, ""},
        {{"4.0a"}, {}, true, ""},
        {{}, {"4.0"}, true, ""},
        {{}, {}, true, ""},
    };
    for (const auto& c : cases) {
        const testing_util::TempDir homeDir;
        const std::string home = homeDir.path();
        for (const char* dir : c.dirs) ::mkdir((home + "/" + dir).c_str(), 0755);
        for (const char* file : c.files) std::ofstream(home + "/" + file) << "x";
        std::string version;
        EXPECT_EQ(c.ok, CliKeloSwitchImpl::findVersion(home, version)) << home;
        if (c.ok) { EXPECT_EQ(c.version, version) << home; }
    }
    std::string unchanged = "kept";
    EXPECT_TRUE(CliKeloSwitchImpl::findVersion("/nonexistent/home", unchanged));
    EXPECT_EQ("kept", unchanged);
}

}  // namespace
