// The orchestration events as the library delivers them to the process's
// resource manager: grants, forced reclaims, host and container changes.
#include "testing/LogCollector.h"
#include "testing/RecordingConsumer.h"
#include "resource/ResourceErrors.h"
#include "resource/tests/ResourceTestSupport.h"

#include <thread>

namespace {

using resource_test::FakeRudTest;
using resource_test::TestResManager;
using resource_test::texts;
using testing_util::LogCollector;
using testing_util::RecordingConsumer;

char* eventText(const char* value) { return const_cast<char*>(value); }

// The callbacks reach the process's own manager, so these tests register
// their consumers there and remove them again.
class OrchestrationEventTest : public FakeRudTest {
protected:
    void SetUp() override {
        FakeRudTest::SetUp();
        manager_ = RUDResManager::instance();
        manager_->init("ORK", false, false);
    }
    void TearDown() override {
        for (const std::string& id : registered_) manager_->unregisterConsumer(id.c_str());
    }

    Ref<RecordingConsumer> registerConsumer(const char* id, Ref<IResourceConsumer> consumer = nullptr) {
        Ref<RecordingConsumer> recording;
        if (!consumer) {
            recording = new RecordingConsumer();
            consumer = recording.get();
        }
        EXPECT_EQ(0, manager_->registerConsumer(consumer, id, id, 0, 0, false));
        registered_.push_back(id);
        return recording;
    }

    Ref<RUDConsumer> state(const char* id) {
        Ref<RUDConsumer> consumer;
        EXPECT_EQ(0, manager_->getResConsumer(id, consumer));
        return consumer;
    }

    RUDResManager* manager_ = nullptr;
    std::vector<std::string> registered_;
};

TEST_F(OrchestrationEventTest, AGrantReachesTheConsumerSlotBySlot) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getWarn());
    Ref<RecordingConsumer> consumer = registerConsumer("app1");
    consumer->answerNext(0);
    consumer->answerNext(-7);
    fake_.script("fire ORK_app1 addResource a1 app1 h1:2:type=LINUX:cpuf=1.5 h2:1:type=NTX86");
    ASSERT_TRUE(consumer->waitForGrants(3));
    ASSERT_TRUE(fake_.waitForCalls("callback", 1));
    EXPECT_EQ("0", fake_.calls("callback")[0].get("result"));

    std::vector<RecordingConsumer::Grant> grants = consumer->grants();
    ASSERT_EQ(3u, grants.size());
    const char* hosts[] = {"h1", "h1", "h2"};
    const char* types[] = {"LINUX", "LINUX", "NTX86"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(hosts[i], std::string(grants[i].resource->getName().c_str()));
        EXPECT_EQ(types[i], std::string(grants[i].resource->getOsType().c_str()));
        EXPECT_EQ("a1", std::string(grants[i].resource->getAllocationId().c_str()));
        EXPECT_EQ("app1", std::string(grants[i].resource->getConsumerId().c_str()));
        EXPECT_EQ("", std::string(grants[i].resource->getContainerId().c_str()));
        EXPECT_NE(std::this_thread::get_id(), grants[i].thread);
    }
    // A new slot object for each, even on the same host.
    EXPECT_NE(grants[0].resource.get(), grants[1].resource.get());
    EXPECT_FLOAT_EQ(1.5f, grants[0].resource->getCpuFactor());
    // The refused second slot is logged with its error; the third still came.
    std::vector<std::string> warnings = log.messagesAt("WARN");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("the recording consumer refused the slot")) << warnings[0];
}

