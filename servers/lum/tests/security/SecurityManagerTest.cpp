// The director's security manager: permissions from the roles the fake
// orchestration library answers, tokens through the real security library
// with its default plug-in, and the manager's lock.
#include "testing/ErrorExpectations.h"
#include "testing/FakeRud.h"
#include "platform/guard/GuardChecks.h"
#include "testing/GuardUsers.h"
#include "servers/lum/security/KeloSecurityManager.h"
#include "testing/LogCollector.h"
#include "resource/ResourceErrors.h"
#include "testing/ScopedEnv.h"
#include "security/SecurityErrors.h"
#include "testing/TempDir.h"
#include "security/VorSecurityClient.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

const int32_t DENIED = resmngr::RES_NO_ROLE;

class SecurityManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new TempDir();
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, home_->path(), "alice", "alice-pw", {"2=/C"}));
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(0, manager.init()); }
    void TearDown() override { manager.shutDown(); }

    static std::string tokenOf(const std::string& user, const std::string& password,
                               const std::string& lifetime = "") {
        std::string token;
        EXPECT_EQ(0, guard::makeToken(user, password, token, lifetime));
        return token;
    }
    static VorData data(const std::string& text) { return VorData(text.data(), static_cast<uint32_t>(text.size())); }
    static std::string text(const VorData& data) { return std::string(data.data(), data.length()); }

    // Alice's credential as her client keeps it after a log-on that asked
    // for one (the reply stepped and saved).
    std::string credentialOfAlice() {
        VorSecurityClient client("alice", "alice-pw", "480");
        EXPECT_EQ(0, client.initialize());
        std::string token;
        EXPECT_EQ(0, client.start(token));
        VorData reply;
        ACE_CString user;
        EXPECT_EQ(0, manager.authenticate(data(token), reply, user));
        EXPECT_EQ(0, client.logon(reply));
        VorData credential;
        EXPECT_EQ(0, client.getCredential(credential));
        client.finalizeClient();
        return text(credential);
    }

    static TempDir* home_;
    ScopedEnv keloHome_{"KELO_HOME", home_->path().c_str()};
    ScopedEnv conf_{"ANK_SEC_CONF", nullptr};  // the stack folder's users
    ScopedEnv cache_{"ANKCC_FILE", (home_->path() + "/secankcc").c_str()};
    ScopedEnv plugin_{"ANK_SEC_PLUGIN", nullptr};  // the default plug-in
    testing_util::FakeRud rud;
    KeloSecurityManager manager;
};

TempDir* SecurityManagerTest::home_ = nullptr;

TEST(SecurityActionTest, EachKindRequiresItsLevel) {
    const int32_t levels[] = {0, 1, 2, 2, 2, 2, 3, 2, 3, 3, 3, 1, 3, 0};  // kinds 0 to 13
    for (int32_t kind = 0; kind <= 13; ++kind) EXPECT_EQ(levels[kind], SecurityAction(kind).roleLevel()) << kind;
    EXPECT_EQ(0, SecurityAction(-1).roleLevel());
}

