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
#include "common/xml/VorXmlUtil.h"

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

void HandleTest::TearDown() {
    for (const Ref<Ork>& ork : handles) ork->stopTimer();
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
