#include "platform/guard/GuardChecks.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"
#include "platform/guard/guard.h"

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

// The roles file's documented line: the key field is no longer read, so
// any 64 hexadecimal digits do; the salt is still checked.
std::string hex(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string documentedUserLine(const std::string& user, const std::string& roles) {
    unsigned char digest[32];
    const std::string saltInput = "kelo-guard-salt:" + user;
    SHA256(reinterpret_cast<const unsigned char*>(saltInput.data()), saltInput.size(), digest);
    return user + ":pbkdf2-sha256:100000:" + hex(digest, 16) + ":" + std::string(64, '0') + ":" + roles;
}

// Replaces one element's text in a made token.
std::string withField(std::string token, const std::string& element, const std::string& text) {
    const size_t open = token.find("<" + element);
    const size_t start = token.find('>', open) + 1;
    const size_t end = token.find("</" + element, start);
    return token.replace(start, end - start, text);
}

// A stack folder: users.xml with alice, Admin and bob (the default plug-in's
// users), and the roles file naming their roles. The plug-in is loaded anew
// for each test, so it reads this test's folder.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SEC_OK, sec_finalize());
        ASSERT_EQ(0, ::mkdir(dir_.file("conf").c_str(), 0700));
        std::string error;
        for (const auto& user : {std::make_pair("alice", "alice-pw"), std::make_pair("Admin", "admin-pw"),
                                 std::make_pair("bob", "bob-pw")})
            ASSERT_TRUE(ankdefault::storeUser(dir_.file("conf"), user.first, user.second, error)) << error;
        writeUsers("# users\n" + documentedUserLine("alice", "2=/SampleApplications,3=/Other") + "\n\n" +
                   documentedUserLine("Admin", "1=") + "\r\n" + documentedUserLine("bob", "") + "\n");
    }
    void TearDown() override { sec_finalize(); }
    void writeUsers(const std::string& text, mode_t mode = 0600) {
        testing_util::writeFile(usersFile(), text);
        ASSERT_EQ(0, ::chmod(usersFile().c_str(), mode));
    }
    std::string usersFile() const { return dir_.file("conf/kelo_users.conf"); }

    static int32_t verify(const std::string& token, std::string* userOut = nullptr) {
        std::string user = "left over";
        int32_t result = guard::verifyToken(token.data(), token.size(), user);
        if (result != 0) {
            EXPECT_EQ("", user) << "a refused token names no user";
        }
        if (userOut) *userOut = user;
        return result;
    }

    TempDir dir_;
    ScopedEnv home_{"KELO_HOME", dir_.path().c_str()};
    ScopedEnv conf_{"ANK_SEC_CONF", nullptr};
};

