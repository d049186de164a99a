// Access control against the fake orchestration library: role levels by
// request kind, exact consumer paths, resource groups and target hosts.
#include "servers/repositoryService/bax/BaxErrors.h"
#include "platform/guard/tests/FakePluginScript.h"
#include "testing/FakeRud.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "testing/ScopedEnv.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const int32_t NO_ROLE = static_cast<int32_t>(0x890080f6u);
const int32_t ROLES_UNREADABLE = static_cast<int32_t>(0x890080f7u);

class AccessControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override {
        if (!testing_util::FakeRud::loaded()) GTEST_SKIP() << "needs the fake orchestration library";
        vor::setLastError(nullptr);
    }

    // 0, or the code with the last error's code checked against it.
    int32_t permission(const char* user, const char* consumer, int32_t kind) {
        const int32_t result = service.checkPermission(user, consumer, kind, "");
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (result < 0) {
            EXPECT_TRUE(error);
            if (error) {
                EXPECT_EQ(result, error->getCode());
            }
        }
        return result;
    }

    testing_util::FakeRud rud;
    RepositoryService service;
};

struct PermissionCase {
    const char* name;
    const char* roles;  // the fake's role line for "u"
    const char* consumer;
    std::vector<int32_t> granted;  // kinds 1 to 10 that pass
};

void PrintTo(const PermissionCase& c, std::ostream* out) { *out << c.name; }

