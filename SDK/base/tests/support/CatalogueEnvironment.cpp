#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/KeloAPI.h"

#include <gtest/gtest.h>

namespace {

// Makes the API root, which opens the message catalogue, before any test:
// texts then come from the catalogue whatever order the tests run in.
class CatalogueEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        kelo_test::useTestLogging();
        kelo::KeloAPI::instance();
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new CatalogueEnvironment);

}  // namespace