TEST_F(GuardTest, MadeTokenIsAcceptedAndNamesItsUser) {
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    EXPECT_EQ(std::string::npos, token.find("alice-pw"));
    EXPECT_EQ(0u, token.find("<?xml")) << "the default plug-in's user-name token";
    EXPECT_EQ("</UsernameToken>\n", token.substr(token.size() - 17)) << "text, without the zero byte";
    std::string user;
    std::string reply;
    EXPECT_EQ(0, guard::verifyToken(token.data(), token.size(), user, reply));
    EXPECT_EQ("alice", user);
    EXPECT_EQ("O", reply) << "no lifetime asked: the bare acceptance";

    std::string second;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", second));
    EXPECT_NE(token, second) << "a fresh nonce each time";
    EXPECT_EQ(0, verify(second + '\0', &user)) << "the zero byte may be there too";

    const struct {
        const char* user;
        const char* password;
        int32_t expected;
    } logons[] = {{"alice", "alice-pw", 0},
                  {"Admin", "admin-pw", 0},
                  {"alice", "admin-pw", guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
                  {"nobody", "alice-pw", guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
                  {"admin", "admin-pw", guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
                  {"alice", "", guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
                  {"", "", guard::GUARD_ERR_BAD_USER_NAME}};
    for (const auto& c : logons) EXPECT_EQ(c.expected, guard::checkPassword(c.user, c.password)) << c.user;
    EXPECT_EQ(guard::GUARD_ERR_BAD_USER_NAME, guard::makeToken(std::string(65, 'a'), "pw", token));
}

TEST_F(GuardTest, RefusesEveryTokenThatDoesNotPass) {
    std::string good;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", good));
    std::string mallory;
    ASSERT_EQ(0, guard::makeToken("mallory", "pw", mallory));
    std::string wrongPassword;
    ASSERT_EQ(0, guard::makeToken("alice", "not-her-pw", wrongPassword));
    const std::string oldForm = "kg1:alice:" + std::to_string(std::time(nullptr)) + ":" +
                                "00112233445566778899aabbccddeeff:" + std::string(64, 'a');

    struct Case {
        const char* what;
        std::string token;
        int32_t expected;
    } cases[] = {
        {"empty", "", guard::GUARD_ERR_EMPTY_CREDENTIAL},
        {"a password in the clear", "alice-pw", guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"the stand-in's old form", oldForm, guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"unknown user", mallory, guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"wrong password", wrongPassword, guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"another user's name", withField(good, "Username", "bob"), guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"created long ago", withField(good, "wsu:Created", "2000-01-01T00:00:00Z"),
         guard::GUARD_ERR_STALE_CREDENTIAL},
        {"created far ahead", withField(good, "wsu:Created", "2999-01-01T00:00:00Z"),
         guard::GUARD_ERR_STALE_CREDENTIAL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, verify(c.token)) << c.what;
    std::string user = "left over";
    EXPECT_EQ(guard::GUARD_ERR_EMPTY_CREDENTIAL, guard::verifyToken(nullptr, 10, user));
    EXPECT_EQ("", user);
}

// The stack's processes give the plug-in its users folder; unset, the
// stack folder's conf with a ten-minute window.
TEST_F(GuardTest, SecurityConfigurationOfAStackProcess) {
    EXPECT_EQ(dir_.file("conf") + ",10", guard::securityConfiguration());
    EXPECT_EQ("/x,3", guard::securityConfiguration("/x,3"));
    {
        ScopedEnv conf("ANK_SEC_CONF", "/elsewhere,5");
        EXPECT_EQ("/elsewhere,5", guard::securityConfiguration());
        EXPECT_EQ("/x", guard::securityConfiguration("/x"));
    }
    ScopedEnv noHome("KELO_HOME", nullptr);
    EXPECT_EQ("", guard::securityConfiguration());
}

// The window is the configured ten minutes, not the plug-in's default.
TEST_F(GuardTest, TokensOlderThanTheStacksWindowAreStale) {
    char created[32];
    const auto text = [&](int64_t secondsAgo) {
        const time_t when = std::time(nullptr) - secondsAgo;
        std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&when));
        return std::string(created);
    };
    std::string good;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", good));
    // The proof covers Created, so a changed one fails the proof, not the window.
    EXPECT_EQ(guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, verify(withField(good, "wsu:Created", text(60))));
    EXPECT_EQ(guard::GUARD_ERR_STALE_CREDENTIAL, verify(withField(good, "wsu:Created", text(660))));
}

TEST_F(GuardTest, UsersFolderMustBeThere) {
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    ASSERT_EQ(0, ::unlink(dir_.file("conf/users.xml").c_str()));
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, verify(token));
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, guard::checkPassword("alice", "alice-pw"));
}

TEST_F(GuardTest, RolesFileMustBePrivateAndPresent) {
    std::vector<guard::Role> roles;
    struct Case {
        mode_t mode;
        int32_t expected;
    } cases[] = {{0600, 0},
                 {0400, 0},
                 {0640, guard::GUARD_ERR_USERS_FILE_OPEN},
                 {0604, guard::GUARD_ERR_USERS_FILE_OPEN},
                 {0620, guard::GUARD_ERR_USERS_FILE_OPEN}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, ::chmod(usersFile().c_str(), c.mode));
        EXPECT_EQ(c.expected, guard::rolesOfUser("alice", roles)) << std::oct << c.mode;
        EXPECT_EQ(0, guard::checkPassword("alice", "alice-pw")) << "passwords are not in the roles file";
    }
    ASSERT_EQ(0, ::chmod(usersFile().c_str(), 0600));

    ASSERT_EQ(0, ::unlink(usersFile().c_str()));
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, guard::rolesOfUser("alice", roles));
    ASSERT_EQ(0, ::mkdir(usersFile().c_str(), 0700));  // not a regular file
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, guard::rolesOfUser("alice", roles));
    ScopedEnv noHome("KELO_HOME", nullptr);
    EXPECT_EQ("", guard::usersFilePath());
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, guard::rolesOfUser("alice", roles));
}

