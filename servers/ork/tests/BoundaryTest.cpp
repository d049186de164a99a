// Boundary events in the session manager: the helper's notices (system
// event on a rise in severity, log line otherwise), the resource manager's
// levels handed to its sessions, and the two data providers.
#include "ARMSessionFixture.h"
#include "AvailableMemory.h"
#include "AvailableVirtualAddressSpace.h"
#include "BoundaryManager.h"
#include "BoundaryManagerHelper.h"
#include "EventFile.h"
#include "KeloI18n.h"
#include "LogCollector.h"
#include "TempDir.h"

#include <sys/resource.h>

namespace {

using testing_util::LogCollector;

// Stands in for a measured element with a fixed name and value; getCurrent returns 0, so the
// percentage a notice prints is known beforehand.
class Element : public boundaryManager::IBoundaryElement {
public:
    Element(const char* name, double value) : name_(name), value_(value) {}
    int32_t getName(ACE_CString& name) override {
        name = name_;
        return 0;
    }
    int32_t getCurrent(double& value) override {
        value = value_;
        return 0;
    }

private:
    ACE_CString name_;
    double value_;
};

// The notices' texts come from the message catalogue.
class BoundaryHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
};

TEST_F(BoundaryHelperTest, RisesInSeverityAndTheReturnToNormalAreAnnouncedAndTheRestLogged) {
    struct Case {
        std::vector<int32_t> events;
        std::vector<std::string> announced;
        size_t logged;
    };
    // Every event ends up either as a notice or as a log line, so the two counts add up to the
    // number of events. In the first row 3 and 4 rise and are announced, the repeated 3 and the
    // fall to 2 are logged, and 1 is announced as the return to normal. In the second row nothing
    // was announced before the 1, so it is only logged. In the last row the falls to 4 and 3, the
    // second 1 and the unknown 9 are logged.
    const Case cases[] = {
        {{3, 3, 4, 2, 1}, {"BEV_SEVERE", "BEV_CRITICAL", "BEV_NORMAL"}, 2},
        {{2, 1}, {}, 2},
        {{5, 4, 3, 1, 1, 9}, {"BEV_HALT", "BEV_NORMAL"}, 4},
    };
    for (const Case& c : cases) {
        // A new event file, log collector and helper for each row, so neither counts nor the last
        // severity carry over.
        testing_util::EventFile events("ork");
        ASSERT_TRUE(events.ok);
        LogCollector log("ork.orkcore.BoundaryManagerHelper", log4cxx::Level::getInfo());
        Ref<BoundaryManagerHelper> helper(BoundaryManagerHelper::createForTest());
        // The Ref holds a count of its own; this gives back the one that came with createForTest.
        helper->decRef();
        Ref<Element> memory(new Element("AvailableMemory", 12.5));
        for (int32_t event : c.events) EXPECT_EQ(0, helper->onEventTriggered(event, memory.get()));

        const std::vector<std::string> notices = events.messagesOf(75025);
        // Must stop the test on a mismatch, because the loop below indexes the expected names by
        // the number of notices.
        ASSERT_EQ(c.announced.size(), notices.size()) << testing::PrintToString(c.events);
        for (size_t i = 0; i < notices.size(); ++i)
            EXPECT_NE(std::string::npos, notices[i].find("Boundary event " + c.announced[i] +
                                                         " for AvailableMemory at 12.50 % (process "))
                << notices[i];
        const std::vector<std::string> lines = log.messagesAt("INFO");
        EXPECT_EQ(c.logged, lines.size()) << testing::PrintToString(c.events);
    }
}

TEST_F(BoundaryHelperTest, StartupRegistersTheProvidersWhoseValuesTheEventsCarry) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    Ref<BoundaryManagerHelper> helper(BoundaryManagerHelper::createForTest());
    helper->decRef();
    helper->startup();
    boundaryManager::BoundaryManager* manager = boundaryManager::BoundaryManager::instance();
    EXPECT_TRUE(manager->providerOf("AvailableMemory"));
    EXPECT_TRUE(manager->providerOf("AvailableVirtualAddressSpace"));
    // Raised through the manager instead of on the helper, so the value in the notice has to come
    // from the registered provider.
    manager->raiseEvent("AvailableVirtualAddressSpace", 4);
    const std::vector<std::string> notices = events.messagesOf(75025);
    ASSERT_EQ(1u, notices.size());
    EXPECT_NE(std::string::npos, notices[0].find("for AvailableVirtualAddressSpace at ")) << notices[0];
    EXPECT_EQ(std::string::npos, notices[0].find(" at 0.00 %")) << "a measured value: " << notices[0];

    // The boundary manager is shared by the process, so providers left registered would still be
    // there for later tests.
    helper->cleanup();
    EXPECT_FALSE(manager->providerOf("AvailableMemory"));
    EXPECT_EQ(0u, manager->raiseEvent("AvailableMemory", 1));
}

