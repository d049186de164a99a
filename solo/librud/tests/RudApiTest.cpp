#include "solo/librud/rud.h"

#include "platform/guard/GuardChecks.h"
#include "testing/GuardUsers.h"
#include "base/KeloI18n.h"
#include "testing/ProcessMemory.h"
#include "testing/Regex.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "platform/guard/UsersFile.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"
#include "platform/guard/guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::ScopedEnv;

// The answer as a string, or "<null>"; frees it the way callers do.
std::string confParam(const char* name) {
    char* value = rud_getconfparam(name, 0);
    std::string text = value ? value : "<null>";
    rud_free_string(&value);
    EXPECT_EQ(nullptr, value);
    return text;
}

TEST(RudConfParamTest, AnswersTheEnvironment) {
    struct Case {
        const char* variable;
        const char* value;  // null: unset
        const char* asked;
        const char* expected;
    } cases[] = {
        {"ANK_LIBDIR", "/opt/kelo/lib", "ANK_LIBDIR", "/opt/kelo/lib"},
        {"ANK_LIBDIR", nullptr, "ANK_LIBDIR", "<null>"},
        {"ANK_SEC_PLUGIN", nullptr, "ANK_SEC_PLUGIN", "sec_kelo_default"},
        {"ANK_SEC_PLUGIN", "", "ANK_SEC_PLUGIN", ""},
        {"ANK_SEC_PLUGIN", "mine", "ANK_SEC_PLUGIN", "mine"},
        {"ank_sec_plugin", nullptr, "ank_sec_plugin", "<null>"},
    };
    for (const Case& c : cases) {
        ScopedEnv env(c.variable, c.value);
        EXPECT_EQ(c.expected, confParam(c.asked)) << c.asked << "=" << (c.value ? c.value : "(unset)");
    }
}

TEST(RudConfParamTest, EachAnswerIsANewCopy) {
    ScopedEnv env("ANK_EVENT_MASK", "LOG_INFO");
    char* first = rud_getconfparam("ANK_EVENT_MASK", 0);
    char* second = rud_getconfparam("ANK_EVENT_MASK", 0);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_NE(std::getenv("ANK_EVENT_MASK"), first);
    rud_free_string(&first);
    rud_free_string(&second);
}

TEST(RudConfParamTest, NullNameAndNullFreesAreHarmless) {
    EXPECT_EQ(nullptr, rud_getconfparam(nullptr, 0));
    rud_free_string(nullptr);
    char* none = nullptr;
    rud_free_string(&none);
    EXPECT_EQ(nullptr, none);
}

TEST(RudHandleTest, OpenUnameVerifyClose) {
    int unused = 0;
    rud_handle* handle = rud_open(&unused);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(nullptr, rud_uname(handle));
    EXPECT_EQ(0, rud_verifyconsumerpath(handle, "invalid", ""));
    EXPECT_EQ(0, rud_verifyconsumerpath(nullptr, nullptr, nullptr));
    rud_close(handle);
    rud_close(nullptr);
}

TEST(RudHandleTest, OpenClearsTheErrorNumber) {
    *__rud_errno_location() = 19;
    rud_handle* handle = rud_openbyname("any", 0);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(0, *__rud_errno_location());
    rud_close(handle);
}

TEST(RudErrnoTest, EachThreadKeepsItsOwnErrorNumber) {
    // A failure on one thread is still there after another thread succeeded.
    int32_t seen = -5;
    int32_t* otherAddress = nullptr;
    std::thread failing([&] {
        EXPECT_EQ(-1, rud_register(nullptr, nullptr, nullptr, nullptr));
        otherAddress = __rud_errno_location();
        std::thread succeeding([] {
            rud_handle* handle = rud_open(nullptr);
            EXPECT_EQ(0, *__rud_errno_location());
            rud_close(handle);
        });
        succeeding.join();
        seen = *__rud_errno_location();
    });
    failing.join();
    EXPECT_EQ(1, seen);
    EXPECT_NE(otherAddress, __rud_errno_location());
}

