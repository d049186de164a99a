// The default plug-in through the real libguard host: the user-name token,
// the server's check against users.xml, credentials and session keys, and
// the credential cache (a second process reads what the first saved).
#include "ank/kernel/modules/security/plugins/ankdefault/Namespaces.h"
#include "ank/kernel/modules/security/plugins/ankdefault/Primitives.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"
#include "platform/guard/guard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ankdefault;

namespace {

const char PLUGIN[] = "sec_ank_default.so";

struct Items {
    std::string user;
    std::string password;
    std::string lifetime{};
    bool hasPassword = true;
    bool hasLifetime = false;
};

int answerItem(int32_t id, void* context, void** value, int32_t* length) {
    const Items& items = *static_cast<const Items*>(context);
    const std::string& text = id == 1 ? items.user : id == 3 ? items.password : items.lifetime;
    void* block = sec_malloc(text.size() + 1);
    if (!block) return 1;
    std::memcpy(block, text.data(), text.size());
    *value = block;
    *length = static_cast<int32_t>(text.size());
    return 0;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::string between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t start = text.find(open);
    if (start == std::string::npos) return std::string();
    const size_t end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

// A token of the plug-in's layout, made here so that each field can be
// bent: the proof from the given key, optional fields left out.
struct TokenParts {
    std::string user = "alice";
    std::string password = "wonder";  // the key comes from it unless `key` is set
    std::string key;
    int64_t created = 0;              // 0: now
    std::string proofEdit;            // "cut" or "add"
    bool withNonce = true;
    std::string credential;
    std::string lifetime;
    std::string prologue;             // put before the root element
    std::string userText;             // the Username element's content, when not `user`
};

std::string makeToken(const TokenParts& parts) {
    unsigned char key[KEY_BYTES];
    if (parts.key.empty()) deriveKey(key, parts.password.data(), parts.password.size());
    else std::memcpy(key, parts.key.data(), KEY_BYTES);
    unsigned char nonce[16];
    randomBytes(nonce, sizeof nonce);
    const std::string created = formatTimeText(parts.created ? parts.created : nowSeconds());
    std::string proof;
    passwordProof(proof, nonce, sizeof nonce, created.data(), created.size(), key, KEY_BYTES);
    if (parts.proofEdit == "cut") proof.pop_back();
    if (parts.proofEdit == "add") proof += "A";
    std::string token = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + parts.prologue + "<UsernameToken xmlns=\"" +
                        SECEXT_NS + "\"\n xmlns:wsu=\"" + UTILITY_NS + "\"\n xmlns:crv=\"" + CRV_NS + "\">\n";
    token += "  <Username>" + (parts.userText.empty() ? parts.user : parts.userText) + "</Username>\n";
    token += std::string("  <Password Type=\"") + PASSWORD_DIGEST_TYPE + "\">" + proof + "</Password>\n";
    if (parts.withNonce)
        token += "  <Nonce EncodingType=\"wsse:Base64Binary\">" + base64EncodeText(nonce, 16) + "</Nonce>\n";
    token += "  <wsu:Created>" + created + "</wsu:Created>\n";
    if (!parts.lifetime.empty()) token += "  <crv:CredentialTTL>" + parts.lifetime + "</crv:CredentialTTL>\n";
    if (!parts.credential.empty()) token += "  <crv:Credential>" + parts.credential + "</crv:Credential>\n";
    token += "</UsernameToken>\n";
    token.push_back('\0');
    return token;
}

struct ServerAnswer {
    int result = -1;
    std::string reply;
    std::string user;
};

ServerAnswer check(const std::string& token) {
    ServerAnswer answer;
    uint32_t server = 0;
    EXPECT_EQ(sec_server_initialize(&server, 0), SEC_OK);
    char* reply = nullptr;
    int32_t length = 0;
    answer.result = sec_server_start(server, token.data(), static_cast<int32_t>(token.size()), &reply, &length);
    if (reply && length > 0) answer.reply.assign(reply, static_cast<size_t>(length));
    char* name = nullptr;
    if (sec_remote_username(server, &name) == SEC_OK && name) answer.user = name;
    sec_server_finalize(&server);
    return answer;
}

// A client's whole exchange with a server of this process.
struct Client {
    explicit Client(const Items& items) : items(items) {
        table[0] = {1, answerItem, &this->items};
        table[1] = {3, answerItem, &this->items};
        table[2] = {this->items.hasLifetime ? 4 : 0, answerItem, &this->items};
        EXPECT_EQ(sec_client_initialize(&handle, items.hasPassword ? table : noItems), SEC_OK);
    }
    ~Client() { sec_client_finalize(&handle); }
    std::string start() {
        char* token = nullptr;
        int32_t length = 0;
        startResult = sec_client_start(handle, &token, &length);
        return token ? std::string(token, static_cast<size_t>(length)) : std::string();
    }
    // Start, server check, step: the step's result.
    int exchange(ServerAnswer* seen = nullptr) {
        const ServerAnswer answer = check(start());
        if (seen) *seen = answer;
        char* next = nullptr;
        int32_t nextLength = 0;
        return sec_client_step(handle, answer.reply.data(), static_cast<int32_t>(answer.reply.size()), &next,
                               &nextLength);
    }
    Items items;
    sec_callback_entry table[4] = {};
    sec_callback_entry noItems[1] = {{0, nullptr, nullptr}};
    uint32_t handle = 0;
    int startResult = -1;
};

class Exchange : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/ankdefault_exchange_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const auto& user : {std::make_pair("alice", "wonder"), std::make_pair("o'brien", "pat")}) {
            const std::string command = std::string("printf '%s\\n' '") + user.second + "' | " + ANKDEFAULT_PASSWD +
                                        " '" + dir + "' \"" + user.first + "\"";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
        ASSERT_EQ(sec_initialize(PLUGIN, dir.c_str()), SEC_OK);
    }
    static void TearDownTestSuite() {
        sec_finalize();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void SetUp() override {
        cache = dir + "/cache";
        ::setenv("ANKCC_FILE", cache.c_str(), 1);
        ::unlink(cache.c_str());
    }
    static std::string dir;
    std::string cache;
};
std::string Exchange::dir;

}  // namespace