TEST_F(GuardTest, RolesComeFromTheFile) {
    std::vector<guard::Role> roles;
    ASSERT_EQ(0, guard::rolesOfUser("alice", roles));
    ASSERT_EQ(2u, roles.size());
    EXPECT_EQ(2, roles[0].level);
    EXPECT_EQ("/SampleApplications", roles[0].consumer);
    EXPECT_EQ(3, roles[1].level);
    EXPECT_EQ("/Other", roles[1].consumer);
    ASSERT_EQ(0, guard::rolesOfUser("Admin", roles));
    ASSERT_EQ(1u, roles.size());
    EXPECT_EQ(1, roles[0].level);
    EXPECT_EQ("", roles[0].consumer);
    EXPECT_EQ(0, guard::rolesOfUser("bob", roles));
    EXPECT_TRUE(roles.empty());
    EXPECT_EQ(0, guard::rolesOfUser("nobody", roles));
    EXPECT_TRUE(roles.empty());
    EXPECT_EQ(0, guard::rolesOfUser("admin", roles)) << "names are case-sensitive";
    EXPECT_TRUE(roles.empty());
}

TEST_F(GuardTest, MalformedUserLinesAreSkippedAndTheFirstLineOfAUserCounts) {
    // Each of bob's lines has one fault; had any been taken, bob would have a role.
    std::string otherSalt = documentedUserLine("bob", "3=/B");
    const size_t salt = otherSalt.find(":100000:") + 8;
    otherSalt[salt] = otherSalt[salt] == '0' ? '1' : '0';
    std::string scheme = documentedUserLine("bob", "3=/B");
    scheme.replace(4, 6, "scrypt");
    std::string rounds = documentedUserLine("bob", "3=/B");
    rounds.replace(rounds.find(":100000:"), 8, ":100001:");
    writeUsers(documentedUserLine("bob", "0=/B") + "\n" +     // level 0
               documentedUserLine("bob", "3=/B:x") + "\n" +   // ':' in a consumer
               documentedUserLine("bob", "3=/B,") + "\n" +    // an empty role
               scheme + "\n" + rounds + "\n" + otherSalt + "\n" + documentedUserLine("alice", "3=/A") + "\n" +
               documentedUserLine("alice", "1=") + "\n");
    std::vector<guard::Role> roles;
    EXPECT_EQ(0, guard::rolesOfUser("bob", roles));
    EXPECT_TRUE(roles.empty());
    ASSERT_EQ(0, guard::rolesOfUser("alice", roles));
    ASSERT_EQ(1u, roles.size());
    EXPECT_EQ("/A", roles[0].consumer);
}

