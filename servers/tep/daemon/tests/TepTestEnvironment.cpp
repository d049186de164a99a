#include "base/KeloI18n.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// What the instance manager does at start, before its service manager is
// made: the installation root is /k in every test of this program.
class TepTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("KELO_HOME", "/k", 1);
        VorXmlUtil::initialize();
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new TepTestEnvironment);

}  // namespace