TEST_F(Exchange, ClientTokenIsLaidOutByteForByte) {
    Items items{"alice", "wonder", "480", true, true};
    Client client(items);
    char* name = nullptr;
    EXPECT_EQ(sec_local_username(client.handle, &name), 5);
    const std::string token = client.start();
    ASSERT_EQ(client.startResult, SEC_CONTINUE);
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(token.back(), '\0');
    EXPECT_EQ(token.size(), std::strlen(token.c_str()) + 1);
    const std::vector<std::string> got = lines(token.substr(0, token.size() - 1));
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(got[1], std::string("<UsernameToken xmlns=\"") + SECEXT_NS + "\"");
    EXPECT_EQ(got[2], std::string(" xmlns:wsu=\"") + UTILITY_NS + "\"");
    EXPECT_EQ(got[3], std::string(" xmlns:crv=\"") + CRV_NS + "\">");
    EXPECT_EQ(got[4], "  <Username>alice</Username>");
    const std::string nonce = between(got[6], "\">", "</Nonce>");
    const std::string created = between(got[7], "<wsu:Created>", "</wsu:Created>");
    EXPECT_EQ(got[6], "  <Nonce EncodingType=\"wsse:Base64Binary\">" + nonce + "</Nonce>");
    EXPECT_EQ(nonce.size(), 24u);
    EXPECT_NEAR(static_cast<double>(parseTime(created.c_str())), static_cast<double>(nowSeconds()), 5);
    unsigned char key[KEY_BYTES];
    deriveKey(key, "wonder", 6);
    const std::string nonceBytes = base64DecodeText(nonce);
    std::string proof;
    passwordProof(proof, nonceBytes.data(), nonceBytes.size(), created.data(), created.size(), key, KEY_BYTES);
    EXPECT_EQ(got[5], std::string("  <Password Type=\"") + PASSWORD_DIGEST_TYPE + "\">" + proof + "</Password>");
    EXPECT_EQ(got[7], "  <wsu:Created>" + created + "</wsu:Created>");
    EXPECT_EQ(got[8], "  <crv:CredentialTTL>480</crv:CredentialTTL>");
    EXPECT_EQ(got[9], "</UsernameToken>");
    ASSERT_EQ(sec_local_username(client.handle, &name), SEC_OK);
    EXPECT_STREQ(name, "alice");

    Items tooLong{std::string(65, 'u'), "pw"};
    Client refused(tooLong);
    refused.start();
    EXPECT_EQ(refused.startResult, SEC_REFUSED);
}

