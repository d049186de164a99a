// Identity and consumer checks, host groups and published addresses against
// the fake orchestration library; every check closes the handle it opened.
#include "testing/LogCollector.h"
#include "testing/ProcessMemory.h"
#include "resource/ResourceErrors.h"
#include "resource/tests/ResourceTestSupport.h"

namespace {

using resource_test::FakeRudTest;
using resource_test::TestResManager;
using resource_test::texts;
using testing_util::FakeRudCall;
using testing_util::LogCollector;

class IdentityCheckTest : public FakeRudTest {
protected:
    void SetUp() override {
        FakeRudTest::SetUp();
        manager_.init("LUM_SDK", false, false);
    }
    void TearDown() override {
        // Every handle opened is closed again; only registerURL keeps what it opens.
        size_t opened = 0;
        for (const FakeRudCall& call : fake_.calls("rud_open")) opened += call.get("handle") != "0" ? 1 : 0;
        EXPECT_EQ(opened - keptOpen_, fake_.calls("rud_close").size());
    }

    TestResManager manager_;
    size_t keptOpen_ = 0;
};

TEST_F(IdentityCheckTest, RoleDecisions) {
    // user u1: level 1 on ""; u2: level 2 on K; u3: level 3 on K.
    fake_.script("roles u1 1:");
    fake_.script("roles u2 2:K");
    fake_.script("roles u3 3:K");
    struct Case {
        const char* user;
        const char* consumer;
        int required;
        const char* owner;
        bool allowed;
    } cases[] = {
        {"u1", "K", 1, "", true},
        {"u1", "any", 3, "", true},
        {"u1", "K", 2, "other", true},
        {"u1", "K", 3, "other", true},
        {"u1", "K", 1, "other", false},
        {"u2", "K", 2, "", true},
        {"u2", "K", 3, "other", true},
        {"u2", "K", 3, "u2", true},
        {"u2", "L", 3, "", false},
        {"u2", "K", 2, "other", false},
        {"u2", "K", 2, "u2", true},
        {"u2", "K", 1, "", false},
        {"u2", "k", 2, "", false},
        {"u3", "K", 3, "", true},
        {"u3", "K", 3, "u3", true},
        {"u3", "K", 3, "other", false},
        {"u3", "K", 2, "", false},
    };
    for (const Case& c : cases) {
        const int32_t result = manager_.checkUserRole(c.user, c.consumer, c.required, c.owner);
        EXPECT_EQ(c.allowed ? 0 : resmngr::RES_NO_ROLE, result)
            << c.user << " on " << c.consumer << " level " << c.required << " owner '" << c.owner << "'";
        if (!c.allowed) {
            EXPECT_EQ((std::vector<std::string>{c.user, c.consumer}), texts(lastError()->getArguments()));
        }
    }
    // Every role array handed out was freed.
    EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), fake_.calls("rud_free_role_array").size());
}

TEST_F(IdentityCheckTest, ASecondRoleCanAllowWhatTheFirstDoesNot) {
    fake_.script("roles u 3:K 2:L 2:K");
    EXPECT_EQ(0, manager_.checkUserRole("u", "K", 3, "x"));
    std::vector<ACE_CString> consumers;
    EXPECT_EQ(0, manager_.checkUserRole(consumers, "u", 2));
    EXPECT_EQ((std::vector<ACE_CString>{"L", "K"}), consumers);
    consumers.clear();
    EXPECT_EQ(0, manager_.checkUserRole(consumers, "u", 0));
    EXPECT_EQ((std::vector<ACE_CString>{"K", "L", "K"}), consumers);

    fake_.script("roles admin 1:");
    consumers.clear();
    EXPECT_EQ(0, manager_.checkUserRole(consumers, "admin", 0));
    EXPECT_EQ(std::vector<ACE_CString>{""}, consumers);
}

TEST_F(IdentityCheckTest, RoleQueriesThatFail) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getWarn());
    std::vector<ACE_CString> consumers;
    EXPECT_EQ(resmngr::RES_NO_ROLE, manager_.checkUserRole("nobody", "K", 3, ""));
    EXPECT_EQ(resmngr::RES_NO_ROLE, manager_.checkUserRole(consumers, "nobody", 0));
    EXPECT_EQ(std::vector<std::string>{"nobody"}, texts(lastError()->getArguments()));

    fake_.script("answer rud_getroles4user -1 12");
    EXPECT_EQ(resmngr::RES_ROLE_QUERY_FAILED, manager_.checkUserRole("u", "K", 3, ""));
    EXPECT_EQ((std::vector<std::string>{"u", "rud_getroles4user()", "fake rud error 12"}),
              texts(lastError()->getArguments()));
    fake_.script("answer rud_open 1 0");
    EXPECT_EQ(resmngr::RES_ROLE_QUERY_FAILED, manager_.checkUserRole(consumers, "u", 0));
    EXPECT_EQ("call_rud_open()", texts(lastError()->getArguments())[1]);
    EXPECT_TRUE(consumers.empty());
    // Each failure is logged at WARN in the error form.
    std::vector<std::string> warnings = log.messagesAt("WARN");
    ASSERT_EQ(4u, warnings.size());
    EXPECT_EQ(0u, warnings[0].find("Code[S33014]: ")) << warnings[0];
}

