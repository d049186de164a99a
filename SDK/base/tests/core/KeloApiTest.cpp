/*
 * Takes the process-wide API through its life: refused before keloInitialize, its components made
 * on first request, and torn down when the last keloUninitialize brings the count to zero. The
 * cases share that one count, so a case that initialises must uninitialise as often, or the next
 * starts from the wrong state. What return values don't show is read from the log: the order in
 * which clients are told and components stop, and how often a component is initialised. KeloAPI's
 * own methods raise their errors, while the entry points return a code and leave the exception for
 * takeLastException.
 */
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/ConnectionManager.h"
#include "messaging/core/IODriver.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/tests/support/OperationTestSupport.h"
#include "common/sync/PeriodicManager.h"
#include "SDK/base/connections/SecurityManager.h"
#include "common/sync/ThreadInfo.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using kelo::InterfaceSmartPtr;

namespace {

// A connection or session as the API sees it at shutdown: it says so on the
// log when told, and counts its destruction.
std::atomic<int> probesGone{0};

// Starts with its creator's reference, like other objects of the root. A test that registers one
// and then releases it leaves the API as the only holder, so the counter shows when the API lets
// go.
class ShutdownProbe : public kelo::BaseObjectRoot, public kelo::IApiShutdownClient {
public:
    explicit ShutdownProbe(const std::string& name) : name_(name) {}
    int32_t QueryInterface(const char* iid, void** out) override {
        return answerQuery(iid, out, {{kelo::IID_IApiShutdownClient, static_cast<IApiShutdownClient*>(this)}},
                           "Probe");
    }
    void signalForShutdown() override {
        LOG4CXX_INFO(log4cxx::Logger::getLogger("api.base.ShutdownProbe"), "told " << name_);
    }

protected:
    // Reached when the last reference is released, so the counter rises once for a probe.
    void destroy() override {
        ++probesGone;
        BaseObjectRoot::destroy();
    }

private:
    std::string name_;
};

// Index of the first collected line holding the fragment; -1 when none.
long lineOf(const testing_util::LogCollector& log, const std::string& fragment) {
    const auto lines = log.lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].message.find(fragment) != std::string::npos) return static_cast<long>(i);
    // -1 sorts before any real index, so a caller that compares positions must also check that the
    // first of them is not negative.
    return -1;
}

// The whole life of the API in one process: components exist only while it
// is initialised, nested initialisations count, and the last uninitialisation
// uninitialises the components made and lets them go.
TEST(KeloApiTest, ComponentsFollowTheInitialisationCount) {
    // An earlier case that left the count above zero would make all that follows meaningless, so
    // stop here.
    ASSERT_FALSE(kelo::KeloAPI::isInitialized());
    {
        testing_util::LogCollector log("api.base");
        kelo_test::ErrorView raised = kelo_test::raisedBy([] { kelo::KeloAPI::getConfigManager(); });
        EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, raised.code);
        EXPECT_EQ("API Not Initialized", raised.description);
        for (const std::function<void()>& getter : std::vector<std::function<void()>>{
                 [] { kelo::KeloAPI::getSecurityManager(); }, [] { kelo::KeloAPI::getConnectionManager(); },
                 [] { kelo::KeloAPI::getOperationManager(); }})
            EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, kelo_test::raisedBy(getter).code);
        // Nothing was made.
        EXPECT_EQ(-1, lineOf(log, "Manager::"));
    }
    // Starts out null, so the check below shows that the refused call put nothing in it.
    kelo::IObjectUnknown* connection = nullptr;
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, keloConnect("app1", nullptr, nullptr, nullptr, &connection));
    EXPECT_EQ(nullptr, connection);
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, kelo_test::takeLastException().code);

    // The count is now 2, so the first uninitialisation below must leave everything running.
    ASSERT_EQ(0, keloInitialize());
    ASSERT_EQ(0, keloInitialize());
    // Held here, so they can be looked at once the API has let them go.
    InterfaceSmartPtr<kelo::IApiComponent> config = kelo::KeloAPI::getConfigManager();
    InterfaceSmartPtr<kelo::IApiComponent> security = kelo::KeloAPI::getSecurityManager();
    // The raw pointer is kept to reach shutdownHasStarted later; it stays valid because the smart
    // pointer on the next line holds a reference of its own.
    kelo::ConnectionManager* connections = kelo::KeloAPI::getConnectionManager();
    InterfaceSmartPtr<kelo::IApiComponent> connectionsHeld = connections;
    InterfaceSmartPtr<kelo::IApiComponent> operations = kelo::KeloAPI::getOperationManager();
    EXPECT_EQ(config.get(), kelo::KeloAPI::getConfigManager());
    EXPECT_EQ(connections, kelo::KeloAPI::getConnectionManager());
    for (kelo::IApiComponent* component : {config.get(), security.get(), connectionsHeld.get(), operations.get()})
        EXPECT_TRUE(dynamic_cast<kelo::BaseObjectRoot*>(component)->isInitialized());
    // Null arguments of the connect entry points.
    const struct {
        const char* url;
        kelo::IObjectUnknown** out;
        const char* argument;
    } nulls[] = {{nullptr, &connection, "CURL"}, {"", nullptr, "connection"}};
    // Each row has just one null among the checked arguments, so the description must name that
    // one: CURL for the url, connection for the output.
    for (const auto& n : nulls) {
        EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, keloConnectToCluster(n.url, "app1", nullptr, nullptr, nullptr, n.out));
        EXPECT_EQ(n.argument, kelo_test::takeLastException().description);
    }

    // 2 goes to 1: the components stay initialised and the operation thread is still there.
    ASSERT_EQ(0, keloUninitialize());
    EXPECT_TRUE(kelo::KeloAPI::isInitialized());
    EXPECT_TRUE(dynamic_cast<kelo::BaseObjectRoot*>(config.get())->isInitialized());
    EXPECT_EQ(1u, dynamic_cast<kelo::OperationManager*>(operations.get())->thr_count());

    // 1 goes to 0, and now the components are taken down. The smart pointers keep the objects
    // alive, so their flags and thread count can still be read.
    ASSERT_EQ(0, keloUninitialize());
    EXPECT_FALSE(kelo::KeloAPI::isInitialized());
    for (kelo::IApiComponent* component : {config.get(), security.get(), connectionsHeld.get(), operations.get()})
        EXPECT_FALSE(dynamic_cast<kelo::BaseObjectRoot*>(component)->isInitialized());
    EXPECT_TRUE(connections->shutdownHasStarted());
    EXPECT_EQ(0u, dynamic_cast<kelo::OperationManager*>(operations.get())->thr_count());
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED, kelo_test::raisedBy([] { kelo::KeloAPI::checkInitialized(); }).code);
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED,
              kelo_test::raisedBy([] { kelo::KeloAPI::getOperationManager(); }).code);

    EXPECT_EQ(0, keloUninitialize());  // already 0: nothing happens
    EXPECT_FALSE(kelo::KeloAPI::isInitialized());
}

