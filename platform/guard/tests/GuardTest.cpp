#include "GuardChecks.h"
#include "guard.h"

#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <cstring>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

// The documented forms, computed here with OpenSSL directly and not with the
// library, so the library is held to the bytes its header promises.
std::string hex(const unsigned char* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Derived keys are slow by design: each one is computed once per test program.
void documentedKey(const std::string& user, const std::string& password, unsigned char key[32],
                   unsigned char salt[16]) {
    static std::map<std::string, std::string> derived;
    unsigned char digest[32];
    const std::string saltInput = "kelo-guard-salt:" + user;
    SHA256(reinterpret_cast<const unsigned char*>(saltInput.data()), saltInput.size(), digest);
    std::memcpy(salt, digest, 16);
    std::string& known = derived[user + '\n' + password];
    if (known.empty()) {
        ASSERT_EQ(1, PKCS5_PBKDF2_HMAC(password.data(), password.size(), salt, 16, 100000, EVP_sha256(), 32, key));
        known.assign(reinterpret_cast<char*>(key), 32);
    }
    std::memcpy(key, known.data(), 32);
}

std::string documentedUserLine(const std::string& user, const std::string& password, const std::string& roles) {
    unsigned char key[32];
    unsigned char salt[16];
    documentedKey(user, password, key, salt);
    return user + ":pbkdf2-sha256:100000:" + hex(salt, 16) + ":" + hex(key, 32) + ":" + roles;
}

std::string documentedToken(const std::string& user, const std::string& password, int64_t issued,
                            const std::string& nonce = "00112233445566778899aabbccddeeff") {
    unsigned char key[32];
    unsigned char salt[16];
    documentedKey(user, password, key, salt);
    const std::string signedPart = "kg1:" + user + ":" + std::to_string(issued) + ":" + nonce;
    unsigned char mac[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key, 32, reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(), mac,
         &length);
    return signedPart + ":" + hex(mac, length);
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// A stack folder whose users file holds alice (two roles), Admin and bob.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ::mkdir(dir_.file("conf").c_str(), 0700));
        writeUsers("# users\n" + documentedUserLine("alice", "alice-pw", "2=/SampleApplications,3=/Other") +
                   "\n\n" + documentedUserLine("Admin", "admin-pw", "1=") + "\r\n" +
                   documentedUserLine("bob", "bob-pw", "") + "\n");
    }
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
    ScopedEnv maxAge_{"KELO_GUARD_TOKEN_MAX_AGE", nullptr};
};

TEST_F(GuardTest, MadeTokenIsAcceptedAndNamesItsUser) {
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    EXPECT_EQ(std::string::npos, token.find("alice-pw"));
    std::string user;
    EXPECT_EQ(0, verify(token, &user));
    EXPECT_EQ("alice", user);

    // Fresh nonce each time; the documented form verifies as well; a trailing NUL is tolerated.
    std::string second;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", second));
    EXPECT_NE(token, second);
    EXPECT_EQ(0, verify(documentedToken("Admin", "admin-pw", now()), &user));
    EXPECT_EQ("Admin", user);
    EXPECT_EQ(0, guard::verifyToken(token.c_str(), token.size() + 1, user));
}

