#include "servers/ork/persistence/ConfigurationManager.h"

#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/tests/StoreSettings.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using store_test::configured;
using store_test::settingsFor;

const char* const CONFIGURATION_MANAGER_TEST_LOGGER = "ork.paging.ConfigurationManager";

struct Geometry {
    uint32_t payload;
    uint32_t realBlockSize;
    uint32_t blocksPerPme;
    uint64_t pmeSize;
    uint32_t pmes;
    uint32_t blocksInLastPme;
    uint64_t totalUsableDiskSpace;
};

void expectGeometry(const Geometry& expected, const ConfigurationManager& configuration, const std::string& what) {
    EXPECT_EQ(expected.payload, configuration.getPayloadSize()) << what;
    EXPECT_EQ(expected.realBlockSize, configuration.getRealBlockSize()) << what;
    EXPECT_EQ(expected.blocksPerPme, configuration.getBlocksPerPme()) << what;
    EXPECT_EQ(expected.pmeSize, configuration.getPmeSize()) << what;
    EXPECT_EQ(expected.pmes, configuration.getPmes()) << what;
    EXPECT_EQ(expected.blocksInLastPme, configuration.getBlocksInLastPme()) << what;
    EXPECT_EQ(expected.totalUsableDiskSpace, configuration.getTotalUsableDiskSpace()) << what;
}

class ConfigurationManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
    testing_util::TempDir folder;
};

TEST_F(ConfigurationManagerTest, EveryDefaultStoreDerivesItsGeometry) {
    struct Case {
        const char* store;
        const char* suffix;
        Geometry geometry;
        uint64_t blocks;
    };
    const Case cases[] = {
        {"PagingTasksInput", ".task.input.paging", {4096, 4128, 1040447, 2147480544, 1, 1040447, 4294965216}, 1040447},
        {"PagingTasksOutput", ".task.output.paging", {4096, 4128, 1040447, 2147480544, 1, 1040447, 4294965216},
         1040447},
        {"PagingCommonData", ".commondata.paging", {102400, 102432, 41929, 2147384448, 3, 1, 8589845088}, 83859},
        {"JournalingTasks", ".task.journaling", {384, 416, 4194304, 1744830464, 1, 2000000, 832000000}, 2000000},
        {"JournalingSessions", ".session.journaling", {2048, 2080, 2064888, 2147483520, 1, 10000, 20800000}, 10000},
        {"JournalingSessionTagConfig", ".sessiontag.journaling", {256, 288, 4194304, 1207959552, 1, 100, 28800}, 100},
    };
    for (const Case& c : cases) {
        testing_util::LogCollector log(CONFIGURATION_MANAGER_TEST_LOGGER);
        ConfigurationManager configuration = configured(c.store, folder.path() + "/stores/");
        expectGeometry(c.geometry, configuration, c.store);
        EXPECT_EQ(folder.path() + "/stores/App1.G7" + c.suffix, configuration.getFileName().c_str()) << c.store;
        const Geometry& g = c.geometry;
        const std::string line = "ConfigurationManager::init exit: RealBlockSize<" + std::to_string(g.realBlockSize) +
                                 "> Blocks <" + std::to_string(c.blocks) + "> Pmes <" + std::to_string(g.pmes) +
                                 "> BlocksPerPme<" + std::to_string(g.blocksPerPme) + "> TotalUsableDiskSpace <" +
                                 std::to_string(g.totalUsableDiskSpace) + ">";
        EXPECT_EQ(std::vector<std::string>{line}, log.messagesAt("DEBUG")) << c.store;
    }
}

TEST_F(ConfigurationManagerTest, SettingsDeriveTheGeometry) {
    struct Case {
        const char* what;
        const char* store;
        std::string attributes;
        Geometry geometry;
    };
    const Case cases[] = {
        {"block size 4097 is rounded up", "PagingTasksInput", "blockSize=\"4097\"",
         {4104, 4136, 1038435, 2147481512, 1, 1038435, 4294967160}},
        {"block size 992, one file", "JournalingTasks", "blockSize=\"992\" pmeType=\"1\"",
         {992, 1024, 4194304, 4294967296, 1, 1048576, 1073741824}},
        {"block size 992, tracing element", "JournalingTasks", "blockSize=\"992\" pmeType=\"0\"",
         {992, 1024, 4194304, 4294967296, 1, 1048576, 1073741824}},
        // Three sub-files of 2097151 blocks (2147482624 bytes) span one element.
        {"block size 992, rolling files", "JournalingTasks", "blockSize=\"992\" pmeType=\"2\"",
         {992, 1024, 4194304, 2147482624, 1, 1048576, 1073741824}},
        {"block size 1: the element cap, not 2^32 / 40", "JournalingTasks",
         "blockSize=\"1\" diskSpace=\"1000000000000\" bitmapBits=\"1000000000\" pmeType=\"2\"",
         {8, 40, 4194304, 167772160, 239, 1755648, 40000000000}},
        {"bitmapBits 0: no element", "PagingTasksInput", "bitmapBits=\"0\"",
         {4096, 4128, 1040447, 2147480544, 0, 1040447, 0}},
        {"disk space below one block: no element", "PagingTasksInput", "diskSpace=\"4127\"",
         {4096, 4128, 1040447, 2147480544, 0, 1040447, 0}},
        {"bitmapBits above 2^32 limits nothing", "PagingCommonData", "bitmapBits=\"100000000000\"",
         {102400, 102432, 41929, 2147384448, 3, 1, 8589845088}},
        {"256 elements at most", "JournalingTasks", "blockSize=\"8\" diskSpace=\"100000000000000\" "
                                                    "bitmapBits=\"100000000000\" pmeType=\"1\"",
         {8, 40, 4194304, 167772160, 256, 4194304, 42949672960}},
        {"256 rolling elements of 3 sub-files at most", "JournalingTasks",
         "blockSize=\"992\" diskSpace=\"100000000000000\" bitmapBits=\"100000000000\" pmeType=\"2\"",
         {992, 1024, 4194304, 2147482624, 256, 4194304, 1099511627776}},
        {"the largest block size", "JournalingTasks", "blockSize=\"2147483608\" diskSpace=\"4294967296\"",
         {2147483608, 2147483640, 2, 2147483640, 1, 2, 4294967280}},
    };
    for (const Case& c : cases)
        expectGeometry(c.geometry, configured(c.store, folder.path(), c.attributes), c.what);
}

