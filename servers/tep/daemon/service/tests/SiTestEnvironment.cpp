#include "base/KeloI18n.h"
#include "servers/tep/daemon/service/tests/SiTestSupport.h"
#include "testing/TempDir.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace si_test {

namespace {

std::unique_ptr<testing_util::TempDir> home;

// The program's environment: an installation root of its own with the fake
// deployment command in its bin/ (where the instance manager runs it), and
// SIGPIPE ignored as in every process of the system.
class SiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        home = std::make_unique<testing_util::TempDir>();
        setenv("KELO_HOME", home->path().c_str(), 1);
        ASSERT_EQ(0, mkdir(home->file("bin").c_str(), 0755));
        ASSERT_EQ(0, symlink((std::string(FAKE_DEPLOY_DIR) + "/kelodeploy").c_str(), home->file("bin/kelodeploy").c_str()));
        VorXmlUtil::initialize();
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    }
    void TearDown() override { home.reset(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SiTestEnvironment);

}  // namespace

const std::string& keloHome() { return home->path(); }

}  // namespace si_test
