#include "platform/evnotify/evnotify.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

const event_def table[] = {
    {"VOR", 100, "EVENT_ERROR", EVNOTIFY_LEVEL_ERROR, 1, "", 1},
    {"VOR", 101, "EVENT_WARNING", EVNOTIFY_LEVEL_WARNING, 1, "", 1},
    {"VOR", 102, "EVENT_INFO", EVNOTIFY_LEVEL_INFO, 1, "", 1},
    {"VOR", 102, "EVENT_INFO_AGAIN", EVNOTIFY_LEVEL_ERROR, 1, "", 1},
    {"OTHER", 103, "EVENT_OTHER", EVNOTIFY_LEVEL_ERROR, 1, "", 1},
};
const int tableRows = sizeof table / sizeof table[0];

std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> result;
    std::istringstream in(testing_util::readFile(path));
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// A fresh use of the library, with the reference plug-in writing to a file of
// a temporary folder; every test ends the use again.
class EvnotifyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, event_init("evtest", tableRows, table, EVNOTIFY_LEVEL_INFO)); }
    void TearDown() override { event_fini(); }

    TempDir dir;
    std::string eventFile = dir.file("events.log");
    ScopedEnv fileVariable{"KELO_EVENT_FILE", eventFile.c_str()};
};

TEST(EvnotifyUninitialisedTest, RefusesEverythingButTheThreshold) {
    event_fini();
    int32_t level = 7;
    EXPECT_EQ(EVNOTIFY_NOT_INITIALISED, event_getlevel4code("VOR", 100, &level));
    EXPECT_EQ(7, level);
    EXPECT_EQ(nullptr, event_getname4code("VOR", 100));
    EXPECT_EQ(EVNOTIFY_NOT_INITIALISED, event_trigger("VOR", 100, 1, "m"));
    EXPECT_EQ(EVNOTIFY_NOT_INITIALISED, event_loadplugin(EVENT_FILE_PLUGIN, "p"));
    event_setthreshold(3);
    EXPECT_EQ(EVNOTIFY_BAD_ARGUMENT, event_init("x", 1, nullptr, 4));
    EXPECT_EQ(EVNOTIFY_BAD_ARGUMENT, event_init("x", -1, table, 4));
}

TEST_F(EvnotifyTest, LevelsAndNamesComeFromTheFirstMatchingRow) {
    struct Case {
        const char* component;
        int32_t code;
        int expectedResult;
        int32_t expectedLevel;
        const char* expectedName;
    } cases[] = {
        {"VOR", 100, 0, EVNOTIFY_LEVEL_ERROR, "EVENT_ERROR"},
        {"VOR", 102, 0, EVNOTIFY_LEVEL_INFO, "EVENT_INFO"},
        {"VOR", 103, EVNOTIFY_UNKNOWN_EVENT, 0, nullptr},
        {"OTHER", 103, 0, EVNOTIFY_LEVEL_ERROR, "EVENT_OTHER"},
        {nullptr, 100, EVNOTIFY_UNKNOWN_EVENT, 0, nullptr},
    };
    for (const Case& c : cases) {
        int32_t level = 0;
        EXPECT_EQ(c.expectedResult, event_getlevel4code(c.component, c.code, &level)) << c.code;
        EXPECT_EQ(c.expectedLevel, level) << c.code;
        const char* name = event_getname4code(c.component, c.code);
        if (c.expectedName)
            EXPECT_STREQ(c.expectedName, name);
        else
            EXPECT_EQ(nullptr, name);
    }
    EXPECT_EQ(EVNOTIFY_BAD_ARGUMENT, event_getlevel4code("VOR", 100, nullptr));
}

