// Release and re-allocation from the delivery thread's grant callback while
// replies keep being queued: neither the callback nor the thread queueing
// replies may block for good, even once the reply queue is full.
#include "testing/ChildProcess.h"
#include "testing/ScopedEnv.h"
#include "solo/librud/tests/StandInAgent.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_util::ChildProcess;
using testing_util::TempDir;

TEST(RudLockScopeTest, CallbacksThatReleaseAndReallocateGoOnWhileTheQueueFills) {
    TempDir home;
    StandInAgent agent;
    ASSERT_EQ(0, mkdir(home.file("conf").c_str(), 0700));
    testing_util::writeFile(home.file("conf/rud_resource.conf"),
                            "AGENT:" + std::to_string(agent.port()) + ":h1:0:4:LINUX:1.0\n");
    // More replacements than the reply queue holds (16 KiB of 16-byte entries).
    ChildProcess probe({RUD_LOCK_PROBE, "1100"}, {{"KELO_HOME", home.path()}}, "", home.file("output"));
    EXPECT_EQ(0, probe.wait()) << testing_util::readFile(home.file("output"));
}

}  // namespace
