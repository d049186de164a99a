#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

namespace {

// Initialises the API (which opens the message catalogue) before any test
// and ends it after the last one, as a client program does: left to static
// destruction, the messaging workers still run and a late socket event (a
// stand-in's connection closing) could reach objects already destroyed.
class InitializedApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        kelo_test::useTestLogging();
        ASSERT_EQ(0, keloInitialize());
    }
    void TearDown() override { keloUninitialize(); }
};

const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new InitializedApiEnvironment);

}  // namespace
