// The manager's lifecycle, registrations, configuration, halt and resume,
// and its memory reserve.
#include "servers/ork/boundary/AvailableVirtualAddressSpace.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using boundary_test::boundaryDefinition;
using boundary_test::elementDefinition;
using boundary_test::inChild;
using boundary_test::LevelDriver;
using boundary_test::RecordingHandler;
using boundary_test::ScriptedProvider;
using boundaryManager::BoundaryManager;
using boundaryManager::IBoundaryElement;
using testing_util::LogCollector;

// Exercises the manager through its public calls, where most failures come back as a code with the
// arguments kept in the last error. Each fixture test gets a newly initialised manager that is
// cleaned up afterwards, and the tests that look at the reserve start it themselves. Elements
// become active through definitions, boundaries and a provider, and ticks are run by hand so that
// the levels told can be predicted. The lifecycle tests stay outside the fixture because they need
// a manager before init, or one confined to a child process.
class BoundaryManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
    void SetUp() override { manager.init("T"); }
    void TearDown() override { manager.cleanup(); }

    // Both definitions of a descending element with boundaries 50, 40, 25, 15, no damping.
    void define(const char* name) {
        // The element definition goes first because it creates the element; boundaries for a name
        // the manager does not know are refused. A failed ASSERT here leaves only this helper, not
        // the calling test.
        ASSERT_EQ(0, manager.addElementDefinition(elementDefinition(name, "100", "0")));
        ASSERT_EQ(0, manager.addBoundaryDefinition(boundaryDefinition(name, {"50", "40", "25", "15"})));
    }

    // A member rather than a shared object, so handle numbers start again at 1001 in every fixture
    // test.
    BoundaryManager manager;
};

TEST_F(BoundaryManagerTest, HandlesCountUpFromTheFirstAndAFailedRegistrationUsesOneUp) {
    Ref<RecordingHandler> handler(new RecordingHandler());
    Ref<ScriptedProvider> provider(new ScriptedProvider()), second(new ScriptedProvider());
    uint64_t handle = 0;
    // One registration takes one handle, however many elements it names: A and B share 1001.
    EXPECT_EQ(0, manager.registerEventHandler(handler.get(), {"A", "B"}, handle));
    EXPECT_EQ(1001u, handle);
    EXPECT_EQ(0, manager.registerDataProvider("A", provider.get(), handle));
    EXPECT_EQ(1002u, handle);
    // An element takes one provider at a time. The refused attempt uses up 1003 and sets the
    // caller's handle to 0, so the next success gets 1004.
    EXPECT_EQ(code(0xB400502F), manager.registerDataProvider("A", second.get(), handle));
    EXPECT_EQ(std::vector<std::string>{"A"}, lastError().arguments);
    EXPECT_EQ(0u, handle);
    EXPECT_EQ(0, manager.registerDataProvider("B", second.get(), handle));
    EXPECT_EQ(1004u, handle);

    EXPECT_EQ(0, manager.unregister(1001));
    // A handle is good for one unregistration; the second attempt finds it unknown.
    EXPECT_EQ(code(0xB4005035), manager.unregister(1001));
    EXPECT_EQ((std::vector<std::string>{"1001", "BoundaryManager::unregister()"}), lastError().arguments);
}

TEST_F(BoundaryManagerTest, NullPointersAreRefusedBeforeAHandleIsTaken) {
    Ref<RecordingHandler> handler(new RecordingHandler());
    Ref<ScriptedProvider> provider(new ScriptedProvider());
    uint64_t handle = 7;
    struct Case {
        // Wrapped in a lambda so that calls with different signatures fit one table. The rows pass
        // a pointer to the handle, the overload in which the handle itself can be null.
        std::function<int32_t()> call;
        const char* argument;
    };
    const Case cases[] = {
        {[&] { return manager.registerEventHandler(nullptr, {"A"}, &handle); },
         "BoundaryManager::registerEventHandler.handler"},
        {[&] { return manager.registerEventHandler(handler.get(), {"A"}, static_cast<uint64_t*>(nullptr)); },
         "BoundaryManager::registerEventHandler.handle"},
        {[&] { return manager.registerDataProvider("A", nullptr, &handle); },
         "BoundaryManager::registerDataProvider.provider"},
        {[&] { return manager.registerDataProvider("A", provider.get(), static_cast<uint64_t*>(nullptr)); },
         "BoundaryManager::registerDataProvider.handle"},
    };
    for (const Case& c : cases) {
        LogCollector errors("kelo.common.BoundaryManager", log4cxx::Level::getError());
        EXPECT_EQ(code(0xB400502B), c.call()) << c.argument;
        EXPECT_EQ(std::vector<std::string>{c.argument}, lastError().arguments);
        EXPECT_TRUE(errors.contains("ERROR", std::string(" invalid pointer encountered [") + c.argument + "]"));
    }
    // Nothing registered: no element was made and no number taken.
    Ref<IBoundaryElement> element;
    EXPECT_EQ(code(0xB4005034), manager.getElementDefinition("A", element));
    // The first number is still free after four refusals, unlike the refusal of a second provider,
    // which costs a number.
    EXPECT_EQ(0, manager.registerDataProvider("A", provider.get(), handle));
    EXPECT_EQ(1001u, handle);
}

