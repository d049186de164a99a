// The main road of a session-manager handle over the director's resource
// manager as the director starts it (keep-alive consumer, housekeeping every
// 5 seconds) on the fake orchestration library: consumer registration, a
// client connect, the grant on the fake's own thread, the container start,
// and then either a manager that never registers or one that runs and is
// lost.
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/Eventually.h"
#include "testing/FakeRud.h"
#include "base/KeloI18n.h"
#include "servers/lum/tests/orks/LifecycleDoubles.h"
#include "testing/LogCollector.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/states/LumOrkState.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "resource/OrkRUDResManager.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace lum_test;
using testing_util::eventually;
using testing_util::FakeRudCall;
using testing_util::LogCollector;
typedef std::vector<std::string> Texts;

class MainRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(testing_util::FakeRud::loaded());
        ASSERT_EQ(0, RudConnector::init());
    }
    void TearDown() override {
        if (ork) ork->stopTimer();
    }

    // A handle of the application (consumer = the name's c-number) whose
    // manager starts with /stack/bin/ork and has 2 seconds to register;
    // the consumer registered, a client connect held, the slot granted on
    // host h1 and the manager started.
    void startManager(const std::string& name, const std::string& consumer) {
        application = makeApplication(name, consumer,
                                      orkProfile(name, consumer, "startUpTimeout=\"2\"",
                                                 "<osType name=\"Linux64\" startCmd=\"/stack/bin/ork\"/>"));
        ork = new Ork(application, "lumhost:7000", &registry);
        application->setOrk(Ref<IOrk>(ork.get()));
        ACE_CString id;
        ork->getOrkId(id);
        orkId = id.c_str();

        ASSERT_EQ(0, ork->registerConsumer());
        const FakeRudCall registration = rud.calls("rud_register2").back();
        EXPECT_EQ("LUM_SDK_" + consumer, registration.get("name"));
        EXPECT_EQ("4", registration.get("options"));
        EXPECT_STREQ("Resource Not Requested", ork->getState()->getName());

        rud.script("answer rud_alloc 0 0 text=alloc-" + consumer);
        rud.script("answer rud_startcontainer 0 0 text=ctr-" + consumer);
        ASSERT_EQ(0, ork->request(Ref<ISdkConnectionContext>(client.get())));
        const std::vector<FakeRudCall> allocations = rud.calls("rud_alloc");
        ASSERT_EQ(1u, allocations.size());
        EXPECT_EQ("LUM_SDK_" + consumer, allocations[0].get("client"));
        EXPECT_EQ(consumer, allocations[0].get("consumer"));
        EXPECT_EQ("ManagementHosts", allocations[0].get("resourceGroup"));
        EXPECT_EQ("", allocations[0].get("requirement"));
        EXPECT_EQ("1", allocations[0].get("minimum"));
        EXPECT_EQ("1", allocations[0].get("maximum"));
        EXPECT_STREQ("Resource Requested", ork->getState()->getName());

        rud.script("fire LUM_SDK_" + consumer + " addResource alloc-" + consumer + " " + consumer + " h1:1:type=Linux64");
        ASSERT_TRUE(rud.waitForCalls("rud_startcontainer", 1));
        const FakeRudCall start = rud.calls("rud_startcontainer")[0];
        EXPECT_EQ("h1", start.get("host"));
        EXPECT_EQ("\"/stack/bin/ork\" -i " + orkId + " -u lumhost:7000 -a " + name, start.get("command"));
        ASSERT_TRUE(eventually([&] { return std::string(ork->getState()->getName()) == "Starting"; }, 5000));
        EXPECT_TRUE(ork->isResourceReusable());
        EXPECT_TRUE(client->replies().empty());
    }

    testing_util::FakeRud rud;
    RecordingRegistry registry;
    RecordingConnectionFactory connections;
    Ref<IApplication> application;
    Ref<Ork> ork;
    std::string orkId;
    Ref<RecordingContext> client{new RecordingContext};
};

// The manager never registers: after the start-up time-out its container
// gets signal 7, the client is answered once with the time-out error, and
// the next housekeeping pass gives the slot back and asks for a new one.
TEST_F(MainRoadTest, AManagerThatNeverRegistersIsStoppedAndASlotAskedForAgain) {
    LogCollector warnings("lum.orkManager.Ork", log4cxx::Level::getWarn());
    startManager("app1", "c1");
    const size_t started = rud.calls().size();

    ASSERT_TRUE(eventually([&] { return warnings.messagesAt("WARN").size() == 2; }, 5000));
    const std::string line = "Ork::stateTimeOut: ORK(" + orkId + ") for consumer: c1 timed out in state <Starting> "
                             "after 2 seconds";
    EXPECT_EQ((Texts{line, line}), warnings.messagesAt("WARN"));
    const std::vector<FakeRudCall> signals = rud.calls("rud_signalcontainer");
    ASSERT_EQ(1u, signals.size());
    EXPECT_EQ("ctr-c1", signals[0].get("containerId"));
    EXPECT_EQ("7", signals[0].get("signal"));
    ASSERT_TRUE(eventually([&] { return client->replies().size() == 1; }, 2000));
    EXPECT_EQ(Texts{"error 25034"}, client->replies());
    // No reason outside a wait for a slot.
    EXPECT_EQ((std::vector<vor::ArgList>{{"c1", "2", ""}}), client->errorArguments());
    EXPECT_EQ(Texts{orkId}, registry.gone());
    EXPECT_STREQ("Resource Requested", ork->getState()->getName());

    RUDResManager::instance()->houseKeeping();
    EXPECT_EQ((Texts{"rud_signalcontainer 7", "rud_release h1:1 1", "rud_realloc 1"}), linkCalls(rud, started));
}

// A running manager that is lost: events 75003 and 75001, signal 7 to the
// old container and a new manager on the same slot (the grant made it
// reusable, so the slot is not given back first).
TEST_F(MainRoadTest, ALostRunningManagerIsRestartedOnItsSlot) {
    startManager("app2", "c2");
    VorStringVector attributes;
    attributes.push_back("4711");
    ASSERT_EQ(0, ork->run(nullptr, "h1:5000", 1, attributes));
    EXPECT_STREQ("Creating Application", ork->getState()->getName());
    ASSERT_EQ(0, ork->profileAccepted());
    EXPECT_EQ(Texts{"url h1:5000"}, client->replies());

    LogCollector events("kelo.common.EventAgent");
    const size_t running = rud.calls().size();
    rud.script("answer rud_startcontainer 0 0 text=ctr-c2-again");
    ASSERT_EQ(0, ork->restart());

    std::vector<std::string> raised;
    for (const LogCollector::Line& line : events.lines())
        if (line.message.rfind("Code[S", 0) == 0) raised.push_back(line.message);
    EXPECT_EQ((Texts{eventLine(75003, {"4711", "h1:5000", "", "", ""}), eventLine(75001, {"ORK", orkId, "", "", ""})}),
              raised);
    EXPECT_EQ((Texts{"rud_signalcontainer 7", "rud_startcontainer h1"}), linkCalls(rud, running));
    EXPECT_EQ("ctr-c2", rud.calls("rud_signalcontainer").back().get("containerId"));
    EXPECT_EQ("alloc-c2", rud.calls("rud_startcontainer").back().get("allocId"));
    EXPECT_STREQ("Starting", ork->getState()->getName());
    EXPECT_TRUE(ork->isWorkloadPending());
}

}  // namespace
