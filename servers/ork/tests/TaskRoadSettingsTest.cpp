// The task road's two settings: a whole number within its bounds is taken,
// anything else keeps the default that keeps one task at a time.
#include "servers/ork/arm/TaskRoadSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskRoadSettingsTest, AWholeNumberWithinTheBoundsIsTakenAnythingElseKeepsTheDefault) {
    const struct {
        const char* text;
        uint32_t depth;
        bool depthRejected;
        uint32_t linger;
        bool lingerRejected;
    } cases[] = {
        {nullptr, 1, false, 0, false},
        {"1", 1, false, 1, false},
        {"4", 4, false, 4, false},
        {"0", 1, true, 0, false},
        {"5", 1, true, 5, false},
        {"60000", 1, true, 60000, false},
        {"60001", 1, true, 0, true},
        {"", 1, true, 0, true},
        {"3x", 1, true, 0, true},
        {"-1", 1, true, 0, true},
        {"99999999999999999999", 1, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        bool rejected = !c.depthRejected;
        EXPECT_EQ(c.depth, taskroad::parsePipeDepth(c.text, &rejected));
        EXPECT_EQ(c.depthRejected, rejected);
        rejected = !c.lingerRejected;
        EXPECT_EQ(c.linger, taskroad::parseIdleLinger(c.text, &rejected));
        EXPECT_EQ(c.lingerRejected, rejected);
    }
}

}  // namespace
