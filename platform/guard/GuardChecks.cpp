#include "platform/guard/GuardChecks.h"

#include "platform/guard/UsersFile.h"
#include "platform/guard/guard.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace guard {

namespace {
constexpr size_t MAX_CREDENTIAL_FILE_BYTES = 4096;
const char DEFAULT_PLUGIN[] = "sec_ank_default.so";

// Wipes a secret held in a string before the string goes.
void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}

// The plug-in of this process: the one loaded already, else the one the
// stack names, with the stack's parameter.
bool pluginLoaded() {
    const std::string configuration = securityConfiguration();
    return sec_initialize(securityPlugin().c_str(), configuration.c_str()) == SEC_OK;
}

// A client item's value: the text the context points at, in a block the
// library takes over.
int giveText(int32_t, void* context, void** value, int32_t* length) {
    const std::string& text = *static_cast<const std::string*>(context);
    void* block = sec_malloc(text.size() ? text.size() : 1);
    if (!block) return 1;
    std::memcpy(block, text.data(), text.size());
    *value = block;
    *length = static_cast<int32_t>(text.size());
    return 0;
}

// The refusal's code from the plug-in's one-byte status reply.
int32_t refusalOf(const std::string& reply) {
    if (!reply.empty() && reply[0] == '3') return GUARD_ERR_STALE_CREDENTIAL;
    return GUARD_ERR_CREDENTIAL_NOT_ACCEPTED;
}
}  // namespace

std::string usersFilePath() {
    const char* home = std::getenv("KELO_HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/conf/kelo_users.conf";
}

std::string securityPlugin() {
    const char* named = std::getenv("ANK_SEC_PLUGIN");
    if (!named || !*named) return DEFAULT_PLUGIN;
    return std::string(named) + ".so";
}

std::string securityConfiguration(const std::string& configured) {
    if (!configured.empty()) return configured;
    const char* fromEnvironment = std::getenv("ANK_SEC_CONF");
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    const char* home = std::getenv("KELO_HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/conf,10";
}

int32_t verifyToken(const void* token, size_t length, std::string& user, std::string& reply) {
    user.clear();
    reply.clear();
    if (!token || length == 0) return GUARD_ERR_EMPTY_CREDENTIAL;
    if (length > INT32_MAX) return GUARD_ERR_MALFORMED_CREDENTIAL;
    if (!pluginLoaded()) return GUARD_ERR_CRYPTO;
    uint32_t handle = 0;
    if (sec_server_initialize(&handle, 0) != SEC_OK) return GUARD_ERR_USERS_FILE_UNREADABLE;
    char* answer = nullptr;
    int32_t answerLength = 0;
    const int result = sec_server_start(handle, token, static_cast<int32_t>(length), &answer, &answerLength);
    if (answer && answerLength > 0) reply.assign(answer, static_cast<size_t>(answerLength));
    char* name = nullptr;
    int32_t code = 0;
    if (result == SEC_DONE && sec_remote_username(handle, &name) == SEC_OK && name)
        user = name;
    else
        code = result == SEC_DONE ? GUARD_ERR_CREDENTIAL_NOT_ACCEPTED : refusalOf(reply);
    sec_server_finalize(&handle);
    return code;
}

int32_t verifyToken(const void* token, size_t length, std::string& user) {
    std::string reply;
    const int32_t result = verifyToken(token, length, user, reply);
    wipe(reply);
    return result;
}

int32_t makeToken(const std::string& user, const std::string& password, std::string& token,
                  const std::string& lifetime) {
    token.clear();
    if (user.empty()) return GUARD_ERR_BAD_USER_NAME;
    if (!pluginLoaded()) return GUARD_ERR_CRYPTO;
    const sec_callback_entry items[] = {{SEC_CREDENTIAL_USER, giveText, const_cast<std::string*>(&user)},
                                        {SEC_CREDENTIAL_PASSWORD, giveText, const_cast<std::string*>(&password)},
                                        {SEC_CREDENTIAL_LIFETIME, giveText, const_cast<std::string*>(&lifetime)},
                                        {0, nullptr, nullptr}};
    uint32_t handle = 0;
    if (sec_client_initialize(&handle, items) != SEC_OK) return GUARD_ERR_CRYPTO;
    char* made = nullptr;
    int32_t madeLength = 0;
    const int result = sec_client_start(handle, &made, &madeLength);
    if (result == SEC_CONTINUE && made && madeLength > 0) token.assign(made, strnlen(made, static_cast<size_t>(madeLength)));
    sec_client_finalize(&handle);
    // The plug-in refuses a name it cannot carry.
    return token.empty() ? GUARD_ERR_BAD_USER_NAME : 0;
}

int32_t checkPassword(const std::string& user, const std::string& password) {
    std::string token;
    int32_t result = makeToken(user, password, token);
    std::string checked;
    if (result == 0) result = verifyToken(token.data(), token.size(), checked);
    wipe(token);
    if (result == 0 && checked != user) result = GUARD_ERR_CREDENTIAL_NOT_ACCEPTED;
    return result;
}

int32_t rolesOfUser(const std::string& user, std::vector<Role>& roles) {
    roles.clear();
    std::vector<UserRecord> users;
    if (int32_t result = readUsersFile(usersFilePath(), users)) return result;
    if (const UserRecord* record = findUser(users, user)) roles = record->roles;
    return 0;
}

int32_t readClientCredential(const std::string& path, std::string& user, std::string& password) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return GUARD_ERR_CLIENT_CREDENTIAL_FILE;
    struct stat info;
    int32_t result = 0;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        result = GUARD_ERR_CLIENT_CREDENTIAL_FILE;
    else if (info.st_mode & (S_IRWXG | S_IRWXO))
        result = GUARD_ERR_CLIENT_CREDENTIAL_OPEN;
    std::string text;
    char buffer[MAX_CREDENTIAL_FILE_BYTES + 1];
    while (result == 0) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 || text.size() + count > MAX_CREDENTIAL_FILE_BYTES) result = GUARD_ERR_CLIENT_CREDENTIAL_FILE;
        else text.append(buffer, count);
    }
    ::close(fd);
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (result != 0) {
        wipe(text);
        return result;
    }
    // Two lines: the user name, then the password; nothing after them.
    std::string lines[2];
    size_t start = 0;
    for (std::string& line : lines) {
        size_t end = text.find('\n', start);
        line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end == std::string::npos ? text.size() : end + 1;
    }
    bool wellFormed = start == text.size() && isValidUserName(lines[0]) && !lines[1].empty();
    if (wellFormed) {
        user = lines[0];
        password = lines[1];
    }
    wipe(lines[1]);
    wipe(text);
    return wellFormed ? 0 : GUARD_ERR_CLIENT_CREDENTIAL_FILE;
}

std::string serviceCredentialPath() {
    const char* home = std::getenv("KELO_HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/conf/service.credential";
}

int32_t serviceToken(std::string& token) {
    token.clear();
    const std::string path = serviceCredentialPath();
    if (path.empty()) return GUARD_ERR_CLIENT_CREDENTIAL_FILE;
    std::string user, password;
    int32_t result = readClientCredential(path, user, password);
    if (result == 0) result = makeToken(user, password, token);
    wipe(password);
    return result;
}

}  // namespace guard
