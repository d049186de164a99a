#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Initialises kelobase once for the program, with the tests' logging
// (WARN and above on standard error).
class ApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING, 1);
        ASSERT_EQ(0, keloInitialize());
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new ApiEnvironment);

}  // namespace