// Every client is told before any component stops, in ascending id order;
// the operation manager stops before the connection manager. Ids are never
// reused, and the clients are let go at the end.
TEST(KeloApiTest, ShutdownTellsTheClientsFirst) {
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED,
              kelo_test::raisedBy([] { kelo::KeloAPI::registerShutdownClient(new ShutdownProbe("early")); }).code);
    // The counter is global and outlives a case, so it starts over before the probes that are
    // counted.
    probesGone = 0;
    ASSERT_EQ(0, keloInitialize());
    // Asked for only to have them made: the order of their stop lines is checked below, and a
    // component nobody asked for has none.
    kelo::KeloAPI::getOperationManager();
    kelo::KeloAPI::getConnectionManager();
    std::vector<int32_t> ids;
    for (const char* name : {"a", "b", "c"}) {
        ShutdownProbe* probe = new ShutdownProbe(name);
        ids.push_back(kelo::KeloAPI::registerShutdownClient(probe));
        // Gives up the creator's reference. The probe lives on through the one that registration
        // took.
        probe->Release();
    }
    // From 1 in a fresh process; an earlier case's ids are not given again.
    const int32_t first = ids[0];
    EXPECT_LE(1, first);
    // Ids go up by one per registration, so if first is 1 they are 1, 2 and 3.
    EXPECT_EQ((std::vector<int32_t>{first, first + 1, first + 2}), ids);
    // Removes "b". The API held its only reference, so it is destroyed at once and not at
    // shutdown.
    kelo::KeloAPI::unregisterShutdownClient(first + 1);
    EXPECT_EQ(1, probesGone);
    // An id never given out and one already removed are both ignored: neither raises, and the
    // final count of 4 shows that no other probe went.
    kelo::KeloAPI::unregisterShutdownClient(0);
    kelo::KeloAPI::unregisterShutdownClient(first + 1);
    ShutdownProbe* late = new ShutdownProbe("d");
    // The id of "b" is free again but is not given out: with first at 1, "d" gets 4 and not 2.
    EXPECT_EQ(first + 3, kelo::KeloAPI::registerShutdownClient(late));
    late->Release();

    // Attached only now, so the lines it holds come from the shutdown and their indexes give its
    // order.
    testing_util::LogCollector log("api.base");
    ASSERT_EQ(0, keloUninitialize());
    const long toldA = lineOf(log, "told a");
    const long toldC = lineOf(log, "told c");
    const long toldD = lineOf(log, "told d");
    const long operationStop = lineOf(log, "OperationManager::shutdownComponent(this:");
    const long connectionStop = lineOf(log, "ConnectionManager::shutdownComponent(this:");
    EXPECT_EQ(-1, lineOf(log, "told b"));
    // Needed as the start of the chain: a missing "told a" would be -1 and still be less than the
    // next index. From here each strict comparison also proves that its right-hand line exists.
    EXPECT_LE(0, toldA);
    EXPECT_LT(toldA, toldC);
    EXPECT_LT(toldC, toldD);
    EXPECT_LT(toldD, operationStop);
    EXPECT_LT(operationStop, connectionStop);
    // "b" went earlier, and "a", "c" and "d" went with the shutdown: 1 + 3 = 4.
    EXPECT_EQ(4, probesGone);
}