TEST_F(OrchestrationEventTest, AForcedReclaimNamesTheHostOncePerSlot) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getInfo());
    Ref<RecordingConsumer> consumer = registerConsumer("app1");
    fake_.script("fire ORK_app1 reclaimForce 30 a1 app1 h1:3");
    ASSERT_TRUE(consumer->waitForReclaims(1));
    std::vector<RecordingConsumer::Reclaim> reclaims = consumer->reclaims();
    ASSERT_EQ(1u, reclaims.size());
    EXPECT_EQ((std::vector<std::string>{"h1", "h1", "h1"}), reclaims[0].hosts);
    EXPECT_EQ(30, reclaims[0].gracePeriod);
    EXPECT_FALSE(reclaims[0].keepRunning);
    EXPECT_EQ(1, reclaims[0].releaseOnReclam);
    EXPECT_TRUE(state("app1")->hasReallocReq());
    EXPECT_TRUE(log.contains("INFO", "3 slots on host h1 are taken back from consumer app1 within 30 seconds."));

    // Entries in order, then hosts in order.
    fake_.script("fire ORK_app1 reclaimForce 10 a1 app1 h1:1 h2:2 | a1 app1 h3:1 h4:1");
    ASSERT_TRUE(consumer->waitForReclaims(5));
    reclaims = consumer->reclaims();
    std::vector<std::vector<std::string>> lists;
    for (size_t i = 1; i < reclaims.size(); ++i) lists.push_back(reclaims[i].hosts);
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"h1"}, {"h2", "h2"}, {"h3"}, {"h4"}}), lists);
}

TEST_F(OrchestrationEventTest, OnlyAnUnavailableHostIsReclaimed) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getDebug());
    Ref<RecordingConsumer> consumer = registerConsumer("app1");
    for (int32_t hostState : {2, 3, 4, 0, 1}) {
        rud_hoststatechange_t change = {eventText("h1"), hostState, eventText("a1"), eventText("ORK_app1"), eventText("app1"), 2};
        EXPECT_EQ(0, RUDResManager::hostStateChange(&change)) << hostState;
    }
    std::vector<RecordingConsumer::Reclaim> reclaims = consumer->reclaims();
    ASSERT_EQ(1u, reclaims.size());
    EXPECT_EQ((std::vector<std::string>{"h1", "h1"}), reclaims[0].hosts);
    EXPECT_EQ(0, reclaims[0].gracePeriod);
    EXPECT_TRUE(reclaims[0].keepRunning);
    EXPECT_EQ(1, reclaims[0].releaseOnReclam);
    EXPECT_TRUE(log.contains("DEBUG", "Enter RUDResManager::hostStateChange() :   hostname ='h1' slots ='2' "
                                      "consumerId ='app1' allocId ='a1' newState='HOST_CLOSE' clientName='ORK_app1'"));
    EXPECT_TRUE(log.contains("DEBUG", "RUDResManager::hostStateChange() :   host state is changed. hostname ='h1' "
                                      "slots ='2' consumerId ='app1' allocId ='a1' newState='HOST_UNAVAIL'"));
    EXPECT_TRUE(log.contains("INFO", "2 slots on host h1 are taken back from consumer app1; its work keeps running."));
}

TEST_F(OrchestrationEventTest, ContainerChangesAreOnlyLogged) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getDebug());
    struct Case {
        int32_t state;
        int32_t reason;
        const char* level;
        std::string line;
    } cases[] = {
        {4, 0, "DEBUG", "Enter RUDResManager::containerStateChg() :   containerID ='c1' allocId ='a1' "
                        "newState='CONTAINER_FINISH' clientName='ORK_app1'"},
        {4, 3, "ERROR", "Container c1 ended: none (exit status 9)."},
        {2, 3, "DEBUG", "newState='CONTAINER_RUN'"},
        {12, 0, "DEBUG", "newState='UNKNOWN'"},
    };
    for (const Case& c : cases) {
        const size_t before = log.lines().size();
        rud_containerstatechg_t change = {eventText("c1"), c.state, eventText("a1"), eventText("ORK_app1"), 9, c.reason};
        EXPECT_EQ(0, RUDResManager::containerStateChg(&change));
        std::vector<LogCollector::Line> lines = log.lines();
        ASSERT_EQ(before + 1, lines.size()) << c.state;
        EXPECT_EQ(c.level, lines.back().level);
        EXPECT_NE(std::string::npos, lines.back().message.find(c.line)) << lines.back().message;
    }
}