TEST_F(Exchange, ServerOutcomes) {
    const std::string secret = dir + "/secret.txt";
    std::ofstream(secret) << "SECRET";
    TokenParts right;
    TokenParts wrong;
    wrong.password = "Wonder";
    TokenParts unknown;
    unknown.user = "bob";
    TokenParts old36001, old35999, cut, added, noNonce, injected, apostrophe, external;
    old36001.created = nowSeconds() - 36001;
    old35999.created = nowSeconds() - 35999;
    cut.proofEdit = "cut";
    added.proofEdit = "add";
    noNonce.withNonce = false;
    injected.user = "x' or '1'='1";
    apostrophe.user = "o'brien";
    apostrophe.password = "pat";
    external.prologue = "<!DOCTYPE UsernameToken [<!ENTITY leak SYSTEM \"file://" + secret + "\">]>\n";
    external.userText = "&leak;";
    const std::string oldForm = std::string("kg1:alice:") + std::to_string(nowSeconds()) + ":" +
                                std::string(32, 'a') + ":" + std::string(64, 'b');
    struct Case {
        const char* name;
        std::string token;
        int result;
        std::string reply;
        std::string user;
    } cases[] = {
        {"right password", makeToken(right), SEC_DONE, "O", "alice"},
        {"wrong password", makeToken(wrong), SEC_REFUSED, "F", ""},
        {"unknown user", makeToken(unknown), SEC_REFUSED, "5", ""},
        {"created 36001 s ago", makeToken(old36001), SEC_REFUSED, "3", ""},
        {"created 35999 s ago", makeToken(old35999), SEC_DONE, "O", "alice"},
        {"proof cut", makeToken(cut), SEC_REFUSED, "F", ""},
        {"proof added to", makeToken(added), SEC_REFUSED, "F", ""},
        {"no nonce", makeToken(noNonce), SEC_REFUSED, "F", ""},
        {"name as a query", makeToken(injected), SEC_REFUSED, "5", ""},
        {"apostrophe", makeToken(apostrophe), SEC_DONE, "O", "o'brien"},
        {"external entity", makeToken(external), SEC_REFUSED, "F", ""},
        {"old token form", oldForm + std::string(1, '\0'), SEC_REFUSED, "F", ""},
        {"empty", std::string(1, '\0'), SEC_REFUSED, "F", ""},
    };
    for (const Case& c : cases) {
        const ServerAnswer answer = check(c.token);
        EXPECT_EQ(answer.result, c.result) << c.name;
        EXPECT_EQ(answer.reply, c.reply) << c.name;
        EXPECT_EQ(answer.user, c.user) << c.name;
        EXPECT_EQ(answer.reply.find("SECRET"), std::string::npos) << c.name;
    }

    // A key file open to others is no key.
    ASSERT_EQ(::chmod(usersKeyPath(dir).c_str(), 0644), 0);
    const ServerAnswer open = check(makeToken(right));
    ::chmod(usersKeyPath(dir).c_str(), 0600);
    EXPECT_EQ(open.reply, "5");
    EXPECT_EQ(check(makeToken(right)).result, SEC_DONE);
}

TEST_F(Exchange, ParameterSetsTheTimeWindow) {
    ASSERT_EQ(sec_finalize(), SEC_OK);
    ASSERT_EQ(sec_initialize(PLUGIN, (dir + ",10").c_str()), SEC_OK);
    TokenParts late, inTime;
    late.created = nowSeconds() - 601;
    inTime.created = nowSeconds() - 590;
    const ServerAnswer refused = check(makeToken(late));
    const ServerAnswer accepted = check(makeToken(inTime));
    ASSERT_EQ(sec_finalize(), SEC_OK);
    ASSERT_EQ(sec_initialize(PLUGIN, dir.c_str()), SEC_OK);
    EXPECT_EQ(refused.reply, "3");
    EXPECT_EQ(accepted.result, SEC_DONE);
    // Without a folder there is no server side.
    ASSERT_EQ(sec_finalize(), SEC_OK);
    ::unsetenv("SEC_PLUGIN_PARAM");  // a null configuration would take it
    ASSERT_EQ(sec_initialize(PLUGIN, nullptr), SEC_OK);
    uint32_t server = 0;
    const int withoutFolder = sec_server_initialize(&server, 0);
    ASSERT_EQ(sec_finalize(), SEC_OK);
    ASSERT_EQ(sec_initialize(PLUGIN, dir.c_str()), SEC_OK);
    EXPECT_EQ(withoutFolder, SEC_FAILED);
}

