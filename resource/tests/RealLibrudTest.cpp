// The resource manager over the real single-host orchestration library: a
// consumer asks for slots and receives them on the library's delivery thread.
#include "testing/FakeRud.h"
#include "testing/FreePort.h"
#include "base/KeloI18n.h"
#include "resource/OrkRUDResManager.h"
#include "testing/RecordingConsumer.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace {

using testing_util::RecordingConsumer;
using testing_util::ScopedEnv;
using testing_util::TempDir;

TEST(RealLibrudTest, AGrantOfTwoSlotsReachesTheConsumerOnTheDeliveryThread) {
    ASSERT_FALSE(testing_util::FakeRud::loaded()) << "this test runs against librud.so itself";
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    TempDir home;
    ASSERT_EQ(0, mkdir(home.file("conf").c_str(), 0700));
    // One host with four slots for instance managers; no container is started,
    // so no agent needs to listen on its port.
    testing_util::writeFile(home.file("conf/rud_resource.conf"),
                            "AGENT:" + std::to_string(testing_util::freeLoopbackPort()) + ":h1:0:4:LINUX:1.5\n");
    ScopedEnv keloHome("KELO_HOME", home.path().c_str());

    RUDResManager* manager = RUDResManager::instance();
    manager->init("ORK", false, false);
    Ref<RecordingConsumer> consumer = new RecordingConsumer();
    ASSERT_EQ(0, manager->registerConsumer(consumer.get(), "app1", "app1", 0, 0, false));
    ASSERT_EQ(0, manager->getResources("app1", 2, 2, "any", "", "CPU_SLOT", 0));
    ASSERT_TRUE(consumer->waitForGrants(2));

    Ref<RUDConsumer> state;
    ASSERT_EQ(0, manager->getResConsumer("app1", state));
    const std::string allocId = state->getAllocationId().c_str();
    EXPECT_FALSE(allocId.empty());
    std::vector<RecordingConsumer::Grant> grants = consumer->grants();
    ASSERT_EQ(2u, grants.size());
    for (const RecordingConsumer::Grant& grant : grants) {
        EXPECT_EQ("h1", std::string(grant.resource->getName().c_str()));
        EXPECT_EQ("LINUX", std::string(grant.resource->getOsType().c_str()));
        EXPECT_FLOAT_EQ(1.5f, grant.resource->getCpuFactor());
        EXPECT_EQ(allocId, grant.resource->getAllocationId().c_str());
        EXPECT_EQ("app1", std::string(grant.resource->getConsumerId().c_str()));
        EXPECT_NE(std::this_thread::get_id(), grant.thread);
    }
    EXPECT_EQ(grants[0].thread, grants[1].thread);

    EXPECT_EQ(0, manager->release(grants[0].resource));
    EXPECT_EQ(0, manager->cancel("app1"));
    EXPECT_EQ(0, manager->unregisterConsumer("app1"));
}

// A director's request for one session-manager slot that went unanswered
// while every slot was held, asked again after its time-out: the library
// keeps no request it could not grant, so each time the director asks, the
// wanted slot goes to the library again, and it is granted once one is free.
TEST(RealLibrudTest, ARequestAskedAgainAfterGoingUnansweredIsGrantedOnceASlotIsFree) {
    ASSERT_FALSE(testing_util::FakeRud::loaded()) << "this test runs against librud.so itself";
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    TempDir home;
    ASSERT_EQ(0, mkdir(home.file("conf").c_str(), 0700));
    // One session-manager slot on the one host.
    testing_util::writeFile(home.file("conf/rud_resource.conf"),
                            "AGENT:" + std::to_string(testing_util::freeLoopbackPort()) + ":h1:1:0:LINUX:1.5\n");
    ScopedEnv keloHome("KELO_HOME", home.path().c_str());

    RUDResManager* manager = RUDResManager::instance();
    manager->init("LUM_SDK", false, false);
    // A housekeeping period, as the director has one, that does not come
    // round during the test: the test runs the passes itself.
    const uint32_t period = 3600;
    Ref<RecordingConsumer> holder = new RecordingConsumer();
    Ref<RecordingConsumer> waiter = new RecordingConsumer();
    ASSERT_EQ(0, manager->registerConsumer(holder.get(), "/holder", "", period, 0, false));
    ASSERT_EQ(0, manager->registerConsumer(waiter.get(), "/waiter", "", period, 0, false));
    ASSERT_EQ(0, manager->getOneResource("/holder", "", "ManagementHosts", "CPU_SLOT"));
    ASSERT_TRUE(holder->waitForGrants(1));

    // Asked for while the slot is held, and again after a time-out.
    for (int request = 0; request < 2; ++request) {
        ASSERT_EQ(0, manager->getOneResource("/waiter", "", "ManagementHosts", "CPU_SLOT"));
        manager->houseKeeping();
    }
    ASSERT_EQ(0, manager->release(holder->grants()[0].resource));
    manager->houseKeeping();

    ASSERT_EQ(0, manager->getOneResource("/waiter", "", "ManagementHosts", "CPU_SLOT"));
    manager->houseKeeping();
    ASSERT_TRUE(waiter->waitForGrants(1));
    EXPECT_EQ("/waiter", std::string(waiter->grants()[0].resource->getConsumerId().c_str()));
    EXPECT_EQ(1u, holder->grants().size());

    manager->cleanup();
}

}  // namespace
