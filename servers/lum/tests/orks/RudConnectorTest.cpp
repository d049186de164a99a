// The director's resource link against the fake orchestration library: the
// session manager's container environment, container stops and consumer
// registration; and the resource consumer's callbacks reaching the handle.
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/FakeRud.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/registry/LumApplication.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumResConsumer.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "resource/OrkRUDResManager.h"
#include "testing/ScopedEnv.h"
#include "resource/XrmResource.h"

#include <gtest/gtest.h>

namespace {

using namespace lum_test;
using testing_util::FakeRudCall;
using testing_util::LogCollector;
using testing_util::ScopedEnv;

// The application is named A whatever consumer id is passed, so tests can vary the consumer or the
// status alone. No handle is set here, and a test that needs one calls setOrk itself.
Ref<IApplication> makeApplication(const char* consumerId = "/A", const char* status = "enabled") {
    Ref<IApplication> application(new Application());
    application->setName("A");
    application->setConsumerId(consumerId);
    application->setAppProfile("<Profile/>");
    application->setStatus(status);
    return application;
}

// Every slot is a new object on host h1 with allocation alloc1. The h1 is what comes back in the
// start's INFO line and in the handle's allocate event.
Ref<IXrmRes> slot(const char* consumerId = "/A") {
    return Ref<IXrmRes>(new XrmResource("h1", 1.0f, "Linux64", "alloc1", consumerId));
}

// gtest builds a new fixture object for each test and constructs its members before SetUp runs.
// The fake library is therefore in place when SetUp initialises the resource manager, and its
// recorded calls are read per test.
class RudConnectorTest : public ::testing::Test {
protected:
    // The message catalogue is opened once for the process and is not closed again here. The
    // expected INFO texts need it, and RudConnectorWithoutCatalogueTest skips itself when it finds
    // the catalogue open.
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the fake library.
        ASSERT_TRUE(testing_util::FakeRud::loaded());
        RUDResManager::instance()->init("LUM_SDK", false, false);
    }
    testing_util::FakeRud rud;
};

