// The real lum program loading its stored applications at start.
#include "servers/lum/tests/LumStack.h"

#include <gtest/gtest.h>

namespace {

using namespace lum_test;

class LumRegistryProcessTest : public LumStackTest {};

// A second profile of one name and a profile without consumer cost only
// themselves; the director starts with the rest.
TEST_F(LumRegistryProcessTest, StoredApplicationsAreLoadedAtStart) {
    const std::string profiles = home + "/profiles";
    writeProfile(profiles, "enabled", "a1", "/a1");
    writeProfile(profiles, "disabledsaveworkload", "a1", "/a1");
    testing_util::writeFile(profiles + "/enabled/b.xml", "<Profile><Consumer applicationName=\"b\"/></Profile>");
    start({"-a", std::to_string(testing_util::freeLoopbackPort()), "-s",
           std::to_string(testing_util::freeLoopbackPort())},
          {{"LUM_APP_PROFILE_DIR", profiles}});
    ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    EXPECT_TRUE(logHas("ConfigManager::addApplication(): Add new application: a1(enabled)"));
    EXPECT_TRUE(logHas("WARN lum.configManager.LumConfigManager - ConfigManager::addApplication(): An application "
                       "with the name: a1 already exists."));
    EXPECT_TRUE(logHas("WARN lum.configManager.LumConfigManager - ConfigManager::addApplication(): Consumer id "
                       "cannot be empty in the application profile."));
    EXPECT_EQ(std::string::npos, log().find("Add new application: b("));
}

}  // namespace