TEST_F(IdentityCheckTest, ConsumerAndRequirementChecks) {
    EXPECT_EQ(0, manager_.checkResReq(""));
    EXPECT_EQ(0, manager_.checkResReq("any"));
    EXPECT_TRUE(fake_.calls().empty());
    EXPECT_EQ(0, manager_.checkResReq("ANY"));
    std::vector<FakeRudCall> verified = fake_.calls("rud_verifyresreq");
    ASSERT_EQ(1u, verified.size());
    EXPECT_EQ("ANY", verified[0].get("requirement"));
    fake_.script("answer rud_verifyresreq -1 30");
    EXPECT_EQ(resmngr::RES_REQUIREMENT_REFUSED, manager_.checkResReq("select[x]"));
    EXPECT_EQ((std::vector<std::string>{"select[x]", "fake rud error 30"}), texts(lastError()->getArguments()));

    EXPECT_EQ(0, manager_.checkConsumer("/a/b", "g1"));
    EXPECT_EQ("/a/b", fake_.calls("rud_verifyconsumerpath")[0].get("consumerPath"));
    EXPECT_EQ("g1", fake_.calls("rud_verifyconsumerpath")[0].get("resourceGroup"));
    fake_.script("answer rud_verifyconsumerpath -1 31");
    EXPECT_EQ(resmngr::RES_CONSUMER_REFUSED, manager_.checkConsumer("/a/c", "g1"));
    EXPECT_EQ((std::vector<std::string>{"/a/c", "g1", "fake rud error 31"}), texts(lastError()->getArguments()));
    fake_.script("answer rud_open 1 0");
    EXPECT_EQ(resmngr::RES_CONSUMER_REFUSED, manager_.checkConsumer("/a/c", "g1"));
}

TEST_F(IdentityCheckTest, HostGroupsSplitAtEveryBlank) {
    fake_.script("hostgroup g1 a b  c ");
    std::vector<ACE_CString> hosts;
    EXPECT_EQ(0, manager_.getHostGroupInfo("g1", hosts));
    EXPECT_EQ((std::vector<ACE_CString>{"a", "b", "", "c"}), hosts);
    EXPECT_EQ("g1", fake_.calls("rud_gethostgroupinfo")[0].get("group"));

    // Each answer is freed: a thousand more leave the heap as it was.
    const uint64_t before = testing_util::heapBytesInUse();
    for (int i = 0; i < 1000; ++i) {
        hosts.clear();
        manager_.getHostGroupInfo("g1", hosts);
    }
    EXPECT_LT(testing_util::heapBytesInUse(), before + 16 * 1024);

    hosts.clear();
    EXPECT_EQ(0, manager_.getHostGroupInfo("unknown", hosts));
    EXPECT_TRUE(hosts.empty());
    fake_.script("answer rud_open 1 0");
    EXPECT_EQ(resmngr::RES_REQUIREMENT_REFUSED, manager_.getHostGroupInfo("g1", hosts));
    EXPECT_EQ("g1", texts(lastError()->getArguments())[0]);
}

TEST_F(IdentityCheckTest, RegisterURLStopsAtTheFirstRefusal) {
    fake_.script("answer rud_register2 0 0");
    fake_.script("answer rud_register2 -1 24");
    EXPECT_EQ(resmngr::RES_REGISTER_REFUSED,
              manager_.registerURL({"LUM_SDK", "LUM_ADMIN", "LUM_ORK"}, {"tcp://h:1", "h:2", "tcp://h:3"}));
    EXPECT_EQ((std::vector<std::string>{"LUM_ADMIN", "NULL", "h:2", "", "fake rud error 24"}),
              texts(lastError()->getArguments()));
    std::vector<FakeRudCall> registrations = fake_.calls("rud_register2");
    ASSERT_EQ(2u, registrations.size());
    EXPECT_EQ("LUM_SDK", registrations[0].get("name"));
    EXPECT_EQ("tcp://h:1", registrations[0].get("description"));
    EXPECT_EQ("LUM_ADMIN", registrations[1].get("name"));
    // No logon, and the first registration stays: its handle is not closed.
    EXPECT_TRUE(fake_.calls("rud_logon").empty());
    std::vector<FakeRudCall> closes = fake_.calls("rud_close");
    ASSERT_EQ(1u, closes.size());
    EXPECT_EQ(fake_.calls("rud_open")[1].get("handle"), closes[0].get("handle"));
    keptOpen_ = 1;

    EXPECT_EQ(0, manager_.registerURL({"BAX_DEPLOY"}, {"tcp://h:4"}));
    keptOpen_ = 2;
}

}  // namespace