// The caller's entries, then the service credential, then each director
// transport variable that is set (an empty one too), in their order; the
// credential never reaches a log line.
TEST_F(RudConnectorTest, TheSessionManagerGetsTheCredentialAndTheSetTransportVariables) {
    // All listed names are cleared first, so a value from the surrounding environment cannot add
    // an entry to the expected list. This has to come before the two settings below, which it
    // would otherwise undo.
    std::vector<std::unique_ptr<ScopedEnv>> unset;
    for (const char* name : RudConnector::ORK_ENVIRONMENT) unset.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    ScopedEnv transport("SDK_TRANSPORT", "TCPIPv4");
    ScopedEnv emptyAddress("ORK_TEP_ADDR", "");
    ScopedEnv credential("ANK_SERVICE_CREDENTIAL", "s3cret-credential");
    // SetUp has already run init, but before these variables were set; it runs again here with
    // them in place.
    RUDResManager::instance()->init("LUM_SDK", false, false);
    RudConnector::registerConsumer(makeApplication(), false);
    // The scripted start succeeds and hands back c42 as the container's id, which the INFO line
    // below must name.
    rud.script("answer rud_startcontainer 0 0 text=c42");
    XmlOsType osType;
    osType.parse("<osType name=\"Linux64\" runAs=\"kelo\" workDir=\"/w\"/>", "", "4.0", true);
    std::vector<ACE_CString> environment = {"A=1"};
    LogCollector log("lum.orkManager.LumRudConnector");
    // log4cxx passes events up to the root logger unless a logger is told not to, so this
    // collector also sees lines of loggers other than the connector's.
    LogCollector all(log4cxx::Logger::getRootLogger());

    RudConnector::provision("/stack/bin/ork -i 1", environment, osType, slot());

    const std::vector<FakeRudCall> starts = rud.calls("rud_startcontainer");
    ASSERT_EQ(1u, starts.size());
    // ORK_TEP_ADDR comes before SDK_TRANSPORT although it was set second: the order is that of
    // ORK_ENVIRONMENT. Names that are not set get no entry at all, and PATH closes the list.
    EXPECT_EQ((std::vector<std::string>{"A=1", "ANK_SERVICE_CREDENTIAL=(given)", "ORK_TEP_ADDR=",
                                        "SDK_TRANSPORT=TCPIPv4", "PATH=${ANK_LIBDIR}"}),
              starts[0].all("env"));
    EXPECT_EQ("kelo", starts[0].get("user"));
    EXPECT_EQ("/w", starts[0].get("workDir"));
    // The recorded call shows the credential only as "(given)", so its real value is checked in
    // the caller's vector. provision appends to that vector: A=1 stays at index 0 and the
    // credential lands at index 1.
    EXPECT_EQ("ANK_SERVICE_CREDENTIAL=s3cret-credential", std::string(environment[1].c_str()));

    // Every name in ORK_ENVIRONMENT gets a line, set or not. A bare name means unset, a name with
    // a trailing "=" means set but empty; the credential's line shows its name without a value.
    std::vector<std::string> expected = {"RudConnector::provision(): ORK env: ANK_SERVICE_CREDENTIAL"};
    for (const char* name : RudConnector::ORK_ENVIRONMENT) {
        std::string line = std::string("RudConnector::addOrkEnv(): ORK env: ") + name;
        if (std::string(name) == "SDK_TRANSPORT") line += "=TCPIPv4";
        if (std::string(name) == "ORK_TEP_ADDR") line += "=";
        expected.push_back(line);
    }
    std::vector<std::string> debug;
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.find("ORK env: ") != std::string::npos) debug.push_back(line);
    EXPECT_EQ(expected, debug);
    EXPECT_EQ((std::vector<std::string>{text(25037, {"c42", "/A", "h1", "/stack/bin/ork -i 1"})}),
              log.messagesAt("INFO"));
    // Searching for the leading part, s3cret, also catches a value that was printed cut short.
    for (const auto& line : all.lines()) EXPECT_EQ(std::string::npos, line.message.find("s3cret")) << line.message;
}

TEST_F(RudConnectorTest, AFailedStartRaisesTheResourceManagersError) {
    RudConnector::registerConsumer(makeApplication(), false);
    // The library call itself returns -1 here, unlike a start that hands back a container id.
    rud.script("answer rud_startcontainer -1 19");
    XmlOsType osType;
    osType.setDefault("Linux64", "/w", "4.0", true);
    std::vector<ACE_CString> environment;
    try {
        RudConnector::provision("/stack/bin/ork", environment, osType, slot());
        ADD_FAILURE() << "nothing raised";
    } catch (VorException* e) {
        // The exception is thrown as a pointer, so the catcher owns it, and its error info is
        // deleted separately. The check below may still use e because the unique_ptr frees it only
        // at the end of the block.
        std::unique_ptr<VorException> exception(e);
        delete e->getErrorInfo();
        EXPECT_LT(e->getCode(), 0);
    }
}

TEST_F(RudConnectorTest, StoppingAContainerNeverFailsForTheCaller) {
    RudConnector::registerConsumer(makeApplication(), false);
    // Without a resource there is no container to signal: the call returns before it reaches the
    // library.
    RudConnector::stopContainer(Ref<IXrmRes>());
    EXPECT_TRUE(rud.calls("rud_signalcontainer").empty());
    Ref<IXrmRes> resource = slot();
    resource->setContainerId("c7");
    LogCollector log("lum.orkManager.LumRudConnector");
    rud.script("answer rud_signalcontainer -1 23");
    RudConnector::stopContainer(resource);
    const std::vector<FakeRudCall> signals = rud.calls("rud_signalcontainer");
    ASSERT_EQ(1u, signals.size());
    EXPECT_EQ("c7", signals[0].get("containerId"));
    EXPECT_EQ("7", signals[0].get("signal"));
    EXPECT_EQ(1u, log.messagesAt("WARN").size());
    // The WARN line is the only trace of the failed signal. No error stays pending, so a later
    // check of the last error cannot take it for its own.
    EXPECT_EQ(0, takeLastErrorCode());
}