// Kinds 0, 1, 2, 9, 11, 13, -1 (levels 0, 1, 2, 3, 1, 0, 0) on consumer /C
// for user U, per role the user holds and owner: 'Y' granted, '-' refused.
TEST_F(SecurityManagerTest, PermissionTable) {
    const int32_t kinds[] = {0, 1, 2, 9, 11, 13, -1};
    const struct {
        const char* role;
        const char* owner;
        const char* granted;
    } cases[] = {
        // A cluster administrator passes everything but an owned level-0 or
        // level-1 kind of another user.
        {"1:", "", "YYYYYYY"},
        {"1:", "U", "YYYYYYY"},
        {"1:", "V", "--YY---"},
        // Level 2 in the consumer: kinds of level 2 and 3, any owner for 3.
        {"2:/C", "", "--YY---"},
        {"2:/C", "U", "--YY---"},
        {"2:/C", "V", "---Y---"},
        // Level 3 in the consumer: level-3 kinds, and an owner must be U.
        {"3:/C", "", "---Y---"},
        {"3:/C", "U", "---Y---"},
        {"3:/C", "V", "-------"},
        // A role in another consumer grants nothing here.
        {"3:/D", "", "-------"},
        {"3:/D", "U", "-------"},
        {"3:/D", "V", "-------"},
    };
    for (const auto& c : cases) {
        rud.script(std::string("roles U ") + c.role);
        for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
            SCOPED_TRACE(std::string(c.role) + " owner '" + c.owner + "' kind " + std::to_string(kinds[i]));
            const int32_t result = manager.checkPermission("U", "/C", SecurityAction(kinds[i]), c.owner);
            if (c.granted[i] == 'Y') {
                EXPECT_EQ(0, result);
            } else {
                EXPECT_EQ(DENIED, result);
                const RaisedError last = lastError();
                EXPECT_EQ(DENIED, last.code);
                EXPECT_EQ((std::vector<std::string>{"U", "/C"}), last.arguments);
            }
        }
    }
}

TEST_F(SecurityManagerTest, ARoleQueryThatFailsIsItsOwnError) {
    rud.script("roles U 1:");
    rud.script("answer rud_getroles4user -1 5");
    EXPECT_EQ(resmngr::RES_ROLE_QUERY_FAILED,
              manager.checkPermission("U", "/C", SecurityAction(SecurityAction::CONNECT_CLIENT), ""));
    EXPECT_EQ(resmngr::RES_ROLE_QUERY_FAILED, lastError().code);
    // The next query is answered again.
    EXPECT_EQ(0, manager.checkPermission("U", "/C", SecurityAction(SecurityAction::CONNECT_CLIENT), ""));
}

TEST_F(SecurityManagerTest, UserConsumersFollowTheLevelInTheLayersOrder) {
    rud.script("roles U 3:/A 1: 2:/B 3:/C");
    const struct {
        int32_t kind;
        std::vector<std::string> consumers;
    } cases[] = {
        {0, {"/A", "", "/B", "/C"}},   // level 0: every role
        {13, {"/A", "", "/B", "/C"}},  // level 0 as well
        {9, {"/A", "", "/B", "/C"}},   // level 3
        {2, {"", "/B"}},               // level 2
        {1, {""}},                     // level 1
    };
    for (const auto& c : cases) {
        std::vector<ACE_CString> found;
        found.push_back("kept");
        ASSERT_EQ(0, manager.getUserConsumers(found, "U", SecurityAction(c.kind))) << c.kind;
        std::vector<std::string> texts;
        for (const ACE_CString& consumer : found) texts.push_back(consumer.c_str());
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.consumers.begin(), c.consumers.end());
        EXPECT_EQ(expected, texts) << c.kind;
    }
    std::vector<ACE_CString> none;
    EXPECT_EQ(DENIED, manager.getUserConsumers(none, "Nobody", SecurityAction(0)));
    EXPECT_TRUE(none.empty());
}