class PermissionTest : public AccessControlTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionTest, GrantsExactlyTheKindsOfTheRole) {
    const PermissionCase& c = GetParam();
    rud.script(std::string("roles u ") + c.roles);
    for (int32_t kind = 1; kind <= 10; ++kind) {
        const bool granted = std::find(c.granted.begin(), c.granted.end(), kind) != c.granted.end();
        EXPECT_EQ(granted ? 0 : NO_ROLE, permission("u", c.consumer, kind)) << "kind " << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roles, PermissionTest,
    ::testing::Values(PermissionCase{"LevelOneElsewhereGrantsAll", "1:/Other", "/A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      PermissionCase{"LevelTwoOnTheConsumer", "2:/A", "/A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      PermissionCase{"LevelThreeListsAndQueries", "3:/A", "/A", {4, 8, 9, 10}},
                      PermissionCase{"ParentPathGrantsNothing", "2:/A", "/A/B", {}},
                      PermissionCase{"NoRole", "", "/A", {}}),
    [](const ::testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.name); });

TEST_F(AccessControlTest, KindsMapToLevels) {
    const int expected[] = {0, 2, 2, 2, 3, 2, 2, 2, 3, 3, 3, 0};
    for (int32_t kind = 0; kind <= 11; ++kind) EXPECT_EQ(expected[kind], RepositoryService::requiredLevel(kind));
}

TEST_F(AccessControlTest, UnreadableRolesAreRefusedWithTheirOwnCode) {
    rud.script("answer rud_getroles4user -1 7");
    EXPECT_EQ(ROLES_UNREADABLE, permission("u", "/A", 4));
}

TEST_F(AccessControlTest, ConsumerIdsOfAUser) {
    rud.script("roles u 2:/A 3:/B");
    std::vector<ACE_CString> ids;
    EXPECT_EQ(0, service.getConsumerIdsForUser("u", ids));
    EXPECT_EQ((std::vector<ACE_CString>{"/A", "/B"}), ids);
    std::vector<ACE_CString> none;
    EXPECT_EQ(NO_ROLE, service.getConsumerIdsForUser("nobody", none));
    EXPECT_EQ(nullptr, vor::takeLastError());
}

TEST_F(AccessControlTest, GroupsAndTargetHosts) {
    rud.script("hostgroup InternalResourceGroup node1.example.com localhost");
    rud.script("hostgroup Empty ");
    EXPECT_EQ(0, service.checkResourceGroup("InternalResourceGroup"));
    EXPECT_EQ(bax::GROUP_HAS_NO_HOSTS, service.checkResourceGroup("Empty"));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ(vor::ArgList{"Empty"}, error->getArguments());
    // The short name without a lookup, an address by lookup.
    EXPECT_EQ(0, service.checkHostName("NODE1"));
    EXPECT_EQ(0, service.checkHostName("127.0.0.1"));
    EXPECT_EQ(bax::HOST_NOT_IN_CLUSTER, service.checkHostName("node2.invalid"));
    error.reset(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ(vor::ArgList{"node2.invalid"}, error->getArguments());
}

TEST_F(AccessControlTest, AnEmptyInternalGroupRefusesEveryHost) {
    EXPECT_EQ(bax::GROUP_HAS_NO_HOSTS, service.checkHostName("node1"));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    EXPECT_EQ(vor::ArgList{"InternalResourceGroup"}, error->getArguments());
}

TEST_F(AccessControlTest, HostNamesCompare) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {{"node1", "NODE1", true},
                 {"node1", "node1.example.com", true},
                 {"NODE1.example.com", "node1", true},
                 {"node1", "node2", false},
                 {"", "node1", false},
                 {"no-such-host-a.invalid", "no-such-host-b.invalid", false},
                 {"no-such-host.invalid", "no-such-host.invalid", true},
                 {"127.0.0.1", "localhost", true}};
    for (const Case& c : cases) EXPECT_EQ(c.same, RepositoryService::compareHostName(c.a, c.b)) << c.a << " " << c.b;
}

TEST_F(AccessControlTest, AFailedConsumerCheckLeavesNoLastError) {
    rud.script("answer rud_verifyconsumerpath -1 3");
    EXPECT_GT(0, service.checkConsumerId("/A", "g"));
    EXPECT_EQ(nullptr, vor::takeLastError());
}

// The log-on's token check goes through the service's security server, here
// on the scripted plug-in: accepted, refused, not accepted, and accepted
// without a user name, which logs no one on.
TEST_F(AccessControlTest, AuthenticateAnswersThroughTheSecurityServer) {
    testing_util::ScopedEnv plugin("ANK_SEC_PLUGIN", "sec_fake_scripted");
    fake_plugin::reset();
    RepositoryService started;
    started.init(0, 1, 1);
    started.startUp();
    const struct {
        int answer;
        const char* remoteUser;
        int32_t expected;
    } cases[] = {
        {9, "alice", 0},
        {11, "alice", static_cast<int32_t>(0x91015f98u)},
        {10, "", static_cast<int32_t>(0x91015f99u)},
        {9, "", static_cast<int32_t>(0x91015f9eu)},
    };
    for (const auto& c : cases) {
        fake_plugin::Script script;
        script.answers = {{7, c.answer}};
        script.remoteUser = c.remoteUser;
        script.reply = c.expected == 0 ? "answer" : "";
        fake_plugin::reset(script);
        ACE_CString answerToken = "before";
        ACE_CString user;
        EXPECT_EQ(c.expected, started.authenticate("token", answerToken, user)) << c.answer << c.remoteUser;
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (c.expected == 0) {
            EXPECT_STREQ("alice", user.c_str());
            EXPECT_STREQ("answer", answerToken.c_str());
        } else {
            ASSERT_TRUE(error) << c.answer;
            EXPECT_EQ(c.expected, error->getCode());
            EXPECT_STREQ("before", answerToken.c_str()) << "a failed check leaves the answer token";
        }
        EXPECT_EQ(1u, fake_plugin::count("server_start"));
    }
    started.shutdown();
    // The messaging layer ends after the service, as in the daemon: the closed
    // listener's last callbacks still run on the driver's threads, and the
    // driver's end waits for them (left running, they met the loggers that the
    // process's exit destroys).
    tranzo::fini();
    EXPECT_TRUE(fake_plugin::count("server_finalize") == 1 && fake_plugin::count("finalize") == 1);
}

}  // namespace