TEST_F(Exchange, CredentialWithItsLifetime) {
    Items items{"alice", "wonder", "480", true, true};
    Client client(items);
    ServerAnswer answer;
    const int64_t before = nowSeconds();
    ASSERT_EQ(client.exchange(&answer), SEC_DONE);
    ASSERT_EQ(answer.reply[0], 'O');
    const std::vector<std::string> got = lines(answer.reply.substr(1, answer.reply.size() - 2));
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[1], std::string("<CredentialToken xmlns=\"") + CRV_NS + "\"");
    EXPECT_EQ(got[2], std::string("xmlns:wsu=\"") + UTILITY_NS + "\">");
    const int64_t expiry = parseTime(between(answer.reply, "<wsu:CredentialExpireTime>", "<").c_str());
    EXPECT_GE(expiry, before + 28800);
    EXPECT_LE(expiry, nowSeconds() + 28800);
    void* record = nullptr;
    int32_t length = 0;
    ASSERT_EQ(sec_get_cred(client.handle, &record, &length), SEC_OK);
    const std::string text(static_cast<char*>(record), static_cast<size_t>(length));
    sec_free(record);
    EXPECT_EQ(text.substr(0, text.find('"', 6)), "alice\"" + formatTimeText(expiry));

    // Signed by the client, verified by a server holding the same session key.
    void* signature = nullptr;
    int32_t signatureLength = 0;
    ASSERT_EQ(sec_sign(client.handle, "data", 4, &signature, &signatureLength), SEC_OK);
    EXPECT_EQ(signatureLength, 20);
    EXPECT_EQ(sec_verify(client.handle, "data", 4, signature, 20), SEC_OK);
    EXPECT_EQ(sec_verify(client.handle, "datA", 4, signature, 20), SEC_FAILED);
    EXPECT_EQ(sec_verify(client.handle, "data", 4, signature, 19), SEC_FAILED);
    sec_free(signature);
}

TEST_F(Exchange, NoCredentialWithoutAPositiveLifetime) {
    for (const char* lifetime : {"", "0", "-5"}) {
        Items items{"alice", "wonder", lifetime, true, *lifetime != '\0'};
        Client client(items);
        ServerAnswer answer;
        EXPECT_EQ(client.exchange(&answer), SEC_DONE) << lifetime;
        EXPECT_EQ(answer.reply, "O") << lifetime;
        void* record = nullptr;
        int32_t length = 0;
        EXPECT_EQ(sec_get_cred(client.handle, &record, &length), SEC_FAILED) << lifetime;
    }
}

TEST_F(Exchange, ReplyWithAShortSessionKeyIsUnusable) {
    Items items{"alice", "wonder"};
    Client client(items);
    client.start();
    unsigned char key[KEY_BYTES];
    deriveKey(key, "wonder", 6);
    unsigned char* sealed = nullptr;
    size_t sealedLength = 0;
    ASSERT_EQ(encryptBuffer("fifteen bytes!!", 15, &sealed, &sealedLength, key), 0);
    std::string reply = std::string("O<?xml version=\"1.0\"?>\n<CredentialToken xmlns=\"") + CRV_NS +
                        "\" xmlns:wsu=\"" + UTILITY_NS + "\"><SessionKey>" + base64EncodeText(sealed, sealedLength) +
                        "</SessionKey><Credential>QUJD</Credential><wsu:CredentialExpireTime>" +
                        formatTimeText(nowSeconds() + 60) + "</wsu:CredentialExpireTime></CredentialToken>\n";
    std::free(sealed);
    reply.push_back('\0');
    char* unused = nullptr;
    int32_t unusedLength = 0;
    EXPECT_EQ(sec_client_step(client.handle, reply.data(), static_cast<int32_t>(reply.size()), &unused, &unusedLength),
              SEC_NO_CREDENTIAL);
    int32_t reason = -1;
    ASSERT_EQ(sec_failreason(client.handle, &reason), SEC_OK);
    EXPECT_EQ(reason, 0);

    struct Status {
        std::string reply;
        int32_t reason;
    } statuses[] = {{"Z", 1}, {"2", 2}, {"3", 3}, {"5", 5}, {"", 4}};
    for (const Status& s : statuses) {
        Client other(items);
        other.start();
        EXPECT_EQ(sec_client_step(other.handle, s.reply.data(), static_cast<int32_t>(s.reply.size()), &unused, &unusedLength),
                  SEC_REFUSED);
        sec_failreason(other.handle, &reason);
        EXPECT_EQ(reason, s.reason) << s.reply;
    }
}

