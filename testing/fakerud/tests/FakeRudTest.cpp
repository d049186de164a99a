// The fake orchestration library as the tests of other components use it:
// scripted answers, registration replies, and callbacks on its own thread.
#include "testing/Eventually.h"
#include "testing/FakeRud.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "solo/librud/rud.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_util::FakeRud;
using testing_util::FakeRudCall;

// What the callbacks saw, as text, with the thread they ran on.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> events;
    std::thread::id thread;

    void add(const std::string& event) {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back(event);
        thread = std::this_thread::get_id();
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> guard(mutex);
        return events;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex);
        events.clear();
    }
};

Seen& seen() {
    static Seen* instance = new Seen();
    return *instance;
}

std::string text(const char* value) { return value ? value : "(null)"; }

int onGrant(rud_allocreply* reply) {
    if (!reply) {
        seen().add("grant null");
        return -1;
    }
    std::string event = "grant " + text(reply->allocId) + " " + text(reply->consumer);
    for (int32_t h = 0; h < reply->nhosts; ++h) {
        event += " " + text(reply->hosts[h].host) + ":" + std::to_string(reply->hosts[h].slots);
        const rud_host_attributes& list = reply->attributes[h];
        for (int32_t a = 0; a < list.nattributes; ++a) {
            const rud_attribute& attribute = list.attributes[a];
            event += ":" + text(attribute.name) + "=" +
                     (attribute.type == RUD_TYPE_FLOAT ? std::to_string(attribute.value.f).substr(0, 3)
                                                       : text(attribute.value.s));
        }
    }
    seen().add(event);
    return 0;
}

int onReclaim(rud_allocreclaim* reclaim) {
    std::string event = "reclaim timeout=" + std::to_string(reclaim->timeout);
    for (int32_t e = 0; e < reclaim->nentries; ++e) {
        const rud_reclaim_entry& entry = reclaim->entries[e];
        event += " " + text(entry.allocId) + "/" + text(entry.consumer);
        for (int32_t h = 0; h < entry.nhosts; ++h)
            event += " " + text(entry.hosts[h].host) + ":" + std::to_string(entry.hosts[h].slots);
    }
    seen().add(event);
    return 0;
}

int onContainer(rud_containerstatechg_t* change) {
    seen().add("container " + text(change->containerId) + " " + std::to_string(change->state) + " " +
               text(change->allocId) + " " + text(change->clientName) + " " + std::to_string(change->exitStatus) +
               " " + std::to_string(change->exitReason));
    return 0;
}

int onHost(rud_hoststatechange_t* change) {
    seen().add("host " + text(change->host) + " " + std::to_string(change->state) + " " + text(change->allocId) + " " +
               text(change->clientName) + " " + text(change->consumer) + " " + std::to_string(change->slots));
    return 3;
}

int onLost(char* name) {
    seen().add("lost " + text(name));
    return 0;
}

int onOk(char* name) {
    seen().add("ok " + text(name));
    return 0;
}

int onFailed(char* name, int number) {
    seen().add("failed " + text(name) + " " + std::to_string(number));
    return 0;
}

class FakeRudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeRud::loaded());
        // The callbacks' record is the process's: a case sees only its own.
        seen().clear();
    }

    rud_handle* registerClient(const char* name, rud_allocreply_list* allocations = nullptr,
                               rud_container_reply* containers = nullptr, rud_reclaim_reply_list* reclaims = nullptr) {
        rud_handle* handle = rud_open(nullptr);
        rud_registration registration = {const_cast<char*>(name), nullptr, &callbacks_, 4, 0};
        EXPECT_EQ(0, rud_register2(handle, &registration, allocations, containers, reclaims));
        return handle;
    }

    FakeRud fake_;
    rud_callbacks callbacks_ = {&onGrant, &onReclaim, &onContainer, &onHost, &onLost, &onOk, &onFailed};
};

