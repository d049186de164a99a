/*
 * Checks the API's life cycle and its process-wide services through KeloAPI and the exported entry
 * points. The first test takes the initialisation count from 0 up to 2 and back down, looking at
 * the components at each stage. It needs a process in which nothing has initialised the API yet,
 * and it leaves the count at 0. The second test makes no initialising call, so what it asks for
 * must answer without one.
 */
#include "ApiTestSupport.h"
#include "ConnectionManager.h"
#include "KeloAPI.h"
#include "KeloConfigManager.h"
#include "KeloEntryPoints.h"
#include "KeloErrors.h"
#include "SecurityManager.h"

#include <gtest/gtest.h>

namespace {

// The whole life of the API in one process: components exist only while it
// is initialised, nested initialisations count, and the last uninitialisation
// uninitialises the components made.
TEST(KeloApiTest, ComponentsFollowTheInitialisationCount) {
    // An assertion, not an expectation: if the API were already initialised, the checks that
    // follow would all start from the wrong count.
    ASSERT_FALSE(kelo::KeloAPI::isInitialized());
    kelo_test::ErrorView raised = kelo_test::raisedBy([] { kelo::KeloAPI::getConfigManager(); });
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, raised.code);
    EXPECT_EQ("API Not Initialized", raised.description);
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED,
              kelo_test::raisedBy([] { kelo::KeloAPI::getSecurityManager(); }).code);
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED,
              kelo_test::raisedBy([] { kelo::KeloAPI::getConnectionManager(); }).code);
    kelo::IObjectUnknown* connection = nullptr;
    // The entry point reports by return code, where the calls above raise. The out pointer stays
    // null, and the details are kept as the last exception, which is taken below.
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, keloConnect("app1", nullptr, nullptr, nullptr, &connection));
    EXPECT_EQ(nullptr, connection);
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, kelo_test::takeLastException().code);

    ASSERT_EQ(0, keloInitialize());
    // The second call brings the count to 2, so the first keloUninitialize further down must leave
    // everything running and the second must end it.
    ASSERT_EQ(0, keloInitialize());
    kelo::KeloConfigManager* config = kelo::KeloAPI::getConfigManager();
    kelo::SecurityManager* security = kelo::KeloAPI::getSecurityManager();
    kelo::ConnectionManager* connections = kelo::KeloAPI::getConnectionManager();
    ASSERT_NE(nullptr, config);
    ASSERT_NE(nullptr, security);
    ASSERT_NE(nullptr, connections);
    // Asking again gives the same object, so the pointers kept here can be compared and reused
    // later in the test.
    EXPECT_EQ(config, kelo::KeloAPI::getConfigManager());
    EXPECT_EQ(connections, kelo::KeloAPI::getConnectionManager());
    EXPECT_TRUE(config->isInitialized());
    EXPECT_TRUE(security->isInitialized());
    EXPECT_TRUE(connections->isInitialized());
    // Null arguments of the connect entry points.
    const struct {
        // Each row has one null argument, and the description must name it. The second row passes
        // an empty but non-null URL, so that the missing out pointer is what gets reported.
        const char* url;
        kelo::IObjectUnknown** out;
        const char* argument;
    } nulls[] = {{nullptr, &connection, "CURL"}, {"", nullptr, "connection"}};
    for (const auto& n : nulls) {
        EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, keloConnectToCluster(n.url, "app1", nullptr, nullptr, nullptr, n.out));
        EXPECT_EQ(n.argument, kelo_test::takeLastException().description);
    }

    ASSERT_EQ(0, keloUninitialize());
    // The count went from 2 to 1, so the API and its components are still in use.
    EXPECT_TRUE(kelo::KeloAPI::isInitialized());
    EXPECT_TRUE(config->isInitialized());

    ASSERT_EQ(0, keloUninitialize());
    EXPECT_FALSE(kelo::KeloAPI::isInitialized());
    // The pointers fetched earlier are read after the last uninitialisation, so this relies on the
    // component objects staying allocated: they are uninitialised, not deleted.
    EXPECT_FALSE(config->isInitialized());
    EXPECT_FALSE(security->isInitialized());
    EXPECT_FALSE(connections->isInitialized());
    EXPECT_TRUE(connections->shutdownHasStarted());
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, kelo_test::raisedBy([] { kelo::KeloAPI::checkInitialized(); }).code);

    EXPECT_EQ(0, keloUninitialize());  // already 0: nothing happens
    EXPECT_FALSE(kelo::KeloAPI::isInitialized());
}

TEST(KeloApiTest, ProcessWideServices) {
    EXPECT_NE(nullptr, kelo::KeloAPI::i18n());
    EXPECT_TRUE(kelo::KeloAPI::getTLS()->allocated());
    EXPECT_STREQ("3A5D2607-5506-442f-9687-A10332328A74", __uuidofIObjectUnknown());
    // The identifier is offered both as data and through a function, and the two must agree.
    EXPECT_STREQ(uuidofIObjectUnknown, __uuidofIObjectUnknown());
    EXPECT_STREQ("9D78005F-5602-460b-B148-0AB525098FB2", __uuidofIException());
    EXPECT_STREQ(uuidofIException, __uuidofIException());
    EXPECT_STREQ("appErrorCode", __constAppErrorCode());
    EXPECT_STREQ("appErrorMsg", __constAppErrorMsg());
    EXPECT_STREQ("appErrorType", __constAppErrorType());
    EXPECT_STREQ("isAppErrorAttached", __constIsAppErrorAttached());
    EXPECT_STREQ("ApplyDebugAction", __constApplyDebugAction());
}

}  // namespace