TEST_F(GuardTest, ServerContextsOfTheSecCalls) {
    uint32_t handle = 0;
    EXPECT_EQ(SEC_NOT_INITIALIZED, sec_server_initialize(&handle, 0));
    EXPECT_EQ(SEC_FAILED, sec_initialize(nullptr, "")) << "no name, none in the environment";
    const std::string configuration = guard::securityConfiguration();
    ASSERT_EQ(SEC_OK, sec_initialize("sec_kelo_default.so", configuration.c_str()));
    ASSERT_EQ(SEC_OK, sec_initialize("sec_kelo_default.so", configuration.c_str()));
    ASSERT_EQ(SEC_OK, sec_server_initialize(&handle, 0));
    EXPECT_NE(0u, handle);

    char* reply = nullptr;
    int32_t replyLength = -1;
    char* name = reinterpret_cast<char*>(1);
    EXPECT_NE(SEC_OK, sec_remote_username(handle, &name)) << "no token checked yet";

    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    ASSERT_EQ(SEC_DONE, sec_server_start(handle, token.data(), static_cast<int32_t>(token.size()), &reply,
                                         &replyLength));
    EXPECT_EQ("O", std::string(reply, static_cast<size_t>(replyLength)));
    ASSERT_EQ(SEC_OK, sec_remote_username(handle, &name));
    EXPECT_STREQ("alice", name);

    // A refusal takes the name away and says why in its status byte.
    const std::string stale = withField(token, "wsu:Created", "2000-01-01T00:00:00Z");
    EXPECT_EQ(SEC_REFUSED, sec_server_start(handle, stale.data(), static_cast<int32_t>(stale.size()), &reply,
                                            &replyLength));
    EXPECT_EQ("3", std::string(reply, static_cast<size_t>(replyLength)));
    EXPECT_NE(SEC_OK, sec_remote_username(handle, &name));
    EXPECT_EQ(SEC_REFUSED, sec_server_start(handle, nullptr, 0, &reply, &replyLength));
    EXPECT_EQ(SEC_REFUSED, sec_server_start(handle, token.data(), -1, &reply, &replyLength));

    // Handle and out-argument checks; a finalised handle stays dead when its slot is reused.
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_start(handle, token.data(), 1, nullptr, &replyLength));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_start(0, token.data(), 1, &reply, &replyLength));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_start(handle + 1, token.data(), 1, &reply, &replyLength));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_remote_username(handle, nullptr));
    const uint32_t old = handle;
    ASSERT_EQ(SEC_OK, sec_server_finalize(&handle));
    EXPECT_EQ(0u, handle);
    uint32_t again = 0;
    ASSERT_EQ(SEC_OK, sec_server_initialize(&again, 0));
    EXPECT_NE(old, again);
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_start(old, token.data(), 1, &reply, &replyLength));
    uint32_t copy = old;
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_finalize(&copy));
    EXPECT_EQ(SEC_OK, sec_server_finalize(&again));

    void* block = sec_malloc(16);
    ASSERT_NE(nullptr, block);
    sec_free(block);
}

// Only bare names of plug-ins in the library folder load; a path or the
// bare suffix loads nothing.
TEST_F(GuardTest, PluginNamesAreBareNamesInTheLibraryFolder) {
    const struct {
        const char* name;
        int result;
    } cases[] = {{"sec_kelo_default.so", SEC_OK},
                 {"sec_ank_default.so", SEC_OK},
                 {".so", SEC_LOAD_FAILED},
                 {"../x.so", SEC_LOAD_FAILED},
                 {"/usr/lib/x.so", SEC_LOAD_FAILED},
                 {"sec_ank_default", SEC_LOAD_FAILED},
                 {"lib/sec_ank_default.so", SEC_LOAD_FAILED},
                 {"other.so", SEC_LOAD_FAILED}};
    const std::string configuration = guard::securityConfiguration();
    for (const auto& c : cases) {
        ASSERT_EQ(SEC_OK, sec_finalize());
        EXPECT_EQ(c.result, sec_initialize(c.name, configuration.c_str())) << c.name;
        uint32_t handle = 0;
        // A failed initialisation leaves the library unready.
        const int opened = sec_server_initialize(&handle, 0);
        EXPECT_EQ(c.result == SEC_OK ? SEC_OK : SEC_NOT_INITIALIZED, opened) << c.name;
        if (opened == SEC_OK) sec_server_finalize(&handle);
    }
}

// What a client's callbacks answer, as the registered functions see it.
struct Script {
    std::map<int32_t, std::string> values;  // id -> value
    std::vector<int32_t> asked;
};

int scriptedCallback(int32_t id, void* context, void** value, int32_t* length) {
    Script* script = static_cast<Script*>(context);
    script->asked.push_back(id);
    const std::string& text = script->values[id];
    *value = sec_malloc(text.size() ? text.size() : 1);
    std::memcpy(*value, text.data(), text.size());
    *length = static_cast<int32_t>(text.size());
    return 0;
}