TEST_F(EvnotifyTest, EachLoadGetsItsOwnParameterAndEveryEventIsOneLine) {
    std::filesystem::copy_file(EVENT_FILE_PLUGIN, dir.file("modA"));
    ASSERT_EQ(0, event_loadplugin(dir.file("modA").c_str(), "p1"));
    ASSERT_EQ(0, event_loadplugin(EVENT_FILE_PLUGIN, "p2"));
    ASSERT_EQ(0, event_loadplugin(EVENT_FILE_PLUGIN, nullptr));
    EXPECT_EQ(0, event_trigger("VOR", 100, 1, "first line\nsecond\rline"));

    std::vector<std::string> written = lines(eventFile);
    ASSERT_EQ(3u, written.size());
    const char* parameters[] = {"[p1]", "[p2]", "[]"};
    for (size_t i = 0; i < written.size(); ++i) {
        std::string expected = std::string(" evtest VOR 100 EVENT_ERROR 2 ") + parameters[i] + " first line second line";
        ASSERT_GT(written[i].size(), expected.size());
        EXPECT_EQ(expected, written[i].substr(written[i].size() - expected.size())) << written[i];
    }
    struct stat info {};
    ASSERT_EQ(0, stat(eventFile.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
}

TEST_F(EvnotifyTest, ThresholdPassesLevelsUpToItself) {
    ASSERT_EQ(0, event_loadplugin(EVENT_FILE_PLUGIN, "t"));
    struct Case {
        int threshold;
        size_t expectedLines;  // of the error, warning and information events
    } cases[] = {{4, 3}, {3, 2}, {2, 1}, {0, 0}};
    for (const Case& c : cases) {
        std::filesystem::remove(eventFile);
        event_setthreshold(c.threshold);
        for (int32_t code : {100, 101, 102}) EXPECT_EQ(0, event_trigger("VOR", code, 1, "m"));
        EXPECT_EQ(c.expectedLines, lines(eventFile).size()) << "threshold " << c.threshold;
    }
    EXPECT_EQ(EVNOTIFY_UNKNOWN_EVENT, event_trigger("VOR", 999, 1, "m"));
}

TEST_F(EvnotifyTest, LoadFailures) {
    EXPECT_EQ(EVNOTIFY_LOAD_FAILED, event_loadplugin(dir.file("missing").c_str(), "p"));
    EXPECT_EQ(EVNOTIFY_LOAD_FAILED, event_loadplugin(NOT_A_PLUGIN, "p"));
    EXPECT_EQ(EVNOTIFY_BAD_ARGUMENT, event_loadplugin("libevnotify_eventfile.so", "p"));
    EXPECT_EQ(EVNOTIFY_BAD_ARGUMENT, event_loadplugin(nullptr, "p"));
    {
        ScopedEnv unset("KELO_EVENT_FILE", nullptr);
        EXPECT_EQ(EVNOTIFY_PLUGIN_FAILED, event_loadplugin(EVENT_FILE_PLUGIN, "p"));
    }
    // None of them was kept.
    EXPECT_EQ(0, event_trigger("VOR", 100, 1, "m"));
    EXPECT_FALSE(testing_util::fileExists(eventFile));
}

TEST_F(EvnotifyTest, AFailingPluginDoesNotStopTheOthers) {
    {
        std::string unwritable = dir.file("no-such-folder/events.log");
        ScopedEnv elsewhere("KELO_EVENT_FILE", unwritable.c_str());
        ASSERT_EQ(0, event_loadplugin(EVENT_FILE_PLUGIN, "broken"));
    }
    ASSERT_EQ(0, event_loadplugin(EVENT_FILE_PLUGIN, "fine"));
    EXPECT_EQ(EVNOTIFY_PLUGIN_FAILED, event_trigger("VOR", 100, 1, "m"));
    EXPECT_EQ(1u, lines(eventFile).size());
}

TEST_F(EvnotifyTest, FiniAndANewInitLeaveNoPluginBehind) {
    ASSERT_EQ(0, event_loadplugin(EVENT_FILE_PLUGIN, "old"));
    event_fini();
    EXPECT_EQ(EVNOTIFY_NOT_INITIALISED, event_trigger("VOR", 100, 1, "m"));
    ASSERT_EQ(0, event_init("evtest", tableRows, table, EVNOTIFY_LEVEL_INFO));
    ASSERT_EQ(0, event_loadplugin(EVENT_FILE_PLUGIN, "older"));
    // A second init ends the first use, plug-ins included.
    ASSERT_EQ(0, event_init("evtest", tableRows, table, EVNOTIFY_LEVEL_INFO));
    EXPECT_EQ(0, event_trigger("VOR", 100, 1, "m"));
    EXPECT_FALSE(testing_util::fileExists(eventFile));
}

}  // namespace