TEST_F(BoundaryManagerTest, ElementsAreMadeWhenNamedAndActiveOnceDefinedBoundedAndProvided) {
    Ref<IBoundaryElement> element;
    EXPECT_EQ(code(0xB4005034), manager.getElementDefinition("A", element));
    EXPECT_EQ(std::vector<std::string>{"A"}, lastError().arguments);
    EXPECT_EQ(code(0xB4005034), manager.addBoundaryDefinition(boundaryDefinition("A", {"0", "0", "0", "0"})));
    Ref<RecordingHandler> handler(new RecordingHandler());
    uint64_t handle = 0;
    // Naming A in a handler registration is enough to create the element, so the lookup and the
    // boundary definition that failed above now succeed.
    ASSERT_EQ(0, manager.registerEventHandler(handler.get(), {"A"}, handle));
    EXPECT_EQ(0, manager.getElementDefinition("A", element));
    // Not defined yet: its range is 0..0.
    EXPECT_EQ(0, manager.addBoundaryDefinition(boundaryDefinition("A", {"0", "0", "0", "0"})));

    define("A");
    Ref<ScriptedProvider> provider(new ScriptedProvider());
    // The provider is the last of the three things the element lacked. It answers 100 by default,
    // the normal level, so activation and the first tick leave the handler without an event, and
    // the single call counted below comes from that tick.
    ASSERT_EQ(0, manager.registerDataProvider("A", provider.get(), handle));
    // Active without a word to the handler; a tick at the normal level tells nobody.
    manager.scheduleDataCollection();
    EXPECT_EQ(1, provider->calls.load());
    EXPECT_TRUE(handler->levels().empty());

    // A handler registered on an active element hears the current level at
    // once, also the normal one, also while halted.
    struct Case {
        std::function<void()> before;
        int32_t level;
    };
    // The rows build on one another and must stay in this order: normal at 100, then a reading of
    // 30, which lies between 40 and 25 and gives 3, then a forced halt that reports 5 whatever the
    // reading.
    const Case cases[] = {
        {[] {}, 1},
        {[&] {
             provider->set(30);
             manager.scheduleDataCollection();
         },
         3},
        {[&] { ASSERT_EQ(0, manager.forceHalt()); }, 5},
    };
    for (const Case& c : cases) {
        c.before();
        Ref<RecordingHandler> late(new RecordingHandler());
        ASSERT_EQ(0, manager.registerEventHandler(late.get(), {"A"}, handle));
        EXPECT_EQ(std::vector<int32_t>{c.level}, late->levels());
    }
}

TEST_F(BoundaryManagerTest, HaltAndResumeDriveTheActiveElementsAndTheReserve) {
    manager.startup();
    // Resuming is refused unless the manager is halted, both here before any halt and at the end
    // after a completed resume.
    EXPECT_EQ(code(0xB400503A), manager.forceResume());
    EXPECT_EQ((std::vector<std::string>{"BoundaryManager::forceResume", "The BoundaryManager is currently not halted"}),
              lastError().arguments);
    // Leaves the test body's scope before TearDown runs, so its providers are unregistered while
    // the manager has not yet been cleaned up.
    LevelDriver driver(manager, {"A", "B"});
    Ref<RecordingHandler> handler(new RecordingHandler());
    uint64_t handle = 0;
    ASSERT_EQ(0, manager.registerEventHandler(handler.get(), {"A"}, handle));
    EXPECT_EQ(0, manager.forceHalt());
    EXPECT_EQ(0u, manager.reservedBlockSize());
    // A second halt succeeds but changes nothing: the handler hears a single 5 between the 1 of
    // its registration and the 1 of the resume.
    EXPECT_EQ(0, manager.forceHalt());
    EXPECT_EQ(0, manager.forceResume());
    EXPECT_EQ(4500u, manager.reservedBlockSize());
    EXPECT_EQ((std::vector<int32_t>{1, 5, 1}), handler->levels());
    EXPECT_EQ(code(0xB400503A), manager.forceResume());
}

