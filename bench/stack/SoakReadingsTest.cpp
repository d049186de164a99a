#include "bench/stack/DaemonObjects.h"
#include "bench/stack/SoakReadings.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using bench::Reading;
using bench::Usage;

Usage usage(int descriptors, long long objects) {
    Usage u;
    u.processes = 1;
    u.rssKb = 1000;
    u.descriptors = descriptors;
    u.objects = objects;
    return u;
}

// The end of a soak against its warm-up: a count that grew fails it, and a
// daemon's live objects only beyond the allowed growth or when it logged none.
TEST(SoakReadingsTest, FailsOnACountThatGrew) {
    const long long allowed = bench::OBJECT_GROWTH_ALLOWED;
    const struct {
        const char* what;
        Reading warm;
        Reading last;
        bool kept;
    } cases[] = {
        {"the same counts", {{"ork", usage(30, 70)}}, {{"ork", usage(30, 70)}}, true},
        {"fewer objects", {{"ork", usage(30, 70)}}, {{"ork", usage(30, 60)}}, true},
        {"objects within the bound", {{"ork", usage(30, 70)}}, {{"ork", usage(30, 70 + allowed)}}, true},
        {"objects beyond the bound", {{"ork", usage(30, 70)}}, {{"ork", usage(30, 71 + allowed)}}, false},
        {"a descriptor more", {{"ork", usage(30, 70)}}, {{"ork", usage(31, 70)}}, false},
        {"a daemon that logged no count", {{"tep", usage(20, 3)}}, {{"tep", usage(20, -1)}}, false},
        {"a program that logs none", {{"vorpingservice", usage(6, -1)}}, {{"vorpingservice", usage(6, -1)}}, true},
    };
    for (const auto& c : cases) {
        double growth = -1;
        EXPECT_EQ(c.kept, bench::compare(c.warm, c.last, growth)) << c.what;
        EXPECT_EQ(0, growth) << c.what;
    }
}

// A run that kills processes compares a program only while it runs as many
// processes as after the warm-up, and descriptors only while every program
// does; a plain run fails on the one more.
TEST(SoakReadingsTest, AChaosRunComparesOnlyProgramsWithTheirProcessesOfTheWarmUp) {
    Usage two = usage(48, 6);
    two.processes = 2;
    const Reading warm{{"tep", usage(24, 3)}, {"ork", usage(36, 70)}};
    double growth = -1;
    EXPECT_TRUE(bench::compare(warm, {{"tep", two}, {"ork", usage(36, 70)}}, growth, true));
    EXPECT_FALSE(bench::compare(warm, {{"tep", two}, {"ork", usage(36, 70)}}, growth, false));
    EXPECT_TRUE(bench::compare(warm, {{"tep", two}, {"ork", usage(37, 70)}}, growth, true));
    EXPECT_FALSE(bench::compare(warm, {{"tep", usage(24, 3)}, {"ork", usage(37, 70)}}, growth, true));
    EXPECT_FALSE(bench::compare(warm, {{"tep", two}, {"ork", usage(36, 71 + bench::OBJECT_GROWTH_ALLOWED)}}, growth, true));
}

// A daemon answers the hang-up with its count; a process that does not take
// the hang-up is never sent one (it would end by it).
TEST(DaemonObjectsTest, ReadsADaemonsCountAndLeavesOtherProcessesAlone) {
    testing_util::TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    testing_util::ChildProcess daemon({TEST_DAEMON}, {{"KELO_HOME", dir.path()}, {"TEST_DAEMON_MODE", "wait"}},
                                      dir.path(), dir.file("daemon.out"));
    testing_util::ChildProcess other({"/bin/sleep", "60"}, {}, dir.path(), dir.file("other.out"));
    ASSERT_TRUE(testing_util::eventually(
        [&] { return testing_util::readFile(dir.file("daemon.out")).find("started") != std::string::npos; }));
    const std::map<pid_t, long long> objects = bench::liveObjectsOf(dir.file("logs"), {daemon.pid(), other.pid()});
    ASSERT_EQ(1u, objects.size());
    ASSERT_EQ(1u, objects.count(daemon.pid()));
    EXPECT_GE(objects.at(daemon.pid()), 0);
    EXPECT_EQ(-1, other.wait(0));  // still running
    EXPECT_EQ(-1, daemon.wait(0));
}

}  // namespace