TEST(RudStrerrorTest, MatchesTheTable) {
    struct Case {
        int32_t error;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "Bad arguments for APIs"},
        {12, "Unrecognized user"},
        {19, "Unregistered client"},
        {23, "No allocation id can be used now"},
        {24, "Recoverable client name in use"},
        {28, "Check the agent.HOSTNAME.log log file on target host for root cause of the problem"},
        {52, "rud user name is in use"},
        {53, " rud user is not granted the role"},
        {54, " consumer has non-zero workload "},
        {57, " invalid policy configuration "},
        {58, " No execution user defined "},
        {59, "Unknown RUD error"},
        {94, "Unknown RUD error"},
        {-1, "Unknown RUD error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, rud_strerror(c.error)) << c.error;
    // Every number from 0 to 58 has its own text, and only those numbers.
    std::set<std::string> texts;
    for (int32_t e = 0; e <= 58; ++e) {
        EXPECT_STRNE("Unknown RUD error", rud_strerror(e)) << e;
        texts.insert(rud_strerror(e));
    }
    EXPECT_EQ(59u, texts.size());
}

TEST(RudTextsTest, HostStateBits) {
    struct Case {
        int32_t bits;
        const char* text;
    } cases[] = {
        {0, "None"},
        {8192, "None"},
        {5, "mox is unavailable; Jex hangs or cannot start"},
        {16 | 4096, "Host is locked by cluster administrator; Scavenging agent closes and reclaims host"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, hostsbit2str(c.bits)) << c.bits;
    std::string all = hostsbit2str(0x1fff);
    EXPECT_EQ(0u, all.find("mox is unavailable; Jex is unavailable"));
    EXPECT_EQ(12, std::count(all.begin(), all.end(), ';'));
    EXPECT_STREQ("none", rud_strexitreason(3));
}

TEST(RudFixedAnswersTest, SecurityAndQueriesGiveTheirFixedAnswers) {
    char* user = nullptr;
    EXPECT_EQ(0, rud_getlogonuser(nullptr, &user));
    ASSERT_NE(nullptr, user);
    EXPECT_STREQ("", user);
    rud_free_string(&user);

    EXPECT_EQ(0, rud_logoff(nullptr));
    EXPECT_EQ(0, rud_refreshcredential(nullptr, nullptr));
    EXPECT_EQ(0, rud_verifyresreq(nullptr, "select[type==any]"));
    EXPECT_EQ(0, rud_mutex_create(nullptr));
    EXPECT_EQ(0, rud_mutex_lock(nullptr));
    EXPECT_EQ(0, rud_mutex_unlock(nullptr));
    EXPECT_EQ(0, rud_get_avail_resources_for_consumer(nullptr, "c", nullptr));
    EXPECT_EQ(0, rud_getconsumertree(nullptr, "c", nullptr));
    EXPECT_EQ(0, rud_getconsumerhosts(nullptr, "c", nullptr));
    *__rud_errno_location() = 7;
    EXPECT_EQ(-1, rud_getconsumerallocinfo(nullptr, "c", nullptr));
    EXPECT_EQ(7, *__rud_errno_location());
}

// Logons and roles from the stack's users file: alice with two roles, Admin
// with the cluster role, bob with none.
class RudUsersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ::mkdir(dir_.file("conf").c_str(), 0700));
        ASSERT_EQ(SEC_OK, sec_finalize());  // the default plug-in reads this test's users folder
        add("alice", "alice-pw", {{2, "/SampleApplications"}, {3, "/Other"}});
        add("Admin", "admin-pw", {{1, ""}});
        add("bob", "bob-pw", {});
    }
    void add(const std::string& name, const std::string& password, const std::vector<guard::Role>& roles) {
        guard::UserRecord user{name, roles};
        std::string error;
        ASSERT_EQ(guard::AddResult::Added, guard::addUser(guard::usersFilePath(), user, false, error)) << error;
        ASSERT_TRUE(ankdefault::storeUser(dir_.file("conf"), name, password, error)) << error;
    }
    void TearDown() override { sec_finalize(); }
    // The roles as "level=name" texts, or the count when it is negative; the
    // array is freed as a caller would free it.
    static std::vector<std::string> roles(const char* user) {
        rud_role* roles = reinterpret_cast<rud_role*>(&roles);
        int count = rud_getroles4user(nullptr, user, &roles);
        if (count < 0) {
            EXPECT_EQ(nullptr, roles);
            return {std::to_string(count)};
        }
        std::vector<std::string> found;
        for (int i = 0; i < count; ++i) found.push_back(std::to_string(roles[i].level) + "=" + roles[i].name);
        rud_free_role_array(roles, count);
        return found;
    }

    testing_util::TempDir dir_;
    ScopedEnv home_{"KELO_HOME", dir_.path().c_str()};
};

TEST_F(RudUsersTest, RolesOfAUserComeFromTheUsersFile) {
    EXPECT_EQ((std::vector<std::string>{"2=/SampleApplications", "3=/Other"}), roles("alice"));
    EXPECT_EQ((std::vector<std::string>{"1="}), roles("Admin"));
    EXPECT_TRUE(roles("bob").empty());
    EXPECT_TRUE(roles("nobody").empty());
    EXPECT_TRUE(roles(nullptr).empty());
    EXPECT_EQ(-1, rud_getroles4user(nullptr, "alice", nullptr));
    EXPECT_EQ(1, *__rud_errno_location());

    ASSERT_EQ(0, ::chmod(guard::usersFilePath().c_str(), 0644));
    EXPECT_EQ((std::vector<std::string>{"-1"}), roles("alice")) << "a users file open to others is not used";
    EXPECT_EQ(42, *__rud_errno_location());
    ScopedEnv noHome("KELO_HOME", nullptr);
    EXPECT_EQ((std::vector<std::string>{"-1"}), roles("alice"));
}

