/*
 * Checks how the director's address is found from a cluster URL and how unusable URLs are refused.
 * The fixture writes a resource file into a temporary folder and points KELO_HOME at it, so the
 * successful lookups, made through getLUM of the configuration manager, end in that file. The
 * refusals and the splitting of a URL use Ank directly. For a refusal, the raised error and the
 * line logged for it are compared field by field, so the two have to agree.
 */
#include "SDK/base/core/Ank.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/tests/support/ConfigTestSupport.h"
#include "SDK/base/core/KeloErrors.h"

#include "testing/LogCollector.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using kelo::Ank;

namespace {

// A stack folder whose resource file names the director at dirhost:21999.
class AnkTest : public ::testing::Test {
protected:
    AnkTest() : home_("KELO_HOME", dir_.path().c_str()) {
        mkdir(dir_.file("conf").c_str(), 0700);
        // The LUM_SDK row is the one that yields dirhost:21999. LUM_ADMIN and BAX_DEPLOY share its
        // host but have ports 21998 and 21997, so reading a wrong row shows in the port.
        testing_util::writeFile(dir_.file("conf/rud_resource.conf"),
                                "AGENT:17999:localhost:1:1:LINUX:1.0\n"
                                "LUM_ADMIN:21998:dirhost:/bin/true\n"
                                "LUM_SDK:21999:dirhost\n"
                                "BAX_DEPLOY:21997:dirhost:/bin/true\n");
    }

    // Declared before home_ because members are initialised in the order of declaration: the
    // constructor passes dir_.path() to home_, so the folder has to be there by then.
    testing_util::TempDir dir_;
    testing_util::ScopedEnv home_;
};

TEST_F(AnkTest, DirectorIsLocatedThroughTheOrchestrationLayer) {
    kelo_test::ConfigEnvironment environment;
    kelo_test::ConfigHolder config;
    ASSERT_EQ(0, config->initializeComponent(0));
    // An empty URL and one of blanks alone fall back to the resource file under KELO_HOME; the
    // third URL names the same file outright, so one address is expected from all three.
    for (const std::string& url : {std::string(), std::string("  "), "file://" + dir_.file("conf/rud_resource.conf")}) {
        testing_util::LogCollector log("api.base.AnkAPIWrapper", log4cxx::Level::getInfo());
        std::string address;
        kelo_test::ErrorView raised = kelo_test::raisedBy([&] { config->getLUM(url, address); });
        EXPECT_EQ(0, raised.code) << raised.description;
        EXPECT_EQ("dirhost:21999", address) << url;
        const std::vector<std::string> info = log.messagesAt("INFO");
        // One line for the open and one for the close: the handle does not outlive the lookup.
        ASSERT_EQ(2u, info.size()) << url;
        EXPECT_EQ(0u, info[0].rfind("rud handle opened with success: ", 0)) << info[0];
        EXPECT_EQ(0u, info[1].rfind("rud handle closed with success: ", 0)) << info[1];
    }
}

// Cluster URLs that are refused before any handle is opened.
TEST_F(AnkTest, RefusedClusterUrls) {
    const struct {
        const char* url;
        int32_t code;
        const char* description;
    } cases[] = {
        {"file:///no/such/file", kelo::KELO_E_CLUSTER_FILE, "Invalid cluster file specified. /no/such/file"},
        {"file://", kelo::KELO_E_CLUSTER_FILE, "Invalid cluster file specified. "},
        {"tcp://x", kelo::KELO_E_CLUSTER_URL,
         "Invalid cluster URL specified. tcp://x: the scheme/protocol specified is not supported"},
        {"hostA:7870", kelo::KELO_E_CLUSTER_URL,
         "Invalid cluster URL specified. hostA:7870: the scheme/protocol specified is not supported"},
        {" file:///etc/hosts", kelo::KELO_E_CLUSTER_URL,
         "Invalid cluster URL specified.  file:///etc/hosts: the scheme/protocol specified is not supported"},
        {"master_list://", kelo::KELO_E_CLUSTER_URL,
         "Invalid cluster URL specified. master_list://: no host:port pairs could be identified"},
    };
    for (const auto& c : cases) {
        testing_util::LogCollector log("api.base");
        kelo_test::ErrorView raised = kelo_test::raisedBy([&] {
            Ank locator(c.url);
            locator.init();
        });
        EXPECT_EQ(c.code, raised.code) << c.url;
        EXPECT_EQ(c.description, raised.description);
        const std::vector<std::string> errors = log.messagesAt("ERROR");
        ASSERT_EQ(1u, errors.size()) << c.url;
        char form[64];
        std::snprintf(form, sizeof form, " {(0x%08x:1, 6, %d)@(", static_cast<uint32_t>(c.code),
                      kelo::messageIdOf(c.code));
        EXPECT_EQ(c.description + std::string(form) + raised.source + ")}", errors[0]);
        const std::string unit = c.code == kelo::KELO_E_CLUSTER_FILE || std::string(c.url) != "master_list://"
                                     ? "AnkAPIWrapper : "
                                     : "AnkLibParamsArrayIPV4 : ";
        EXPECT_EQ(0u, raised.source.rfind(unit, 0)) << raised.source;
        EXPECT_TRUE(log.messagesAt("INFO").empty()) << c.url;
    }
}

TEST_F(AnkTest, SchemeIsCutAtTheFirstSeparator) {
    std::string scheme = "kept";
    std::string rest = "kept";
    // Without a separator neither argument is written. With two, the later "://" stays part of the
    // rest.
    Ank("no separator").crackCURL(scheme, rest);
    EXPECT_EQ("kept", scheme);
    EXPECT_EQ("kept", rest);
    Ank("master_list://a:1 b://c").crackCURL(scheme, rest);
    EXPECT_EQ("master_list", scheme);
    EXPECT_EQ("a:1 b://c", rest);
}

}  // namespace