TEST_F(Exchange, PresentedCredentialsAreCheckedForUserAndExpiry) {
    // A credential as the server makes it, with an expiry of our choosing.
    auto credentialFor = [](const std::string& user, int64_t expiry, const unsigned char session[KEY_BYTES]) {
        unsigned char key[KEY_BYTES];
        deriveKey(key, "wonder", 6);
        const std::string plain = user + "\"" + formatTimeText(expiry) + "\"" +
                                  std::string(reinterpret_cast<const char*>(session), KEY_BYTES);
        unsigned char* sealed = nullptr;
        size_t length = 0;
        encryptBuffer(plain.data(), plain.size(), &sealed, &length, key);
        const std::string text = base64EncodeText(sealed, length);
        std::free(sealed);
        return text;
    };
    unsigned char session[KEY_BYTES];
    randomBytes(session, KEY_BYTES);
    const std::string sessionKey(reinterpret_cast<char*>(session), KEY_BYTES);

    TokenParts current, past, otherUser;
    current.key = past.key = otherUser.key = sessionKey;
    past.credential = credentialFor("alice", nowSeconds() - 1, session);
    otherUser.user = "o'brien";
    otherUser.credential = credentialFor("alice", nowSeconds() + 600, session);
    // A credential that expires this very second still holds. Made and
    // checked within one second of the clock: a second that ends between
    // them expires it, as it should, so that try is made again.
    int32_t currentResult = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int64_t second = nowSeconds();
        current.credential = credentialFor("alice", second, session);
        currentResult = check(makeToken(current)).result;
        if (nowSeconds() == second) break;
    }
    EXPECT_EQ(currentResult, SEC_DONE);
    EXPECT_EQ(check(makeToken(past)).reply, "2");
    EXPECT_EQ(check(makeToken(otherUser)).reply, "2");

    // The real thing: a credential from one exchange carries the next one.
    Items items{"alice", "wonder", "5", true, true};
    Client first(items);
    ASSERT_EQ(first.exchange(), SEC_DONE);
    void* record = nullptr;
    int32_t length = 0;
    ASSERT_EQ(sec_get_cred(first.handle, &record, &length), SEC_OK);
    Items none;
    none.hasPassword = false;
    Client second(none);
    EXPECT_EQ(sec_set_cred(second.handle, record, length), SEC_OK);
    sec_free(record);
    EXPECT_EQ(second.exchange(), SEC_DONE);
}

TEST_F(Exchange, SigningNeedsACompletedExchange) {
    Items items{"alice", "wonder"};
    Client client(items);
    client.start();
    void* out = nullptr;
    int32_t length = 0;
    EXPECT_EQ(sec_sign(client.handle, "x", 1, &out, &length), 6);
    ASSERT_EQ(sec_encrypt(client.handle, "x", 1, &out, &length), SEC_OK);
    EXPECT_EQ(length, 32);
    void* plain = nullptr;
    int32_t plainLength = 0;
    ASSERT_EQ(sec_decrypt(client.handle, out, length, &plain, &plainLength), SEC_OK);
    EXPECT_EQ(std::string(static_cast<char*>(plain), static_cast<size_t>(plainLength)), "x");
    EXPECT_EQ(sec_decrypt(client.handle, out, 20, &plain, &plainLength), SEC_FAILED);
    EXPECT_EQ(sec_verify(client.handle, "x", 1, "0123456789012345678", 19), SEC_FAILED);
}

