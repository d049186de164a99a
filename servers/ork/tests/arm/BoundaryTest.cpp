// Boundary events in the session manager: the helper's notices (system
// event on a rise in severity, log line otherwise) and its providers
// measuring through the real manager, and the resource manager's levels
// handed to its sessions.
#include "servers/ork/tests/ARMSessionFixture.h"
#include "servers/ork/boundary/BoundaryManager.h"
#include "servers/ork/arm/BoundaryManagerHelper.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "testing/EventFile.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"

namespace {

using testing_util::LogCollector;

using Element = boundary_test::NamedElement;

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
    const Case cases[] = {
        {{3, 3, 4, 2, 1}, {"BEV_SEVERE", "BEV_CRITICAL", "BEV_NORMAL"}, 2},
        {{2, 1}, {}, 2},
        {{5, 4, 3, 1, 1, 9}, {"BEV_HALT", "BEV_NORMAL"}, 4},
    };
    for (const Case& c : cases) {
        testing_util::EventFile events("ork");
        ASSERT_TRUE(events.ok);
        LogCollector log("ork.orkcore.BoundaryManagerHelper", log4cxx::Level::getInfo());
        Ref<BoundaryManagerHelper> helper(BoundaryManagerHelper::createForTest());
        helper->decRef();
        Ref<Element> memory(new Element("AvailableMemory", 12.5));
        for (int32_t event : c.events) EXPECT_EQ(0, helper->onEventTriggered(event, memory.get()));

        const std::vector<std::string> notices = events.messagesOf(75025);
        ASSERT_EQ(c.announced.size(), notices.size()) << testing::PrintToString(c.events);
        for (size_t i = 0; i < notices.size(); ++i)
            EXPECT_NE(std::string::npos, notices[i].find("Boundary event " + c.announced[i] +
                                                         " for AvailableMemory at 12.50 % (process "))
                << notices[i];
        const std::vector<std::string> lines = log.messagesAt("INFO");
        EXPECT_EQ(c.logged, lines.size()) << testing::PrintToString(c.events);
    }
}

TEST_F(BoundaryHelperTest, StartupRegistersTheProvidersWhoseMeasuredValuesTheEventsCarry) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    boundaryManager::BoundaryManager* manager = boundary_test::processManager();
    const char* const names[] = {"AvailableMemory", "AvailableVirtualAddressSpace"};
    ASSERT_EQ(0, manager->addConfigValue("disableDataCollection", "true"));
    for (const char* name : names)
        ASSERT_EQ(0, manager->addElementDefinition(boundary_test::elementDefinition(name, "100", "0")));
    Ref<BoundaryManagerHelper> helper(BoundaryManagerHelper::createForTest());
    helper->decRef();
    helper->startup();
    // The providers are in place: a second one is refused.
    Ref<boundary_test::ScriptedProvider> other(new boundary_test::ScriptedProvider());
    uint64_t handle = 0;
    EXPECT_EQ(code(0xB400502F), manager->registerDataProvider(names[0], other.get(), handle));

    // Any reading keeps the memory normal and halts the address space.
    ASSERT_EQ(0, manager->addBoundaryDefinition(boundary_test::boundaryDefinition(names[0], {"0", "0", "0", "0"})));
    ASSERT_EQ(0, manager->addBoundaryDefinition(
                     boundary_test::boundaryDefinition(names[1], {"100", "100", "100", "100"})));
    manager->scheduleDataCollection();
    const std::vector<std::string> notices = events.messagesOf(75025);
    ASSERT_EQ(1u, notices.size());
    EXPECT_NE(std::string::npos, notices[0].find("BEV_HALT for AvailableVirtualAddressSpace at ")) << notices[0];
    // A forced halt would carry the end of the scale.
    EXPECT_EQ(std::string::npos, notices[0].find(" at 0.00 %")) << "a measured value: " << notices[0];

    helper->cleanup();
    EXPECT_EQ(0, manager->registerDataProvider(names[0], other.get(), handle));
    // The manager is the process's: the element is left without a provider again.
    EXPECT_EQ(0, manager->unregister(handle));
}

class ARMBoundaryTest : public ARMSessionFixture {};

TEST_F(ARMBoundaryTest, TheLargerElementLevelReachesTheSessionsOnlyWhenItChanges) {
    Ref<ISSN> session = open();
    SSN& real = dynamic_cast<SSN&>(*session);
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getDebug());
    Ref<Element> memory(new Element("AvailableMemory", 5));
    Ref<Element> space(new Element("AvailableVirtualAddressSpace", 5));

    // Halt leaves the level where it is.
    EXPECT_EQ(0, manager->onEventTriggered(5, memory.get()));
    EXPECT_TRUE(log.contains("DEBUG", "ARM::onEventTriggeredno action: Old State: <0> new State: <0>"));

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
    EXPECT_EQ(1, SSNTestAccess::pagingMode(real));
    EXPECT_EQ(1u, ARMTestAccess::boundaryLevel(*manager));

    Ref<Element> other(new Element("Disk", 5));
    EXPECT_EQ(0, manager->onEventTriggered(3, other.get()));
    EXPECT_TRUE(log.contains("DEBUG", "ARM::onEventTriggered Boundry Element: <Disk> not implemened"));
    EXPECT_EQ(1u, ARMTestAccess::boundaryLevel(*manager));
}

}  // namespace