// However many threads ask at once, a component is made and initialised once.
TEST(KeloApiTest, ConcurrentRequestsMakeOneComponent) {
    ASSERT_EQ(0, keloInitialize());
    const struct {
        const char* logger;
        const char* initialisation;
        std::function<void*()> get;
    } components[] = {
        {"api.base.operations.OperationManager", "OperationManager::initializeComponent(this:",
         [] { return static_cast<void*>(kelo::KeloAPI::getOperationManager()); }},
        {"api.base.ConfigManager", "ConfigManager::initializeComponent(this:",
         [] { return static_cast<void*>(kelo::KeloAPI::getConfigManager()); }},
    };
    for (const auto& c : components) {
        // Has to be in place before the first request, since that is what makes and initialises
        // the component.
        testing_util::LogCollector log(c.logger);
        std::atomic<bool> go{false};
        // Sized before the threads start, so each writes to a slot of its own and needs no lock;
        // the slots are read after the joins.
        std::vector<void*> seen(6, nullptr);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                seen[i] = c.get();
            });
        // The threads spin until this is set, so that their requests fall as close together as
        // possible instead of following the order of their creation.
        go = true;
        for (std::thread& t : threads) t.join();
        // Six null results would also make a set of one, so null is ruled out first.
        EXPECT_NE(nullptr, seen[0]) << c.logger;
        EXPECT_EQ(1u, std::set<void*>(seen.begin(), seen.end()).size()) << c.logger;
        // A traced call writes one line on entry and another on leaving, both with the method's
        // name. Counting only the entry lines gives one per call.
        size_t initialisations = 0;
        for (const auto& line : log.lines())
            if (line.message.find(c.initialisation) != std::string::npos &&
                line.message.find("[Entered]") != std::string::npos)
                ++initialisations;
        EXPECT_EQ(1u, initialisations) << c.logger;
    }
    EXPECT_EQ(0, keloUninitialize());
}

// The counter is atomic because the test polls it while ticks may be arriving.
struct Ticker {
    std::atomic<int> fired{0};
    void tick() { ++fired; }
};

// After the last uninitialisation a new initialisation brings the API back:
// new components, a running operation thread, periodic timers and messaging.
TEST(KeloApiTest, InitialisingAgainBringsTheApiBack) {
    // The second pass is the one that starts from an API already used and shut down in this
    // process; both passes must behave alike.
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(0, keloInitialize()) << cycle;
        kelo_test::OperationLog operations;
        kelo_test::queueOperation(kelo::KeloAPI::getOperationManager(), operations, "callback", false);
        EXPECT_TRUE(operations.waitForRuns(1)) << cycle;

        Ticker ticker;
        // ACE_Time_Value takes seconds and microseconds, so (0, 1000) is one millisecond. The
        // ticker is a local object, and the uninitialisation below comes before its end of scope.
        const long timer = PeriodicManagerSingleton::instance()->registerMethod(
            makeThreadInfo(&ticker, &Ticker::tick), ACE_Time_Value::zero, ACE_Time_Value(0, 1000));
        EXPECT_NE(-1, timer) << cycle;
        EXPECT_TRUE(testing_util::eventually([&] { return ticker.fired > 0; })) << cycle;

        EXPECT_TRUE(kelo::KeloAPI::getConnectionManager()->isInitialized()) << cycle;
        EXPECT_NE(nullptr, create_IO_Driver(0, nullptr, nullptr, nullptr)) << cycle;
        ASSERT_EQ(0, keloUninitialize()) << cycle;
        // The manager has released the operation by the time the uninitialisation returns; the log
        // outlives it and can still be asked.
        EXPECT_EQ(1, operations.destructions()) << cycle;
    }
}

// Nothing here calls keloInitialize: these services do not depend on the initialisation count.
TEST(KeloApiTest, ProcessWideServices) {
    EXPECT_NE(nullptr, kelo::KeloAPI::i18n());
    EXPECT_TRUE(kelo::KeloAPI::getTLS()->allocated());
    // Version 1 of the standard variant, in its plain text form.
    const testing_util::Regex form("[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> made;
    // The digit after the second hyphen is the version. The one after the third must be 8, 9, a or
    // b, the digits whose top two bits are 10, which mark the variant. A hundred in quick
    // succession must also differ from each other.
    for (int i = 0; i < 100; ++i) {
        const std::string uuid = kelo::KeloAPI::generateUuid();
        EXPECT_TRUE(testing_util::regexMatch(uuid, form)) << uuid;
        made.insert(uuid);
    }
    EXPECT_EQ(100u, made.size());
}

}  // namespace
