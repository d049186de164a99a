#include "common/process/VorAnkUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(AnkUtilsTest, SingleHostLibraryIsNotGridModeAndReportsTheDefaultVersion) {
    VorAnkUtils* utils = VorAnkUtils::instance();
    EXPECT_FALSE(utils->isGridMode());
    uint32_t major = 0, minor = 0, patch = 0;
    EXPECT_TRUE(utils->getAnkVersion(major, minor, patch));
    EXPECT_EQ(1u, major);
    EXPECT_EQ(2u, minor);
    EXPECT_EQ(3u, patch);
    EXPECT_TRUE(utils->isAnkSharedTopAvailable());
}

TEST(AnkUtilsTest, IdentificationBecomesMajorMinorAndPatch) {
    const struct {
        float version;
        int32_t build;
        uint32_t major, minor, patch;
        bool sharedTop;
    } cases[] = {
        {1.2f, 2, 1, 2, 2, false}, {1.2f, 3, 1, 2, 3, true}, {3.1f, 0, 3, 1, 0, true},
        {1.3f, 0, 1, 3, 0, true},  {1.1f, 9, 1, 1, 9, false}, {2.0f, 0, 2, 0, 0, true},
    };
    for (const auto& c : cases) {
        uint32_t major = 0, minor = 0, patch = 0;
        VorAnkUtils::versionFromIdentification(c.version, c.build, major, minor, patch);
        EXPECT_EQ(c.major, major) << c.version;
        EXPECT_EQ(c.minor, minor) << c.version;
        EXPECT_EQ(c.patch, patch) << c.version;
        EXPECT_EQ(c.sharedTop, VorAnkUtils::offersSharedTop(major, minor, patch)) << c.version;
    }
}

}  // namespace