TEST(BoundaryProviderTest, FreeMemoryIsTheAvailableShareOfTheTotal) {
    testing_util::TempDir dir;
    const std::string path = dir.file("meminfo");
    // 250 of 1000 kB gives 25 %; a provider reading MemFree by mistake would give 1 %.
    testing_util::writeFile(path, "MemTotal:        1000 kB\nMemFree:   10 kB\nMemAvailable:     250 kB\n");
    double value = -1;
    EXPECT_EQ(0, boundaryManager::AvailableMemory(path).getData(value));
    EXPECT_DOUBLE_EQ(25.0, value);
    // Without MemAvailable the call fails with a negative result and sets the value to 0, so the
    // earlier 25 does not linger.
    testing_util::writeFile(path, "MemTotal:        1000 kB\n");
    EXPECT_GT(0, boundaryManager::AvailableMemory(path).getData(value));
    EXPECT_EQ(0.0, value);
    // With no path given the figure depends on the machine, so only its range can be checked.
    EXPECT_EQ(0, boundaryManager::AvailableMemory().getData(value));
    EXPECT_GT(value, 0.0);
    EXPECT_LE(value, 100.0);
}

TEST(BoundaryProviderTest, FreeAddressSpaceIsTheUnusedShareOfTheLimitOrElseOfTheCeiling) {
    testing_util::TempDir dir;
    const std::string path = dir.file("status");
    // 512 GiB in use.
    testing_util::writeFile(path, "Name:\tx\nVmPeak:\t1 kB\nVmSize:\t536870912 kB\n");
    struct rlimit before {};
    ASSERT_EQ(0, getrlimit(RLIMIT_AS, &before));
    double value = -1;
    // A limit already in force would take the place of the ceiling, so these figures hold only for
    // a process that starts unlimited.
    if (before.rlim_cur == RLIM_INFINITY) {
        // No limit: the unused share of the 2 TiB ceiling.
        EXPECT_EQ(0, boundaryManager::AvailableVirtualAddressSpace(2ULL << 40, path).getData(value));
        // 512 GiB is a quarter of 2 TiB, which leaves 75 %.
        EXPECT_DOUBLE_EQ(75.0, value);
        // A limit of 1 TiB takes over from the ceiling.
        struct rlimit limited = before;
        // Only the soft limit is lowered; the hard one stays, so the process may raise the soft
        // limit again.
        limited.rlim_cur = 1ULL << 40;
        if (before.rlim_max != RLIM_INFINITY && before.rlim_max < limited.rlim_cur) GTEST_SKIP();
        ASSERT_EQ(0, setrlimit(RLIMIT_AS, &limited));
        const int32_t result = boundaryManager::AvailableVirtualAddressSpace(2ULL << 40, path).getData(value);
        // Put back before the result is checked, so the rest of the process does not run under the
        // test's limit.
        ASSERT_EQ(0, setrlimit(RLIMIT_AS, &before));
        EXPECT_EQ(0, result);
        EXPECT_DOUBLE_EQ(50.0, value);
    }
    // With no VmSize line there is nothing to measure, and the call reports failure.
    testing_util::writeFile(path, "Name:\tx\n");
    EXPECT_GT(0, boundaryManager::AvailableVirtualAddressSpace(2ULL << 40, path).getData(value));
}

class ARMBoundaryTest : public ARMSessionFixture {};

// An event's level is one less than its number for 1 to 3, kept separately for memory and address
// space; the sessions get the larger of the two.
TEST_F(ARMBoundaryTest, TheLargerElementLevelReachesTheSessionsOnlyWhenItChanges) {
    Ref<ISSN> session = open();
    SSN& real = dynamic_cast<SSN&>(*session);
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getDebug());
    Ref<Element> memory(new Element("AvailableMemory", 5));
    Ref<Element> space(new Element("AvailableVirtualAddressSpace", 5));

    // Halt leaves the level where it is.
    EXPECT_EQ(0, manager->onEventTriggered(5, memory.get()));
    EXPECT_TRUE(log.contains("DEBUG", "ARM::onEventTriggeredno action: Old State: <0> new State: <0>"));

    // Event 3 gives memory level 2, and the session already open is told.
    EXPECT_EQ(0, manager->onEventTriggered(3, memory.get()));
    EXPECT_EQ(2, SSNTestAccess::pagingMode(real));
    // A new session starts at the current level.
    EXPECT_EQ(2, SSNTestAccess::pagingMode(dynamic_cast<SSN&>(*open())));

    // The address space rising to 1 leaves the larger level at 2: no session is told.
    EXPECT_EQ(0, manager->onEventTriggered(2, space.get()));
    EXPECT_TRUE(log.contains("DEBUG", "ARM::onEventTriggeredno action: Old State: <2> new State: <2>"));
    EXPECT_EQ(2, SSNTestAccess::pagingMode(real));

    // Memory back to normal: the address space's 1 is the level now.
    EXPECT_EQ(0, manager->onEventTriggered(1, memory.get()));
    // Memory falls to 0 while the address space's 1 was remembered although no session heard of
    // it, so the larger level drops from 2 to 1.
    EXPECT_EQ(1, SSNTestAccess::pagingMode(real));
    EXPECT_EQ(1u, ARMTestAccess::boundaryLevel(*manager));

    // An element of another name is accepted with 0 but leaves the level at 1.
    Ref<Element> other(new Element("Disk", 5));
    EXPECT_EQ(0, manager->onEventTriggered(3, other.get()));
    EXPECT_TRUE(log.contains("DEBUG", "ARM::onEventTriggered Boundry Element: <Disk> not implemened"));
    EXPECT_EQ(1u, ARMTestAccess::boundaryLevel(*manager));
}

}  // namespace