// The client side through the host: the default plug-in asks the
// callbacks, the token goes to a server context, and handles of one side
// are not handles of the other.
TEST_F(GuardTest, ClientContextsMakeTokensFromTheCallbacks) {
    const std::string configuration = guard::securityConfiguration();
    ASSERT_EQ(SEC_OK, sec_initialize("sec_ank_default.so", configuration.c_str()));
    Script script;
    script.values = {{1, "alice"}, {3, "alice-pw"}, {4, "480"}};
    const sec_callback_entry table[] = {{1, scriptedCallback, &script},
                                        {3, scriptedCallback, &script},
                                        {2, scriptedCallback, &script},
                                        {4, scriptedCallback, &script},
                                        {0, nullptr, nullptr}};
    uint32_t handle = 0;
    ASSERT_EQ(SEC_OK, sec_client_initialize(&handle, table));
    ASSERT_NE(0u, handle);
    char* token = nullptr;
    int32_t length = 0;
    ASSERT_EQ(SEC_CONTINUE, sec_client_start(handle, &token, &length));
    EXPECT_EQ((std::vector<int32_t>{1, 3, 4}), script.asked) << "user name, password, lifetime; never 2";
    const std::string first(token, static_cast<size_t>(length));
    EXPECT_EQ(std::string::npos, first.find("alice-pw"));

    uint32_t server = 0;
    ASSERT_EQ(SEC_OK, sec_server_initialize(&server, 0));
    char* reply = nullptr;
    int32_t replyLength = 0;
    EXPECT_EQ(SEC_DONE, sec_server_start(server, token, length, &reply, &replyLength));
    EXPECT_GT(replyLength, 1) << "a lifetime was asked: the reply carries a credential";
    char* next = nullptr;
    int32_t nextLength = 0;
    EXPECT_EQ(SEC_DONE, sec_client_step(handle, reply, replyLength, &next, &nextLength));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_start(handle, token, length, &reply, &replyLength));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_client_start(server, &token, &length));
    sec_server_finalize(&server);

    const uint32_t old = handle;
    ASSERT_EQ(SEC_OK, sec_client_finalize(&handle));
    EXPECT_EQ(0u, handle);
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_client_start(old, &token, &length));
    uint32_t copy = old;
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_client_finalize(&copy));
    ASSERT_EQ(SEC_OK, sec_finalize());
    EXPECT_EQ(SEC_NOT_INITIALIZED, sec_client_initialize(&handle, table));
}

TEST_F(GuardTest, ClientCredentialFile) {
    const std::string path = dir_.file("client.credential");
    struct Case {
        const char* content;
        mode_t mode;
        int32_t expected;
    } cases[] = {
        {"alice\nalice-pw\n", 0600, 0},
        {"alice\r\nalice-pw", 0400, 0},
        {"alice\nalice-pw\n", 0640, guard::GUARD_ERR_CLIENT_CREDENTIAL_OPEN},
        {"alice\nalice-pw\n", 0604, guard::GUARD_ERR_CLIENT_CREDENTIAL_OPEN},
        {"alice\n", 0600, guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE},
        {"alice\nalice-pw\nmore\n", 0600, guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE},
        {"al ice\nalice-pw\n", 0600, guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE},
        {"", 0600, guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE},
    };
    for (const Case& c : cases) {
        testing_util::writeFile(path, c.content);
        ASSERT_EQ(0, ::chmod(path.c_str(), c.mode));
        std::string user;
        std::string password;
        EXPECT_EQ(c.expected, guard::readClientCredential(path, user, password)) << c.content;
        if (c.expected == 0) {
            EXPECT_EQ("alice", user);
            EXPECT_EQ("alice-pw", password);
        }
    }
    std::string user;
    std::string password;
    EXPECT_EQ(guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE,
              guard::readClientCredential(dir_.file("missing"), user, password));
    EXPECT_EQ(guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE, guard::readClientCredential(dir_.path(), user, password));
}

}  // namespace