TEST_F(FakeRudTest, AnswersInOrderThenTheDefault) {
    fake_.script("answer rud_verifyresreq -1 39");
    fake_.script("answer rud_verifyresreq 0 0");
    fake_.script("default rud_verifyresreq -1 4");
    rud_handle* handle = rud_open(nullptr);
    std::vector<int> results;
    std::vector<int32_t> errors;
    for (int i = 0; i < 4; ++i) {
        results.push_back(rud_verifyresreq(handle, "select[x]"));
        errors.push_back(*__rud_errno_location());
    }
    EXPECT_EQ((std::vector<int>{-1, 0, -1, -1}), results);
    EXPECT_EQ((std::vector<int32_t>{39, 0, 4, 4}), errors);
    std::vector<FakeRudCall> calls = fake_.calls("rud_verifyresreq");
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ("select[x]", calls[0].get("requirement"));
    EXPECT_EQ("-1", calls[0].get("result"));
    EXPECT_EQ("39", calls[0].get("errno"));
    rud_close(handle);
}

// A held call is in the trace while it waits, and returns its answer once
// the file exists.
TEST_F(FakeRudTest, AHeldCallIsTracedAndReturnsOnceItsFileExists) {
    testing_util::TempDir dir;
    const std::string file = dir.file("go");
    fake_.script("answer rud_verifyresreq -1 39 hold=" + file);
    rud_handle* handle = rud_open(nullptr);
    std::promise<int> answered;
    std::thread caller([&] { answered.set_value(rud_verifyresreq(handle, "select[x]")); });
    EXPECT_TRUE(fake_.waitForCalls("rud_verifyresreq", 1));
    std::future<int> result = answered.get_future();
    EXPECT_EQ(std::future_status::timeout, result.wait_for(std::chrono::milliseconds(0)));
    testing_util::writeFile(file, "");
    EXPECT_EQ(-1, result.get());
    caller.join();
    rud_close(handle);
}

TEST_F(FakeRudTest, LocateHandsOutTheScriptedRecord) {
    fake_.script("answer rud_locate 1 0 text=h:1");
    fake_.script("answer rud_locate 1 0 text=- name=OTHER");
    fake_.script("answer rud_locate 1 0 text=h:2 name=-");
    fake_.script("answer rud_locate 0 0");
    const struct {
        int result;
        const char* name;
        const char* description;
    } expected[] = {{1, "LUM_SDK", "h:1"}, {1, "OTHER", nullptr}, {1, nullptr, "h:2"}, {0, nullptr, nullptr}};
    for (const auto& e : expected) {
        rud_clientinfo* info = nullptr;
        EXPECT_EQ(e.result, rud_locate(nullptr, "LUM_SDK", &info));
        if (e.result == 0) {
            EXPECT_EQ(nullptr, info);
            continue;
        }
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(text(e.name), text(info->name));
        EXPECT_EQ(text(e.description), text(info->description));
        rud_clear_clientinfo(info);
        std::free(info);
    }
}

// A service's own lines answer its locates first; other services get the plain ones.
TEST_F(FakeRudTest, LocateOfOneServiceTakesItsOwnLinesFirst) {
    fake_.script("default rud_locate 1 0 text=h:1");
    fake_.script("answer rud_locate:LUM_ADMIN 1 0 text=h:2");
    const struct {
        const char* service;
        const char* description;
    } expected[] = {{"BAX_DEPLOY", "h:1"}, {"LUM_ADMIN", "h:2"}, {"LUM_ADMIN", "h:1"}};
    for (const auto& e : expected) {
        rud_clientinfo* info = nullptr;
        EXPECT_EQ(1, rud_locate(nullptr, e.service, &info)) << e.service;
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(text(e.service), text(info->name));
        EXPECT_EQ(text(e.description), text(info->description));
        rud_clear_clientinfo(info);
        std::free(info);
    }
}