TEST_F(GuardTest, RefusesEveryTokenThatDoesNotPass) {
    std::string good;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", good));
    std::string flippedMac = good;
    flippedMac.back() = flippedMac.back() == '0' ? '1' : '0';
    std::string otherUser = good;
    otherUser.replace(4, 5, "bob");  // alice's mac over another known name
    const std::string t = std::to_string(now());
    const std::string nonce = "00112233445566778899aabbccddeeff";
    const std::string mac(64, 'a');
    std::string mallory;
    ASSERT_EQ(0, guard::makeToken("mallory", "pw", mallory));
    std::string wrongPassword;
    ASSERT_EQ(0, guard::makeToken("alice", "not-her-pw", wrongPassword));

    struct Case {
        const char* what;
        std::string token;
        int32_t expected;
    } cases[] = {
        {"empty", "", guard::GUARD_ERR_EMPTY_CREDENTIAL},
        {"only a NUL", std::string(1, '\0'), guard::GUARD_ERR_EMPTY_CREDENTIAL},
        {"a password in the clear", "alice-pw", guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"another form", "kg2:alice:" + t + ":" + nonce + ":" + mac, guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"a sixth field", good + ":x", guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"four fields", "kg1:alice:" + t + ":" + nonce, guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"upper-case mac", "kg1:alice:" + t + ":" + nonce + ":" + std::string(64, 'A'),
         guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"short nonce", "kg1:alice:" + t + ":0011:" + mac, guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"bad user name", "kg1:al ice:" + t + ":" + nonce + ":" + mac, guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"empty user name", "kg1::" + t + ":" + nonce + ":" + mac, guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"signed time", "kg1:alice:+" + t + ":" + nonce + ":" + mac, guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"leading zero", "kg1:alice:0" + t + ":" + nonce + ":" + mac, guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"twenty-digit time", "kg1:alice:12345678901234567890:" + nonce + ":" + mac,
         guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"inner NUL", good.substr(0, 10) + std::string(1, '\0') + good.substr(11),
         guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"too long", good + std::string(300, 'a'), guard::GUARD_ERR_MALFORMED_CREDENTIAL},
        {"stale", documentedToken("alice", "alice-pw", now() - 1000), guard::GUARD_ERR_STALE_CREDENTIAL},
        {"from the future", documentedToken("alice", "alice-pw", now() + 1000), guard::GUARD_ERR_STALE_CREDENTIAL},
        {"issued at the epoch", documentedToken("alice", "alice-pw", 0), guard::GUARD_ERR_STALE_CREDENTIAL},
        {"tampered mac", flippedMac, guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"tampered user", otherUser, guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"tampered time", documentedToken("alice", "alice-pw", now() - 10).replace(10, 10, t),
         guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"unknown user", mallory, guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
        {"wrong password", wrongPassword, guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, verify(c.token)) << c.what;
    std::string user = "left over";
    EXPECT_EQ(guard::GUARD_ERR_EMPTY_CREDENTIAL, guard::verifyToken(nullptr, 10, user));
    EXPECT_EQ("", user);
}

TEST_F(GuardTest, TokenAgeIsASetting) {
    const std::string minuteOld = documentedToken("alice", "alice-pw", now() - 60);
    EXPECT_EQ(0, verify(minuteOld));
    EXPECT_EQ(0, verify(documentedToken("alice", "alice-pw", now() - 240)));
    struct Case {
        const char* value;
        int32_t expected;
    } cases[] = {{"30", guard::GUARD_ERR_STALE_CREDENTIAL}, {"120", 0}, {"-5", 0}, {"abc", 0}, {"", 0}};
    for (const Case& c : cases) {
        ScopedEnv maxAge("KELO_GUARD_TOKEN_MAX_AGE", c.value);
        EXPECT_EQ(c.expected, verify(minuteOld)) << c.value;
    }
}

TEST_F(GuardTest, UsersFileMustBePrivateAndPresent) {
    const std::string token = documentedToken("alice", "alice-pw", now());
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
        EXPECT_EQ(c.expected, verify(token)) << std::oct << c.mode;
        EXPECT_EQ(c.expected, guard::rolesOfUser("alice", roles)) << std::oct << c.mode;
        EXPECT_EQ(c.expected, guard::checkPassword("alice", "alice-pw")) << std::oct << c.mode;
    }
    ASSERT_EQ(0, ::chmod(usersFile().c_str(), 0600));

    ASSERT_EQ(0, ::unlink(usersFile().c_str()));
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, verify(token));
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, guard::rolesOfUser("alice", roles));
    ASSERT_EQ(0, ::mkdir(usersFile().c_str(), 0700));  // not a regular file
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, verify(token));
    ScopedEnv noHome("KELO_HOME", nullptr);
    EXPECT_EQ("", guard::usersFilePath());
    EXPECT_EQ(guard::GUARD_ERR_USERS_FILE_UNREADABLE, verify(token));
}

TEST_F(GuardTest, RolesAndPasswordsComeFromTheFile) {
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

    EXPECT_EQ(0, guard::checkPassword("alice", "alice-pw"));
    EXPECT_EQ(guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, guard::checkPassword("alice", "admin-pw"));
    EXPECT_EQ(guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, guard::checkPassword("nobody", "alice-pw"));
    EXPECT_EQ(guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, guard::checkPassword("", ""));
}