TEST_F(RudUsersTest, FreeingTheRolesGivesTheirMemoryBack) {
    roles("alice");
    const uint64_t before = testing_util::heapBytesInUse();
    for (int i = 0; i < 2000; ++i) roles("alice");
    EXPECT_LT(testing_util::heapBytesInUse(), before + 16 * 1024) << "each role check keeps its block";
}

TEST_F(RudUsersTest, UsersLogOnWithTheirPasswordAndTheServiceWithout) {
    struct Case {
        const char* user;
        const char* password;
        int expected;
    } cases[] = {
        {"alice", "alice-pw", 0},      {"Admin", "admin-pw", 0},      {nullptr, nullptr, 0},
        {"", nullptr, 0},              {"alice", "admin-pw", -1},     {"alice", nullptr, -1},
        {"alice", "", -1},             {"nobody", "alice-pw", -1},
    };
    for (const Case& c : cases) {
        char* credential = nullptr;
        *__rud_errno_location() = 0;
        EXPECT_EQ(c.expected, rud_logon(nullptr, c.user, c.password, &credential))
            << (c.user ? c.user : "<null>");
        if (c.expected == 0) {
            ASSERT_NE(nullptr, credential);
            // A user's logon gets the opaque text; the service logon of a
            // stack without a service credential an empty one.
            EXPECT_EQ(c.user && *c.user ? 1u : 0u, std::string(credential).size());
            // Nothing authorises on it: the token check of the stack's
            // services refuses it (as it refuses the empty one).
            std::string user;
            EXPECT_NE(0, guard::verifyToken(credential, std::strlen(credential), user));
            EXPECT_EQ("", user);
        } else {
            EXPECT_EQ(nullptr, credential);
            EXPECT_EQ(43, *__rud_errno_location());
        }
        rud_free_string(&credential);
    }
    // The service logon does not need the users at all.
    ASSERT_EQ(0, ::unlink(dir_.file("conf/users.xml").c_str()));
    char* credential = nullptr;
    EXPECT_EQ(0, rud_logon(nullptr, nullptr, nullptr, &credential));
    rud_free_string(&credential);
    EXPECT_EQ(-1, rud_logon(nullptr, "alice", "alice-pw", &credential));
}

TEST_F(RudUsersTest, TheServiceLogonGivesAFreshTokenOfTheStacksServiceCredential) {
    const std::string file = dir_.file("conf/service.credential");
    testing_util::writeClientCredential(file, "Admin", "admin-pw");
    std::string tokens[2];
    for (std::string& token : tokens) {
        char* credential = nullptr;
        ASSERT_EQ(0, rud_logon(nullptr, nullptr, nullptr, &credential));
        ASSERT_NE(nullptr, credential);
        token = credential;
        rud_free_string(&credential);
        // The stack's services accept it as the service user's.
        std::string user;
        EXPECT_EQ(0, guard::verifyToken(token.data(), token.size(), user));
        EXPECT_EQ("Admin", user);
        EXPECT_EQ(std::string::npos, token.find("admin-pw"));
    }
    EXPECT_NE(tokens[0], tokens[1]);

    // A credential file that is there but cannot be used refuses the logon.
    const struct {
        const char* what;
        std::string content;
        mode_t mode;
    } refused[] = {
        {"open to others", "Admin\nadmin-pw\n", 0644},
        {"malformed", "Admin\n", 0600},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        testing_util::writeFile(file, c.content);
        ASSERT_EQ(0, ::chmod(file.c_str(), c.mode));
        char* credential = nullptr;
        *__rud_errno_location() = 0;
        EXPECT_EQ(-1, rud_logon(nullptr, nullptr, nullptr, &credential));
        EXPECT_EQ(nullptr, credential);
        EXPECT_EQ(43, *__rud_errno_location());
    }
}

TEST(RudCatalogueTest, EveryLoggedMessageHasAText) {
    std::ifstream header(RUD_MESSAGES_HEADER);
    std::string line;
    testing_util::Regex id(R"(=\s*(65\d{3}),)");
    testing_util::RegexMatch m;
    std::set<int32_t> ids;
    while (std::getline(header, line))
        if (testing_util::regexSearch(line, m, id)) ids.insert(std::stoi(m[1]));
    ASSERT_GE(ids.size(), 40u);
    ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    for (int32_t messageId : ids) EXPECT_NE(0u, vor::messageText(messageId).length()) << messageId;
}

}  // namespace