TEST_F(SecurityManagerTest, TokensAreCheckedByTheSecurityLibraryAndNeverLogged) {
    testing_util::LogCollector log(log4cxx::Logger::getRootLogger());
    testing_util::LogCollector own("lum.security.KeloSecurityManager");

    const std::string good = tokenOf("alice", "alice-pw");
    VorData credential;
    ACE_CString user;
    EXPECT_EQ(0, manager.authenticate(data(good), credential, user));
    EXPECT_STREQ("alice", user.c_str());
    EXPECT_EQ("O", text(credential)) << "no lifetime asked: the bare acceptance";
    // Asked for, a credential comes back in the reply.
    VorData issued;
    EXPECT_EQ(0, manager.authenticate(data(tokenOf("alice", "alice-pw", "480")), issued, user));
    EXPECT_EQ(0u, text(issued).find("O<")) << text(issued);

    const std::string bad = tokenOf("alice", "wrong-pw");
    for (const std::string& refused : {bad, std::string()}) {
        SCOPED_TRACE(refused.empty() ? "empty token" : "wrong password");
        VorData answer = data("before");
        ACE_CString nobody;
        EXPECT_EQ(vor_security::TOKEN_REFUSED, manager.authenticate(data(refused), answer, nobody));
        EXPECT_EQ(vor_security::TOKEN_REFUSED, lastError().code);
        EXPECT_STREQ("", nobody.c_str());
        EXPECT_EQ("F", text(answer)) << "the refusal's status byte goes back to the client";
    }
    ASSERT_TRUE(own.contains("DEBUG", "KeloSecurityManager::authenticate(): "));
    // No part of a token or credential reaches any logger.
    const auto proofOf = [](const std::string& token) {
        const size_t start = token.find('>', token.find("<Password")) + 1;
        return token.substr(start, token.find("</Password>") - start);
    };
    for (const auto& line : log.lines()) {
        EXPECT_EQ(std::string::npos, line.message.find(proofOf(bad))) << line.message;
        EXPECT_EQ(std::string::npos, line.message.find(proofOf(good))) << line.message;
        EXPECT_EQ(std::string::npos, line.message.find("CredentialToken")) << line.message;
    }
}

// The lock is the manager's own; a test reaches it through a subclass.
class HeldSecurityManager : public KeloSecurityManager {
public:
    std::recursive_mutex& lock() { return m_lock; }
};

TEST_F(SecurityManagerTest, ASecondCallerWaitsForTheLockAndDoesNotFail) {
    HeldSecurityManager held;
    ASSERT_EQ(0, held.init());
    std::promise<void> taken, release;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> guard(held.lock());
        taken.set_value();
        release.get_future().wait();
    });
    taken.get_future().wait();
    const std::string token = tokenOf("alice", "alice-pw");
    rud.script("roles alice 2:/C");
    auto authenticated = std::async(std::launch::async, [&] {
        VorData credential;
        ACE_CString user;
        return held.authenticate(data(token), credential, user);
    });
    auto permitted = std::async(std::launch::async, [&] {
        return held.checkPermission("alice", "/C", SecurityAction(SecurityAction::ENABLE_APP), "");
    });
    // Still waiting while the lock is held (a wrong manager answers at once).
    EXPECT_EQ(std::future_status::timeout, authenticated.wait_for(std::chrono::milliseconds(200)));
    EXPECT_EQ(std::future_status::timeout, permitted.wait_for(std::chrono::milliseconds(0)));
    release.set_value();
    holder.join();
    EXPECT_EQ(0, authenticated.get());
    EXPECT_EQ(0, permitted.get());
    held.shutDown();
}

// generateToken takes no lock and loads the library on every call: threads
// making tokens while others check them all get the same answers.
TEST_F(SecurityManagerTest, TokensAreMadeConcurrentlyWithoutTheLock) {
    const std::string credential = credentialOfAlice();
    std::vector<std::future<int>> workers;
    for (int t = 0; t < 8; ++t) {
        workers.push_back(std::async(std::launch::async, [&, t] {
            int failures = 0;
            for (int i = 0; i < 25; ++i) {
                std::string made;
                if (manager.generateToken(data(credential), made) != 0 || made.empty()) ++failures;
                if (t % 2 == 0) {
                    VorData credential;
                    ACE_CString user;
                    if (manager.authenticate(data(made), credential, user) != 0 || user != "alice") ++failures;
                }
            }
            return failures;
        }));
    }
    for (auto& worker : workers) EXPECT_EQ(0, worker.get());

    // A credential that is none makes only a token of no user, refused.
    std::string nobodys;
    EXPECT_EQ(0, manager.generateToken(data("alice:alice-pw"), nobodys));
    VorData answer;
    ACE_CString user;
    EXPECT_EQ(vor_security::TOKEN_REFUSED, manager.authenticate(data(nobodys), answer, user));
}

}  // namespace