TEST_F(GuardTest, MalformedUserLinesAreSkippedAndTheFirstLineOfAUserCounts) {
    // Each of bob's lines has one fault; had any been taken, bob could log on.
    std::string otherSalt = documentedUserLine("bob", "bob-pw", "3=/B");
    const size_t salt = otherSalt.find(":100000:") + 8;
    otherSalt[salt] = otherSalt[salt] == '0' ? '1' : '0';
    std::string scheme = documentedUserLine("bob", "bob-pw", "3=/B");
    scheme.replace(4, 6, "scrypt");
    std::string rounds = documentedUserLine("bob", "bob-pw", "3=/B");
    rounds.replace(rounds.find(":100000:"), 8, ":100001:");
    writeUsers(documentedUserLine("bob", "bob-pw", "0=/B") + "\n" +     // level 0
               documentedUserLine("bob", "bob-pw", "3=/B:x") + "\n" +   // ':' in a consumer
               documentedUserLine("bob", "bob-pw", "3=/B,") + "\n" +    // an empty role
               scheme + "\n" + rounds + "\n" + otherSalt + "\n" +
               documentedUserLine("alice", "alice-pw", "3=/A") + "\n" +
               documentedUserLine("alice", "admin-pw", "1=") + "\n");
    std::vector<guard::Role> roles;
    EXPECT_EQ(0, guard::rolesOfUser("bob", roles));
    EXPECT_TRUE(roles.empty());
    EXPECT_EQ(guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, guard::checkPassword("bob", "bob-pw"));
    ASSERT_EQ(0, guard::rolesOfUser("alice", roles));
    ASSERT_EQ(1u, roles.size());
    EXPECT_EQ("/A", roles[0].consumer);
    EXPECT_EQ(0, guard::checkPassword("alice", "alice-pw"));
    EXPECT_EQ(guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, guard::checkPassword("alice", "admin-pw"));
}

