// The process-wide timer service ends after the last test, as the session
// manager's own clean-up ends it: a timer still queued (a reclaim or start-up
// time-out of a manager a test left) holds its manager, and disposing of it
// at static destruction would run the manager's destructor after the
// logging library is gone.
#include "PeriodicManager.h"

#include <gtest/gtest.h>

namespace {

class TimersEndBeforeExit : public ::testing::Environment {
public:
    void TearDown() override { PeriodicManagerSingleton::instance()->cleanup(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new TimersEndBeforeExit);

}  // namespace