TEST_F(RudConnectorTest, ConsumersRegisterUnderTheClientNameAndFailuresRaise) {
    RudConnector::registerConsumer(makeApplication("/Apps/A"), false);
    // The registered name is the client name given to init, an underscore and the consumer id:
    // LUM_SDK and /Apps/A give LUM_SDK_/Apps/A.
    EXPECT_EQ("LUM_SDK_/Apps/A", rud.calls("rud_register2").back().get("name"));
    RudConnector::unregisterConsumer(makeApplication("/Apps/A"));
    EXPECT_EQ(1u, rud.calls("rud_unregister").size());
    rud.script("answer rud_register2 -1 19");
    // What is raised is a raw pointer that somebody has to free. The inner handler deletes the
    // error info and the exception, then throws a std::runtime_error, which EXPECT_THROW can match
    // by type.
    EXPECT_THROW(
        {
            try {
                RudConnector::registerConsumer(makeApplication("/Apps/B"), false);
            } catch (VorException* e) {
                delete e->getErrorInfo();
                delete e;
                throw std::runtime_error("raised");
            }
        },
        std::runtime_error);
}

TEST_F(RudConnectorTest, ASlotIsAskedForWithItsRequirementAndGroup) {
    RudConnector::registerConsumer(makeApplication(), false);
    LogCollector log("lum.orkManager.LumRudConnector", log4cxx::Level::getInfo());
    RudConnector::requestResource("/A", "select[mem>1]", "ManagementHosts");
    EXPECT_EQ((std::vector<std::string>{text(25040, {"/A", "select[mem>1]", "ManagementHosts"})}),
              log.messagesAt("INFO"));
    const std::vector<FakeRudCall> allocations = rud.calls("rud_alloc");
    ASSERT_EQ(1u, allocations.size());
    EXPECT_EQ("/A", allocations[0].get("consumer"));
    EXPECT_EQ("select[mem>1]", allocations[0].get("requirement"));
    EXPECT_EQ("ManagementHosts", allocations[0].get("resourceGroup"));
    // One request asks for one slot; the caller passes no count.
    EXPECT_EQ("1", allocations[0].get("maximum"));
    // A consumer never registered: the resource manager's error is raised.
    EXPECT_THROW(
        {
            try {
                RudConnector::requestResource("/Unknown", "", "G");
            } catch (VorException* e) {
                delete e->getErrorInfo();
                delete e;
                throw std::runtime_error("raised");
            }
        },
        std::runtime_error);
}

// Handing back a slot never fails for the caller and does nothing for none.
TEST_F(RudConnectorTest, ASlotIsHandedBackWithoutFailingTheCaller) {
    RudConnector::registerConsumer(makeApplication(), false);
    RudConnector::requestResource("/A", "", "G");
    LogCollector log("lum.orkManager.LumRudConnector");
    // Calls of every library function are counted, not just rud_release, so the check shows that a
    // null slot causes no library call of any kind.
    const size_t callsBefore = rud.calls().size();
    RudConnector::releaseResource(Ref<IXrmRes>());
    EXPECT_EQ(callsBefore, rud.calls().size());
    EXPECT_TRUE(log.lines().empty());
    rud.script("answer rud_release -1 23");
    RudConnector::releaseResource(slot());
    EXPECT_EQ(1u, rud.calls("rud_release").size());
    EXPECT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(0, takeLastErrorCode());
    // Cancelling works quietly for a registered consumer and for one never registered; the check
    // after both calls shows that neither leaves an error pending.
    RudConnector::cancel("/A");
    RudConnector::cancel("/Unknown");
    EXPECT_EQ(0, takeLastErrorCode());
}

TEST_F(RudConnectorTest, AConsumerWithoutKeptSlotsSaysSo) {
    LogCollector log("lum.orkManager.LumRudConnector");
    // Both output arguments start with the opposite of an empty answer. The flag must be turned to
    // false, while the slot already in the vector must stay, which shows that the vector is not
    // cleared.
    bool requested = true;
    std::vector<Ref<IXrmRes>> resources = {slot()};
    RudConnector::getResAllocated("/Unknown", requested, resources);
    EXPECT_FALSE(requested);
    EXPECT_EQ(1u, resources.size());
    EXPECT_TRUE(log.contains("DEBUG", "RudConnector::getResAllocated(): No resource requested for consumer /Unknown"));
}