TEST_F(GuardTest, ServerContextsOfTheSecCalls) {
    uint32_t handle = 0;
    ASSERT_EQ(SEC_OK, sec_finalize());
    EXPECT_EQ(SEC_NOT_INITIALIZED, sec_server_initialize(&handle, 0));
    EXPECT_EQ(SEC_FAILED, sec_initialize(nullptr, "")) << "no name, none in the environment";
    ASSERT_EQ(SEC_OK, sec_initialize("sec_kelo_default.so", ""));
    ASSERT_EQ(SEC_OK, sec_initialize("sec_kelo_default.so", ""));
    ASSERT_EQ(SEC_OK, sec_server_initialize(&handle, 0));
    EXPECT_NE(0u, handle);

    char* reply = nullptr;
    int32_t replyLength = -1;
    char* name = reinterpret_cast<char*>(1);
    int32_t reason = -1;
    EXPECT_EQ(SEC_FAILED, sec_remote_username(handle, &name)) << "no token checked yet";
    EXPECT_EQ(nullptr, name);

    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    ASSERT_EQ(SEC_DONE, sec_server_start(handle, token.data(), static_cast<int32_t>(token.size()), &reply,
                                         &replyLength));
    EXPECT_EQ(0, replyLength);
    ASSERT_EQ(SEC_OK, sec_remote_username(handle, &name));
    EXPECT_STREQ("alice", name);
    ASSERT_EQ(SEC_OK, sec_failreason(handle, &reason));
    EXPECT_EQ(0, reason);

    // A refusal takes the name away and says why.
    std::string stale = documentedToken("alice", "alice-pw", now() - 1000);
    EXPECT_EQ(SEC_REFUSED, sec_server_start(handle, stale.data(), static_cast<int32_t>(stale.size()), &reply,
                                            &replyLength));
    EXPECT_EQ(0, replyLength);
    EXPECT_EQ(SEC_FAILED, sec_remote_username(handle, &name));
    EXPECT_EQ(nullptr, name);
    ASSERT_EQ(SEC_OK, sec_failreason(handle, &reason));
    EXPECT_EQ(guard::GUARD_ERR_STALE_CREDENTIAL, reason);
    EXPECT_EQ(SEC_REFUSED, sec_server_start(handle, nullptr, 0, &reply, &replyLength));
    EXPECT_EQ(SEC_REFUSED, sec_server_start(handle, token.data(), -1, &reply, &replyLength));
    ASSERT_EQ(SEC_OK, sec_failreason(handle, &reason));
    EXPECT_EQ(guard::GUARD_ERR_EMPTY_CREDENTIAL, reason);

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
    for (const auto& c : cases) {
        ASSERT_EQ(SEC_OK, sec_finalize());
        EXPECT_EQ(c.result, sec_initialize(c.name, "")) << c.name;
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
    std::map<int32_t, int> results;         // id -> function result (0 when absent)
    std::vector<int32_t> asked;
};

int scriptedCallback(int32_t id, void* context, void** value, int32_t* length) {
    Script* script = static_cast<Script*>(context);
    script->asked.push_back(id);
    if (script->results.count(id)) return script->results[id];
    const std::string& text = script->values[id];
    *value = sec_malloc(text.size());
    std::memcpy(*value, text.data(), text.size());
    *length = static_cast<int32_t>(text.size());
    return 0;
}

TEST_F(GuardTest, ClientContextsMakeTokensFromTheCallbacks) {
    ASSERT_EQ(SEC_OK, sec_initialize("sec_kelo_default.so", ""));
    Script script;
    script.values = {{1, "alice"}, {3, "alice-pw"}, {4, "3600"}};
    const sec_callback_entry table[] = {{1, scriptedCallback, &script},
                                        {3, scriptedCallback, &script},
                                        {2, scriptedCallback, &script},
                                        {4, scriptedCallback, &script},
                                        {0, nullptr, nullptr}};
    uint32_t handle = 0;
    // Without a table there is nothing to ask: no credential.
    uint32_t bare = 0;
    ASSERT_EQ(SEC_OK, sec_client_initialize(&bare, nullptr));
    char* none = nullptr;
    int32_t noneLength = 0;
    EXPECT_EQ(SEC_NO_CREDENTIAL, sec_client_start(bare, &none, &noneLength));
    EXPECT_EQ(SEC_OK, sec_client_finalize(&bare));
    ASSERT_EQ(SEC_OK, sec_client_initialize(&handle, table));
    ASSERT_NE(0u, handle);

    char* token = nullptr;
    int32_t length = 0;
    ASSERT_EQ(SEC_CONTINUE, sec_client_start(handle, &token, &length));
    EXPECT_EQ((std::vector<int32_t>{1, 3, 4}), script.asked) << "user name, password, lifetime; never 2";
    const std::string first(token, static_cast<size_t>(length));
    EXPECT_EQ(std::strlen(token), static_cast<size_t>(length));
    EXPECT_EQ(std::string::npos, first.find("alice-pw"));
    std::string user;
    EXPECT_EQ(0, guard::verifyToken(first.data(), first.size(), user));
    EXPECT_EQ("alice", user);
    // A server context accepts it too.
    uint32_t server = 0;
    ASSERT_EQ(SEC_OK, sec_server_initialize(&server, 0));
    char* reply = nullptr;
    int32_t replyLength = 0;
    EXPECT_EQ(SEC_DONE, sec_server_start(server, token, length, &reply, &replyLength));
    // The client handle is not a server handle, nor the other way round.
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_server_start(handle, token, length, &reply, &replyLength));
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_client_start(server, &token, &length));
    sec_server_finalize(&server);

    // Every token stays the library's until the context is finalised.
    char* second = nullptr;
    ASSERT_EQ(SEC_CONTINUE, sec_client_start(handle, &second, &length));
    EXPECT_NE(token, second);
    EXPECT_EQ(first, std::string(token));

    // What the callbacks answer decides the result: only 12, 10 or 11.
    const struct {
        const char* what;
        std::map<int32_t, std::string> values;
        std::map<int32_t, int> results;
        int expected;
    } cases[] = {
        {"password refused", {{1, "alice"}}, {{3, 1}}, SEC_NO_CREDENTIAL},
        {"user refused", {}, {{1, 1}}, SEC_NO_CREDENTIAL},
        {"any result but 0", {{1, "alice"}}, {{3, 7}}, SEC_NO_CREDENTIAL},
        {"lifetime refused", {{1, "alice"}, {3, "alice-pw"}}, {{4, 1}}, SEC_NO_CREDENTIAL},
        {"empty password", {{1, "alice"}, {3, ""}, {4, ""}}, {}, SEC_NO_CREDENTIAL},
        {"empty user", {{1, ""}, {3, "x"}}, {}, SEC_NO_CREDENTIAL},
        {"oversized password", {{1, "alice"}, {3, std::string(SEC_MAX_CREDENTIAL_BYTES + 1, 'p')}}, {}, SEC_NO_CREDENTIAL},
        {"user outside the form", {{1, "al ice"}, {3, "pw"}, {4, ""}}, {}, SEC_REFUSED},
        {"wrong password still makes a token", {{1, "alice"}, {3, "other"}, {4, ""}}, {}, SEC_CONTINUE},
    };
    for (const auto& c : cases) {
        script.values = c.values;
        script.results = c.results;
        char* made = nullptr;
        int32_t madeLength = -1;
        EXPECT_EQ(c.expected, sec_client_start(handle, &made, &madeLength)) << c.what;
        if (c.expected != SEC_CONTINUE) EXPECT_EQ(nullptr, made) << c.what;
        else EXPECT_GT(madeLength, 0) << c.what;
    }
    EXPECT_EQ(SEC_BAD_ARGUMENT, sec_client_start(handle, nullptr, &length));

    // Without a password function there is no credential.
    const sec_callback_entry userOnly[] = {{1, scriptedCallback, &script}, {0, nullptr, nullptr}};
    uint32_t partial = 0;
    ASSERT_EQ(SEC_OK, sec_client_initialize(&partial, userOnly));
    script.values = {{1, "alice"}};
    script.results.clear();
    EXPECT_EQ(SEC_NO_CREDENTIAL, sec_client_start(partial, &token, &length));
    EXPECT_EQ(SEC_OK, sec_client_finalize(&partial));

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
