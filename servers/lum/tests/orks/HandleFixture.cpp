#include "servers/lum/tests/orks/HandleFixture.h"

#include "base/KeloI18n.h"
#include "servers/lum/orks/states/LumOrkStateConsumerNotRegistered.h"
#include "servers/lum/orks/states/LumOrkStateCreatingApp.h"
#include "servers/lum/orks/states/LumOrkStatePinging.h"
#include "servers/lum/orks/states/LumOrkStateResourceAllocated.h"
#include "servers/lum/orks/states/LumOrkStateRunning.h"
#include "servers/lum/orks/states/LumOrkStateShuttingDown.h"
#include "servers/lum/orks/states/LumOrkStateStarting.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "resource/OrkRUDResManager.h"
#include "common/sync/PeriodicManager.h"
#include "common/xml/VorXmlUtil.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace lum_test {

namespace {
int nextApplication() {
    static int count = 0;
    return ++count;
}
}  // namespace

void HandleTest::SetUpTestSuite() {
    KeloI18n::instance()->init(0, nullptr);
    VorXmlUtil::initialize();
}

void HandleTest::SetUp() {
    ASSERT_TRUE(testing_util::FakeRud::loaded());
    RUDResManager::instance()->init("LUM_SDK", false, false);
}

namespace {

// Runs on the timer thread after the callback that runs there now: the
// timer service runs its callbacks one after the other.
class TimerMarker : public ThreadInfoImplBase {
public:
    void run() override {
        std::lock_guard<std::mutex> guard(lock_);
        ran_ = true;
        changed_.notify_all();
    }
    bool waitUntilRun() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(30), [this] { return ran_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool ran_ = false;
};

}  // namespace

void HandleTest::TearDown() {
    for (const Ref<Ork>& ork : handles) ork->stopTimer();
    // A time-out that fired before the stop may still run, and it reaches
    // the registry and links of this fixture, which go next.
    Ref<TimerMarker> marker(new TimerMarker);
    ASSERT_GE(PeriodicManagerSingleton::instance()->registerMethod(Ref<ThreadInfoImplBase>(marker.get()),
                                                                  ACE_Time_Value::zero),
              0);
    EXPECT_TRUE(marker->waitUntilRun());
}

Ref<Ork> HandleTest::handleIn(OrkState* state, const HandleSetup& setup) {
    const std::string n = std::to_string(nextApplication());
    const std::string name = "app" + n;
    const std::string consumer = "/sm/" + n;
    const auto has = [&](char flag) { return setup.flags.find(flag) != std::string::npos; };
    Ref<IApplication> application = makeApplication(
        name, consumer, orkProfile(name, consumer, setup.orkAttributes, setup.osTypes), has('p'),
        has('w') ? "enabledsaveworkload" : "enabled");
    Ref<Ork> ork(new Ork(application, "lumhost:7000", &registry));
    application->setOrk(Ref<IOrk>(ork.get()));
    handles.push_back(ork);

    const std::set<OrkState*> withSlot = {OrkStateResourceAllocated::instance(), OrkStateStarting::instance(),
                                          OrkStatePinging::instance(),           OrkStateCreatingApp::instance(),
                                          OrkStateRunning::instance(),           OrkStateShuttingDown::instance()};
    const std::set<OrkState*> withLink = {OrkStatePinging::instance(), OrkStateCreatingApp::instance(),
                                          OrkStateRunning::instance(), OrkStateShuttingDown::instance()};
    const bool registered = state != OrkStateConsumerNotRegistered::instance();
    if (registered) RudConnector::registerConsumer(application, false);
    if (withSlot.count(state)) {
        rud.script("answer rud_alloc 0 0 text=a" + n);
        RudConnector::requestResource(consumer.c_str(), "", "ManagementHosts");
        Ref<IXrmRes> slot = makeSlot("h1", "a" + n, consumer);
        if (state != OrkStateResourceAllocated::instance()) slot->setContainerId(("c" + n).c_str());
        ork->setResource(slot);
    }
    if (withLink.count(state) && !has('n')) {
        VorStringVector attributes;
        attributes.push_back("4711");
        ork->setConnection(nullptr, "h1:5000", 1, attributes);
    }
    ork->setPreStart(has('p'));
    ork->setWorkloadPending(has('w'));
    ork->setConsumerWanted(registered && !has('u'));
    ork->setResourceReusable(has('r'));
    if (registered) ork->changeState(state);
    traceMark = rud.calls().size();
    return ork;
}

std::vector<std::string> HandleTest::linkCallsSince() { return linkCalls(rud, traceMark); }

}  // namespace lum_test