// Unscripted parameters come from the environment, as librud answers them;
// a scripted answer wins.
TEST_F(FakeRudTest, ParametersFromTheEnvironmentUnlessScripted) {
    testing_util::ScopedEnv set("FAKE_RUD_TEST_PARAMETER", "from-env");
    testing_util::ScopedEnv unset("FAKE_RUD_TEST_UNSET", nullptr);
    char* value = rud_getconfparam("FAKE_RUD_TEST_PARAMETER", 0);
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("from-env", value);
    rud_free_string(&value);
    EXPECT_EQ(nullptr, rud_getconfparam("FAKE_RUD_TEST_UNSET", 0));
    fake_.script("answer rud_getconfparam 0 0 text=scripted");
    value = rud_getconfparam("FAKE_RUD_TEST_PARAMETER", 0);
    ASSERT_NE(nullptr, value);
    EXPECT_STREQ("scripted", value);
    rud_free_string(&value);
}

TEST_F(FakeRudTest, RolesAndHostGroupsFromTheScript) {
    fake_.script("roles u1 1: 3:K");
    fake_.script("hostgroup g2 x");
    fake_.script("hostgroup g1 a  b ");
    rud_handle* handle = rud_open(nullptr);
    rud_role* roles = nullptr;
    ASSERT_EQ(2, rud_getroles4user(handle, "u1", &roles));
    ASSERT_NE(nullptr, roles);
    EXPECT_EQ(1, roles[0].level);
    EXPECT_EQ("", text(roles[0].name));
    EXPECT_EQ(3, roles[1].level);
    EXPECT_EQ("K", text(roles[1].name));
    rud_free_role_array(roles, 2);
    EXPECT_EQ("2", fake_.calls("rud_free_role_array")[0].get("count"));
    EXPECT_EQ(0, rud_getroles4user(handle, "u2", &roles));
    EXPECT_EQ(nullptr, roles);

    char* groups[] = {const_cast<char*>("g1"), const_cast<char*>("none"), const_cast<char*>("g2"), nullptr};
    void* infos = nullptr;
    ASSERT_EQ(2, rud_gethostgroupinfo(handle, groups, &infos));
    const rud_hostgroupinfo* records = static_cast<const rud_hostgroupinfo*>(infos);
    EXPECT_EQ("g1", text(records[0].name));
    EXPECT_EQ("a  b ", text(records[0].hosts));
    EXPECT_EQ("x", text(records[1].hosts));
    for (int i = 0; i < 2; ++i) {
        std::free(records[i].name);
        std::free(records[i].hosts);
    }
    std::free(infos);
    EXPECT_EQ((std::vector<std::string>{"g1", "none", "g2"}), fake_.calls("rud_gethostgroupinfo")[0].all("group"));

    fake_.script("answer rud_getroles4user -1 7");
    EXPECT_EQ(-1, rud_getroles4user(handle, "u1", &roles));
    EXPECT_EQ(7, *__rud_errno_location());
    rud_close(handle);
}

