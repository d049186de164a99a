#include "KeloI18n.h"
#include "SiTestSupport.h"
#include "TempDir.h"
#include "VorXmlUtil.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace si_test {

namespace {

std::unique_ptr<testing_util::TempDir> home;

// The program's environment: an installation root of its own, the fake
// deployment command first on the program path, and SIGPIPE ignored as in
// every process of the system.
class SiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        home = std::make_unique<testing_util::TempDir>();
        setenv("KELO_HOME", home->path().c_str(), 1);
        const char* path = getenv("PATH");
        const std::string searchPath = std::string(FAKE_DEPLOY_DIR) + ":" + (path ? path : "/usr/bin:/bin");
        setenv("PATH", searchPath.c_str(), 1);
        VorXmlUtil::initialize();
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    }
    void TearDown() override { home.reset(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SiTestEnvironment);

}  // namespace

const std::string& keloHome() { return home->path(); }

}  // namespace si_test