TEST_F(BoundaryManagerTest, ConfigurationValuesAndUnsupportedCallsAnswerTheirCodes) {
    manager.startup();
    EXPECT_EQ(4500u, manager.reservedBlockSize());
    // A new size takes effect at once on a started manager, without a restart.
    EXPECT_EQ(0, manager.addConfigValue("memoryReserveInKilobytes", "10000"));
    EXPECT_EQ(10000u, manager.reservedBlockSize());
    struct Case {
        std::function<int32_t()> call;
        int32_t code;
        std::vector<std::string> arguments;
    };
    // The first row misspells the key on purpose, and an unknown key is refused rather than
    // ignored. The null publisher arguments do not matter, since the unsupported call answers its
    // own code and not the one for null pointers.
    const Case cases[] = {
        {[&] { return manager.addConfigValue("dataCollectionIntervall", "2"); }, code(0xB4005037),
         {"dataCollectionIntervall"}},
        {[&] { return manager.reset(); }, code(0xB4005033), {"BoundaryManager::reset()"}},
        {[&] { return manager.registerDataPublisher("A", nullptr, nullptr); }, code(0xB4005033),
         {"BoundaryManager::registerDataPublisher()"}},
        {[&] { return manager.publishData(1001, 3); }, code(0xB4005033), {"BoundaryManager::publishData()"}},
    };
    for (const Case& c : cases) {
        LogCollector warnings("kelo.common.BoundaryManager", log4cxx::Level::getWarn());
        // The log shows the low 24 bits of the code in decimal: 0xB4005037 leaves 0x5037, so the
        // line holds Code[S20535].
        EXPECT_EQ(c.code, c.call());
        EXPECT_EQ(c.arguments, lastError().arguments);
        // Every failure is logged in the common error form.
        EXPECT_TRUE(warnings.contains("WARN", "Code[S" + std::to_string(c.code & 0xffffff) + "]"));
    }
}

TEST(BoundaryManagerLifecycleTest, OperationsNeedInitAndInitComesOnce) {
    BoundaryManager manager;
    uint64_t handle = 0;
    Ref<RecordingHandler> handler(new RecordingHandler());
    // Refused before init without using up a number, as the 1001 at the end shows. Operations that
    // return a code report the missing init that way, while releaseReservedMemory and a repeated
    // init raise it.
    EXPECT_EQ(code(0xB4005032), manager.registerEventHandler(handler.get(), {"A"}, handle));
    EXPECT_EQ(code(0xB4005032), manager.addConfigValue("dataCollectionInterval", "1"));
    EXPECT_EQ(code(0xB4005032), raisedBy([&] { manager.releaseReservedMemory(); }).code);
    manager.init("T");
    EXPECT_EQ(code(0xB4005031), raisedBy([&] { manager.init("T"); }).code);
    EXPECT_EQ(0, manager.registerEventHandler(handler.get(), {"A"}, handle));
    EXPECT_EQ(1001u, handle);
}

TEST(BoundaryManagerLifecycleTest, AReserveBeyondTheAddressSpaceLimitKeepsTheOldBlock) {
    // In a child: the limit stays there.
    const int status = inChild([] {
        BoundaryManager manager;
        manager.init("T");
        manager.startup();
        // Inside the child a distinct exit status stands for each failed step, because a gtest
        // failure recorded there would not reach the parent.
        if (manager.addConfigValue("memoryReserveInKilobytes", "10000") != 0) return 10;
        // Room for 256 MB more than the process maps now: a 512 MB reserve cannot be had.
        uint64_t committed = 0, reserved = 0;
        if (!boundaryManager::AvailableVirtualAddressSpace::walkRegions("/proc/self/maps", 1ULL << 47, committed,
                                                                         reserved))
            return 11;
        struct rlimit limit {};
        getrlimit(RLIMIT_AS, &limit);
        // The kernel counts every mapping against RLIMIT_AS, inaccessible ones too, so both sums
        // go into the limit. Leaving one out could put the limit below what the process already
        // maps.
        limit.rlim_cur = committed + reserved + (256ULL << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) return 12;
        const int32_t result = manager.addConfigValue("memoryReserveInKilobytes", "536870912");
        // Taken straight after the failing call, before another one can replace it; the pointer
        // then owns the error.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (result != code(0xB4005039)) return 13;
        if (!error || error->getArguments().size() != 1 || error->getArguments()[0] != "536870912") return 14;
        if (manager.reservedBlockSize() != 10000) return 15;
        manager.cleanup();
        return 0;
    });
    EXPECT_EQ(0, status);
}

}  // namespace
