// Linked into a test program, ends the process-wide timer service after the
// last test, as the daemons' own clean-up ends it: left to static
// destruction, its thread and the timers still queued (a reclaim time-out
// holding its resource manager) would be disposed of after the logging
// library is gone.
#include "common/sync/PeriodicManager.h"

#include <gtest/gtest.h>

namespace {

class TimersEndBeforeExit : public ::testing::Environment {
public:
    void TearDown() override { PeriodicManagerSingleton::instance()->cleanup(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new TimersEndBeforeExit);

}  // namespace
