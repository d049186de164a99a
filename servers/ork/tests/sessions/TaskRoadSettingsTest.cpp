// The task road's settings: a whole number within its bounds is taken,
// anything else keeps the default that keeps one task at a time and the
// policies' order of free instance managers.
#include "servers/ork/contracts/TaskRoadSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskRoadSettingsTest, AWholeNumberWithinTheBoundsIsTakenAnythingElseKeepsTheDefault) {
    const struct {
        const char* text;
        uint32_t depth;
        bool depthRejected;
        uint32_t linger;
        bool lingerRejected;
        bool lastFreedFirst;
        bool lastFreedFirstRejected;
    } cases[] = {
        {nullptr, 1, false, 0, false, false, false},
        {"1", 1, false, 1, false, true, false},
        {"4", 4, false, 4, false, false, true},
        {"0", 1, true, 0, false, false, false},
        {"5", 1, true, 5, false, false, true},
        {"60000", 1, true, 60000, false, false, true},
        {"60001", 1, true, 0, true, false, true},
        {"", 1, true, 0, true, false, true},
        {"3x", 1, true, 0, true, false, true},
        {"-1", 1, true, 0, true, false, true},
        {"99999999999999999999", 1, true, 0, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        bool rejected = !c.depthRejected;
        EXPECT_EQ(c.depth, taskroad::parsePipeDepth(c.text, &rejected));
        EXPECT_EQ(c.depthRejected, rejected);
        rejected = !c.lingerRejected;
        EXPECT_EQ(c.linger, taskroad::parseIdleLinger(c.text, &rejected));
        EXPECT_EQ(c.lingerRejected, rejected);
        rejected = !c.lastFreedFirstRejected;
        EXPECT_EQ(c.lastFreedFirst, taskroad::parseLastFreedFirst(c.text, &rejected));
        EXPECT_EQ(c.lastFreedFirstRejected, rejected);
    }
}

}  // namespace