// Without the catalogue's text the request is logged as "ERROR" and the slot
// is still asked for. (The catalogue is not opened in this test's process.)
TEST(RudConnectorWithoutCatalogueTest, AMissingTextStillAsksForTheSlot) {
    if (vor::messageText(lum::MSG_RESOURCE_REQUESTED).length() > 0)
        GTEST_SKIP() << "another test of this process opened the catalogue";
    // The look-up above may have left an error of its own. takeLastError hands it over, and
    // deleting a null pointer does nothing if there was none.
    delete vor::takeLastError();
    // The set-up is done by hand because the RudConnectorTest fixture would open the catalogue,
    // which this test needs closed.
    testing_util::FakeRud rud;
    RUDResManager::instance()->init("LUM_SDK", false, false);
    RudConnector::registerConsumer(makeApplication(), false);
    LogCollector log("lum.orkManager.LumRudConnector", log4cxx::Level::getInfo());
    RudConnector::requestResource("/A", "", "G");
    EXPECT_EQ((std::vector<std::string>{"ERROR"}), log.messagesAt("INFO"));
    EXPECT_EQ(1u, rud.calls("rud_alloc").size());
}

// The consumer is built on the same application object the tests hold, so a handle set on it later
// with setOrk is seen by the consumer. application must stay declared before consumer, since
// members are initialised in that order.
class ResConsumerTest : public ::testing::Test {
protected:
    Ref<IApplication> application = makeApplication();
    Ref<RecordingOrk> handle{new RecordingOrk("ork-1", "/A")};
    Ref<IResourceConsumer> consumer{new ResConsumer(application)};
};

TEST_F(ResConsumerTest, WithoutAHandleAGrantIsIgnored) {
    EXPECT_EQ(0, consumer->onResource(slot()));
    // A consumer built without any application ignores a grant in the same way as one whose
    // application has no handle.
    EXPECT_EQ(0, Ref<IResourceConsumer>(new ResConsumer(Ref<IApplication>()))->onResource(slot()));
    EXPECT_EQ(0, consumer->onReclaimResource({"h1"}, 5, true, 1));
}

TEST_F(ResConsumerTest, AGrantIsAllocatedThenStartedOnTheHandle) {
    application->setOrk(Ref<IOrk>(handle.get()));
    EXPECT_EQ(0, consumer->onResource(slot()));
    EXPECT_EQ((std::vector<std::string>{"allocate:h1", "provision"}), handle->events());
    handle->failWith("allocate", lum::ORK_NOT_BOUND);
    EXPECT_EQ(lum::ORK_NOT_BOUND, consumer->onResource(slot()));
    EXPECT_EQ(lum::ORK_NOT_BOUND, takeLastErrorCode());
    // Two events come from the first grant and one from the refused allocate. There is no fourth,
    // so provision is not tried once allocate has failed.
    EXPECT_EQ(3u, handle->events().size());
}

TEST_F(ResConsumerTest, ReclaimsBecomeTheHandlesRealloc) {
    application->setOrk(Ref<IOrk>(handle.get()));
    // The forced reclaim is answered with 0 but leaves no event: the two events expected below
    // belong to the two onReclaimResource calls.
    EXPECT_EQ(0, consumer->onReclaimForce(slot()));
    // The 30 reaches the handle as the last number of the event. Naming h1 twice puts no 2 into
    // it.
    EXPECT_EQ(0, consumer->onReclaimResource({"h1", "h1"}, 30, true, 1));
    EXPECT_EQ(0, consumer->onReclaimResource({}, 0, false, 0));
    EXPECT_EQ((std::vector<std::string>{"realloc:1:1:30", "realloc:0:0:0"}), handle->events());
}

}  // namespace