TEST_F(OrchestrationEventTest, RecordsThatAreMissing) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getError());
    EXPECT_EQ(-1, RUDResManager::reclaimForce(nullptr));
    EXPECT_EQ(-1, RUDResManager::hostStateChange(nullptr));
    EXPECT_EQ(-1, RUDResManager::containerStateChg(nullptr));
    EXPECT_EQ((std::vector<std::string>{"An orchestration record is missing: rud_allocreclaim",
                                        "An orchestration record is missing: rud_hoststatechange_t",
                                        "An orchestration record is missing: rud_containerstatechg_t"}),
              log.messagesAt("ERROR"));
    EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, RUDResManager::addResource(nullptr));
    EXPECT_EQ((std::vector<std::string>{"rudReply", "RUDResManager::addResource() : ", "rudReply", "NULL",
                                        "a valid object"}),
              texts(lastError()->getArguments()));
    // A reclaim record without entries reclaims nothing.
    rud_allocreclaim empty = {3, nullptr, 0, 30};
    EXPECT_EQ(0, RUDResManager::reclaimForce(&empty));
}

TEST_F(OrchestrationEventTest, EventsForAConsumerNotRegistered) {
    Ref<RecordingConsumer> consumer = registerConsumer("app1");
    rud_host_slots hosts[] = {{eventText("h1"), 1}};
    rud_attribute attribute = {eventText("type"), RUD_TYPE_STRING, {}};
    attribute.value.s = eventText("LINUX");
    rud_host_attributes attributes[] = {{1, &attribute}};
    rud_allocreply reply = {eventText("a1"), eventText("nobody"), 1, hosts, attributes};
    EXPECT_EQ(resmngr::RES_NO_CONSUMER_OBJECT, RUDResManager::addResource(&reply));
    EXPECT_EQ((std::vector<std::string>{"RUDConsumerPtr", "RUDResManager::addResource() : "}),
              texts(lastError()->getArguments()));
    EXPECT_EQ(0, manager_->OnReclaimResource("nobody", "h1", 1, 30, false, 1));
    EXPECT_TRUE(consumer->grants().empty());
    EXPECT_TRUE(consumer->reclaims().empty());
    EXPECT_EQ(nullptr, vor::takeLastError());
}

// Grants and reclaims are delivered with no lock of the manager held: the
// consumer may call an operation that takes the write lock.
class CallingBackConsumer : public RecordingConsumer {
public:
    int32_t onResource(Ref<IXrmRes> resource) override {
        RUDResManager::instance()->setAllocId("app1", "from-grant");
        return RecordingConsumer::onResource(resource);
    }
    int32_t onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                              int releaseOnReclam) override {
        RUDResManager::instance()->setAllocId("app1", "from-reclaim");
        return RecordingConsumer::onReclaimResource(hosts, gracePeriod, keepRunning, releaseOnReclam);
    }
};

TEST_F(OrchestrationEventTest, ConsumersMayCallBackIntoTheManager) {
    Ref<CallingBackConsumer> consumer = new CallingBackConsumer();
    registerConsumer("app1", consumer.get());
    fake_.script("fire ORK_app1 addResource a1 app1 h1:1");
    ASSERT_TRUE(consumer->waitForGrants(1));
    EXPECT_EQ("from-grant", std::string(state("app1")->getAllocationId().c_str()));
    fake_.script("fire ORK_app1 hostStateChange h1 1 a1 ORK_app1 app1 1");
    ASSERT_TRUE(consumer->waitForReclaims(1));
    EXPECT_EQ("from-reclaim", std::string(state("app1")->getAllocationId().c_str()));
}

TEST_F(OrchestrationEventTest, AReclaimWithoutAConsumerObjectStillMarksTheReallocation) {
    TestResManager manager;
    manager.init("ORK", false, false);
    Ref<RUDConsumer> ghost = new RUDConsumer(nullptr, nullptr, nullptr, nullptr, nullptr);
    manager.storeConsumerState("ghost", ghost);
    EXPECT_EQ(-1, manager.OnReclaimResource("ghost", "h1", 2, 30, false, 1));
    EXPECT_TRUE(ghost->hasReallocReq());

    // A slot count below 0 from the library reclaims nothing and breaks nothing.
    Ref<RecordingConsumer> consumer = new RecordingConsumer();
    manager.storeConsumerState("app1", new RUDConsumer(consumer.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, manager.OnReclaimResource("app1", "h1", -2, 30, true, 1));
    ASSERT_EQ(1u, consumer->reclaims().size());
    EXPECT_TRUE(consumer->reclaims()[0].hosts.empty());
}

}  // namespace
