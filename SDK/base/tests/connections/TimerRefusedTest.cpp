/*
 * Drives registerForReconnect with the periodic manager already cleaned up, once for each of two
 * reconnection kinds. Each round reads the outcome from the recording sync, which holds the kind
 * reported as failed, and from the connection manager's log.
 */
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/connections/PhysicalConnection.h"
#include "common/sync/PeriodicManager.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

// This program stops the process's timer service: every registration of a
// reconnection attempt is refused.
namespace {

using kelo::InterfaceSmartPtr;

TEST(TimerRefusedTest, AReconnectionTheTimerRefusesFailsAndASameManagerOneEndsAsADirectorOne) {
    // Has to come before the first registration, which could otherwise be accepted and report no
    // failure.
    PeriodicManagerSingleton::instance()->cleanup();
    kelo_test::OwnManager manager;
    InterfaceSmartPtr<kelo::IPhysicalConnection> physical = kelo_test::makePhysicalConnection(
        "127.0.0.1:1", kelo::PhysicalConnection::PEER_SESSION_MANAGER, manager.get());
    const struct {
        const char* kind;
        const char* reported;
    } cases[] = {{kelo::KIND_SAME_MANAGER, kelo::KIND_THROUGH_DIRECTOR},
                 {kelo::KIND_THROUGH_DIRECTOR, kelo::KIND_THROUGH_DIRECTOR}};
    // Sync, descriptor and log are new in each round, so the exact comparisons below see one
    // round's entries only.
    for (const auto& c : cases) {
        kelo_test::RecordingSync* sync = new kelo_test::RecordingSync();
        InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor =
            kelo_test::makeDescriptor(sync, physical.get(), c.kind, "3", "1");
        testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getDebug());
        // The failures are read straight after this call without waiting, so the refusal must
        // reach the sync before it returns.
        manager->registerForReconnect(descriptor.get());
        // The kind was switched before the owner was told.
        EXPECT_EQ(std::vector<std::string>{c.reported}, sync->failures()) << c.kind;
        // Compares the whole list: a second ERROR message from this logger would fail the test
        // too.
        EXPECT_EQ(std::vector<std::string>{"register to periodic manager failed"}, log.messagesAt("ERROR"));
        EXPECT_FALSE(log.contains("DEBUG", "successfully registered with periodic manager"));
        sync->Release();
    }
}

}  // namespace