TEST_F(Exchange, CacheFileIsPrivateAndServesASecondProcess) {
    ::setenv("TEMP", "/nonexistent-folder", 1);  // never read while ANKCC_FILE is set
    {
        Items items{"alice", "wonder", "480", true, true};
        Client client(items);
        ASSERT_EQ(client.exchange(), SEC_DONE);
        ASSERT_EQ(sec_save_cred(client.handle), SEC_OK);
    }
    struct stat info;
    ASSERT_EQ(::stat(cache.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string content = readAll(cache);
    const size_t newline = content.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const std::string record = content.substr(newline + 1);
    EXPECT_EQ(std::stoul(content.substr(0, newline)), record.size());
    EXPECT_EQ(record.back(), '\0');
    EXPECT_EQ(record.compare(0, 6, "alice\""), 0);
    EXPECT_EQ(record.size() - 1 - record.rfind('"') - 1, 24u);

    // A second process: the saved credential, no password item.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Items none;
        none.hasPassword = false;
        Client client(none);
        const int read = sec_read_cred(client.handle);
        ::_exit(read == SEC_OK && client.exchange() == SEC_DONE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::unsetenv("TEMP");

    Items none;
    none.hasPassword = false;
    {
        // Group or others may read it: refused.
        ::chmod(cache.c_str(), 0644);
        Client client(none);
        EXPECT_EQ(sec_read_cred(client.handle), SEC_FAILED);
        ::chmod(cache.c_str(), 0600);
    }
    {
        Client client(none);
        EXPECT_EQ(sec_remove_cred(client.handle), SEC_OK);
        EXPECT_EQ(sec_remove_cred(client.handle), SEC_FAILED);
    }
    {
        std::ofstream(cache, std::ios::binary) << "5\nabc";
        ::chmod(cache.c_str(), 0600);
        Client client(none);
        EXPECT_EQ(sec_read_cred(client.handle), SEC_FAILED);
    }
}

TEST_F(Exchange, CacheNeverWritesThroughAPlantedLink) {
    const std::string target = dir + "/target";
    std::ofstream(target) << "untouched";
    ASSERT_EQ(::symlink(target.c_str(), cache.c_str()), 0);
    Items items{"alice", "wonder", "480", true, true};
    Client client(items);
    ASSERT_EQ(client.exchange(), SEC_DONE);
    ASSERT_EQ(sec_save_cred(client.handle), SEC_OK);
    EXPECT_EQ(readAll(target), "untouched");
    struct stat info;
    ASSERT_EQ(::lstat(cache.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    ::unsetenv("ANKCC_FILE");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string keptRuntime = runtime ? runtime : "";
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("TEMP");
    EXPECT_EQ(sec_save_cred(client.handle), SEC_FAILED);
    ::setenv("ANKCC_FILE", std::string(1025, 'p').c_str(), 1);
    EXPECT_EQ(sec_save_cred(client.handle), SEC_FAILED);
    if (!keptRuntime.empty()) ::setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
}

TEST_F(Exchange, SerialisedRecordsAreChecked) {
    const std::string key24 = std::string(22, 'A') + "==";
    const std::string later = formatTimeText(nowSeconds() + 600);
    struct Case {
        std::string record;
        int result;
    } cases[] = {
        {"alice\"" + later + "\"QUJD\"" + key24, SEC_OK},
        {"alice\"" + later + "\"QUJD\"" + key24.substr(1), SEC_FAILED},
        {"alice\"" + later + "\"QUJD\"" + key24 + "A", SEC_FAILED},
        {std::string(65, 'u') + "\"" + later + "\"QUJD\"" + key24, 16},
        {"alice\"" + formatTimeText(nowSeconds() - 1) + "\"QUJD\"" + key24, 18},
        {"alice\"" + formatTimeText(nowSeconds()) + "\"QUJD\"" + key24, SEC_OK},
        {"alice\"not a time\"QUJD\"" + key24, 18},
        {"alice", SEC_FAILED},
    };
    Items none;
    none.hasPassword = false;
    for (const Case& c : cases) {
        Client client(none);
        EXPECT_EQ(sec_set_cred(client.handle, c.record.c_str(), static_cast<int32_t>(c.record.size() + 1)), c.result)
            << c.record;
    }
}
