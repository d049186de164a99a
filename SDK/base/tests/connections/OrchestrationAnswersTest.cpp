// Against the fake orchestration library: what the director location makes
// of answers the single-host library never gives, and which orchestration
// calls the API makes.
#include "SDK/base/core/Ank.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/tests/support/ConfigTestSupport.h"
#include "SDK/base/core/KeloErrors.h"

#include "testing/FakeRud.h"
#include "testing/LogCollector.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using testing_util::FakeRud;

// What a locate of the director raises.
kelo_test::ErrorView locateFailure() {
    return kelo_test::raisedBy([] {
        kelo::Ank locator("");
        locator.init();
        std::string address;
        locator.locateLUM(address);
    });
}

class OrchestrationAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeRud::loaded());
        ::mkdir(stack_.file("conf").c_str(), 0700);
        testing_util::writeFile(stack_.file("conf/rud_resource.conf"), "AGENT:1:localhost:1:1:Linux64:1.0\n");
    }

    FakeRud fake_;
    // A stack folder whose resource file can be read: the library's own answers count.
    testing_util::TempDir stack_;
    testing_util::ScopedEnv home_{"KELO_HOME", stack_.path().c_str()};
};

// Each rud_locate answer and what becomes of it.
TEST_F(OrchestrationAnswersTest, LocateAnswers) {
    const struct {
        const char* answer;
        int32_t code;
        const char* description;
        size_t assertionReports;
    } cases[] = {
        {"answer rud_locate 1 0 text=dirhost:7", 0, "", 0},
        {"answer rud_locate 0 0", kelo::KELO_E_LUM_UNAVAILABLE, "LUM unavailable", 0},
        {"answer rud_locate 2 0 text=dirhost:7", kelo::KELO_E_LUM_INFO_INVALID, "RUD Info about the LUM is invalid", 1},
        {"answer rud_locate 1 0", kelo::KELO_E_INVALID_POINTER,
         "Invalid pointer encountered ... Ank::locateLUM.rud_locate().result.clientInfo", 0},
        {"answer rud_locate 1 0 text=-", kelo::KELO_E_INVALID_POINTER,
         "Invalid pointer encountered ... Ank::locateLUM.rud_locate().result.clientInfo->description", 0},
        {"answer rud_locate 1 0 text=dirhost:7 name=-", kelo::KELO_E_INVALID_POINTER,
         "Invalid pointer encountered ... Ank::locateLUM.rud_locate().result.clientInfo->name", 0},
        {"answer rud_locate 1 0 text=dirhost:7 name=LUM_ADMIN", 0, "", 1},
    };
    for (const auto& c : cases) {
        fake_.script(c.answer);
        testing_util::LogCollector log("api.base");
        std::string address;
        kelo_test::ErrorView raised = kelo_test::raisedBy([&] {
            kelo::Ank locator("");
            locator.init();
            locator.locateLUM(address);
        });
        EXPECT_EQ(c.code, raised.code) << c.answer;
        EXPECT_EQ(c.description, raised.description) << c.answer;
        if (c.code == 0) {
            EXPECT_EQ("dirhost:7", address) << c.answer;
        }
        size_t reports = 0;
        size_t errors = 0;
        for (const std::string& line : log.messagesAt("ERROR"))
            ++(line.find("(0x86004e99:1, 6, 20121)") != std::string::npos ? reports : errors);
        EXPECT_EQ(c.assertionReports, reports) << c.answer;
        EXPECT_EQ(c.code == 0 ? 0u : 1u, errors) << c.answer;
    }
    // Every handle opened was closed.
    EXPECT_EQ(fake_.calls("rud_open").size(), fake_.calls("rud_close").size());
}

TEST_F(OrchestrationAnswersTest, LocateFailureNamesTheLibrarysError) {
    fake_.script("answer rud_locate -1 5");
    kelo_test::ErrorView raised = locateFailure();
    EXPECT_EQ(kelo::KELO_E_LOCATE_FAILED, raised.code);
    EXPECT_EQ(0u, raised.description.rfind("rud_locate() failed: handle 0x", 0)) << raised.description;
    EXPECT_NE(std::string::npos, raised.description.find(", name LUM_SDK, record pointer at 0x"));
    EXPECT_NE(std::string::npos, raised.description.find(" holding (nil), error number 5: fake rud error 5"));
}

// A failed locate with the resource file out of reach says which, and how
// to set it, in one line.
TEST_F(OrchestrationAnswersTest, LocateFailureWithoutTheResourceFileSaysHowToSetIt) {
    const std::string missing = stack_.file("missing");
    const struct {
        const char* name;
        const char* home;  // KELO_HOME; null unsets it
        std::string description;
    } cases[] = {
        {"KELO_HOME unset", nullptr,
         "KELO_HOME is not set: set it to the stack folder (the one whose conf/rud_resource.conf lists the stack)."},
        {"no resource file", missing.c_str(),
         "The resource file " + missing + "/conf/rud_resource.conf cannot be read (No such file or directory): set "
         "KELO_HOME to the stack folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_util::ScopedEnv home("KELO_HOME", c.home);
        fake_.script("answer rud_locate -1 1");
        kelo_test::ErrorView raised = locateFailure();
        EXPECT_EQ(kelo::KELO_E_LOCATE_FAILED, raised.code);
        EXPECT_EQ(c.description, raised.description);
    }
}

TEST_F(OrchestrationAnswersTest, HandleThatCannotBeOpened) {
    fake_.script("answer rud_open 1 7");
    kelo_test::ErrorView raised = kelo_test::raisedBy([] { kelo::Ank("").init(); });
    EXPECT_EQ(kelo::KELO_E_RUD_UNAVAILABLE, raised.code);
    EXPECT_EQ("RUD unavailable: error number 7, fake rud error 7", raised.description);
    EXPECT_TRUE(fake_.calls("rud_close").empty());
}

TEST_F(OrchestrationAnswersTest, HostListOpensByNameOnlyWhenItHoldsPairs) {
    EXPECT_EQ(kelo::KELO_E_CLUSTER_URL, kelo_test::raisedBy([] { kelo::Ank("master_list://").init(); }).code);
    EXPECT_TRUE(fake_.calls("rud_open").empty());
    {
        kelo::Ank locator("master_list:// hostA:7870  hostB:7871 ");
        locator.init();
    }
    EXPECT_EQ(1u, fake_.calls("rud_open").size());
    EXPECT_EQ(1u, fake_.calls("rud_close").size());
}

TEST_F(OrchestrationAnswersTest, DirectorBypassAsksNoOrchestrationLayer) {
    kelo_test::ConfigEnvironment environment({{"APIDEBUG_BYPASS_RUD", "yes"}, {"LUM_HOST", "hostA"}, {"LUM_PORT", "9"}});
    kelo_test::ConfigHolder config;
    ASSERT_EQ(0, config->initializeComponent(0));
    std::string address;
    config->getLUM("tcp://ignored", address);
    EXPECT_EQ("hostA:9", address);
    EXPECT_TRUE(fake_.calls().empty());
}

}  // namespace