TEST_F(FakeRudTest, RegistrationRepliesFromTheScript) {
    fake_.script("reply ORK_app allocation a1 app");
    fake_.script("reply ORK_app host h1 3 type=LINUX cpuf=1.5");
    fake_.script("reply ORK_app host h2 1");
    fake_.script("reply ORK_app container c1 2 H1");
    fake_.script("reply ORK_app reclaim a1");
    fake_.script("reply ORK_app reclaimhost h1 2");
    fake_.script("reply ORK_other allocation z9 other");
    rud_allocreply_list allocations = {};
    rud_container_reply containers = {};
    rud_reclaim_reply_list reclaims = {};
    rud_handle* handle = registerClient("ORK_app", &allocations, &containers, &reclaims);
    ASSERT_EQ(1, allocations.nallocation);
    const rud_allocreply& allocation = allocations.allocations[0];
    EXPECT_STREQ("a1", allocation.allocId);
    EXPECT_STREQ("app", allocation.consumer);
    ASSERT_EQ(2, allocation.nhosts);
    EXPECT_STREQ("h2", allocation.hosts[1].host);
    EXPECT_EQ(3, allocation.hosts[0].slots);
    ASSERT_EQ(2, allocation.attributes[0].nattributes);
    EXPECT_EQ(RUD_TYPE_STRING, allocation.attributes[0].attributes[0].type);
    EXPECT_STREQ("LINUX", allocation.attributes[0].attributes[0].value.s);
    EXPECT_EQ(RUD_TYPE_FLOAT, allocation.attributes[0].attributes[1].type);
    EXPECT_EQ(1.5f, allocation.attributes[0].attributes[1].value.f);
    EXPECT_EQ(0, allocation.attributes[1].nattributes);
    ASSERT_EQ(1, containers.ncontainer);
    EXPECT_STREQ("c1", containers.containers[0].id);
    EXPECT_EQ(2, containers.containers[0].state);
    EXPECT_STREQ("H1", containers.containers[0].host);
    ASSERT_EQ(1, reclaims.nreclaim);
    EXPECT_STREQ("a1", reclaims.reclaims[0].allocId);
    ASSERT_EQ(1, reclaims.reclaims[0].nhosts);
    EXPECT_EQ(2, reclaims.reclaims[0].hosts[0].slots);

    // A client without reply lines holds nothing; its container reply is left alone.
    rud_allocreply_list none = {5, nullptr};
    rud_container_reply untouched = {7, nullptr};
    rud_handle* other = registerClient("ORK_none", &none, &untouched, &reclaims);
    EXPECT_EQ(0, none.nallocation);
    EXPECT_EQ(7, untouched.ncontainer);
    EXPECT_EQ(0, reclaims.nreclaim);
    rud_close(handle);
    rud_close(other);
}

TEST_F(FakeRudTest, FireLinesCallEveryCallbackOnTheFakesThread) {
    // Written before the client registers: the lines wait for it, in order.
    fake_.script("fire ORK_fire addResource a1 app h1:2:type=LINUX:cpuf=1.5 h2:1");
    fake_.script("fire ORK_fire reclaimForce 30 a1 app h1:1 | a2 app h2:2");
    fake_.script("fire ORK_fire containerStateChg c1 4 a1 ORK_fire 9 2");
    fake_.script("fire ORK_fire hostStateChange h1 1 a1 ORK_fire app 2");
    fake_.script("fire ORK_fire connectionLost");
    fake_.script("fire ORK_fire connectionOk -");
    fake_.script("fire ORK_fire connectionFailed 7 other");
    fake_.script("fire ORK_fire addResource null");
    rud_handle* handle = registerClient("ORK_fire");
    ASSERT_TRUE(testing_util::eventually([] { return seen().all().size() >= 8; }, 5000));
    EXPECT_EQ((std::vector<std::string>{
                  "grant a1 app h1:2:type=LINUX:cpuf=1.5 h2:1",
                  "reclaim timeout=30 a1/app h1:1 a2/app h2:2",
                  "container c1 4 a1 ORK_fire 9 2",
                  "host h1 1 a1 ORK_fire app 2",
                  "lost ORK_fire",
                  "ok (null)",
                  "failed other 7",
                  "grant null",
              }),
              seen().all());
    EXPECT_NE(std::this_thread::get_id(), seen().thread);
    ASSERT_TRUE(fake_.waitForCalls("callback", 8));
    std::vector<FakeRudCall> callbacks = fake_.calls("callback");
    EXPECT_EQ("addResource", callbacks[0].get("entry"));
    EXPECT_EQ("ORK_fire", callbacks[0].get("client"));
    EXPECT_EQ("0", callbacks[0].get("result"));
    EXPECT_EQ("3", callbacks[3].get("result"));
    EXPECT_EQ("-1", callbacks[7].get("result"));
    rud_unregister(handle);
    rud_close(handle);
}

}  // namespace