TEST_F(ConfigurationManagerTest, MakesTheDirectoryAndNamesTheFiles) {
    const std::string path = folder.path() + "/a/b/paging";
    ConfigurationManager configuration = configured("PagingCommonData", path);
    struct stat status;
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 07777);
    // The separator is added only when the path lacks it.
    EXPECT_EQ(path + "/App1.G7.commondata.paging", configuration.getFileName().c_str());

    ConfigurationManager other("NoSuchStore", settingsFor("PagingCommonData", path));
    other.setApplicationName("App1");
    other.setProfileGuid("G7");
    other.init();
    EXPECT_EQ(path + "/App1.G7", other.getFileName().c_str());
}

TEST_F(ConfigurationManagerTest, RefusesWhatItCannotBuild) {
    testing_util::writeFile(folder.file("plain"), "not a folder");
    struct Case {
        const char* what;
        std::string path;
        std::string attributes;
        int32_t code;
        std::vector<std::string> arguments;  // empty: not checked
    };
    const Case cases[] = {
        {"a directory under a file", folder.file("plain") + "/paging", "", code(0x890088d5), {}},
        {"block size 0", folder.path(), "blockSize=\"0\"", code(0x890088e2),
         {"0", "PagingTasksInput", "2147483608"}},
        {"a block beyond a rolling sub-file", folder.path(), "blockSize=\"2147483609\"", code(0x890088e2),
         {"2147483609", "PagingTasksInput", "2147483608"}},
    };
    for (const Case& c : cases) {
        testing_util::LogCollector log(CONFIGURATION_MANAGER_TEST_LOGGER);
        ConfigurationManager configuration("PagingTasksInput", settingsFor("PagingTasksInput", c.path, c.attributes));
        configuration.setApplicationName("App1");
        configuration.setProfileGuid("G7");
        RaisedError raised = raisedBy([&] { configuration.init(); });
        EXPECT_EQ(c.code, raised.code) << c.what;
        if (!c.arguments.empty()) {
            EXPECT_EQ(c.arguments, raised.arguments) << c.what;
        }
        if (c.code == code(0x890088d5)) {
            // The cause is logged and its catalogue text goes with the application's name.
            ASSERT_EQ(2u, raised.arguments.size());
            EXPECT_NE(std::string::npos, raised.arguments[0].find(folder.file("plain"))) << raised.arguments[0];
            EXPECT_EQ("App1", raised.arguments[1]);
            EXPECT_EQ(1u, log.messagesAt("ERROR").size());
        }
    }
}

TEST_F(ConfigurationManagerTest, KeepsTheProfileValuesAndPriorities) {
    ConfigurationManager configuration("PagingTasksInput", settingsFor("PagingTasksInput", folder.path()));
    configuration.setFlushDataAsap(true);
    configuration.setIoRetryDelay(7);
    configuration.setApplicationName("App1");
    configuration.setProfileGuid("G7");
    configuration.init();
    const ConfigurationManager copy(configuration);
    EXPECT_TRUE(copy.getFlushDataAsap());
    EXPECT_EQ(7, copy.getIoRetryDelay());
    EXPECT_EQ("App1", std::string(copy.getApplicationName().c_str()));
    EXPECT_EQ("G7", std::string(copy.getProfileGuid().c_str()));
    EXPECT_EQ(2, copy.getPmeType());
    EXPECT_EQ(10, copy.getPriority(2, 1));
    EXPECT_EQ(1, copy.getPriority(2, 2));
    EXPECT_EQ(code(0x890088d1), raisedBy([&] { copy.getPriority(3, 0); }).code);
    EXPECT_EQ(code(0x890088d2), raisedBy([&] { copy.getPriority(0, 3); }).code);
}

}  // namespace
