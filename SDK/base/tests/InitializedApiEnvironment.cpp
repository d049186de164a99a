#include "ApiTestSupport.h"
#include "KeloEntryPoints.h"

#include <gtest/gtest.h>

namespace {

// Initialises the API (which opens the message catalogue) before any test
// and leaves it initialised: the process's components stay usable to the end.
class InitializedApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        kelo_test::useTestLogging();
        ASSERT_EQ(0, keloInitialize());
    }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new InitializedApiEnvironment);

}  // namespace
