/*
 * Checks and makes credential tokens, checks passwords and looks up roles against the users file,
 * and reads a client's credential file. The server-side functions read the users file anew on each
 * call, so an edit to it counts from the next call and no state is shared between calls. Results
 * are 0 or a GUARD_ERR code, with the outcome in a reference argument. Keys and passwords held in
 * local strings are wiped on the way out of the functions that derive or read them.
 */
#include "GuardChecks.h"

#include "Crypto.h"
#include "Token.h"
#include "UsersFile.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace guard {

namespace {
constexpr int64_t DEFAULT_TOKEN_MAX_AGE = 300;
constexpr size_t MAX_CREDENTIAL_FILE_BYTES = 4096;

// Wipes a secret held in a string before the string goes.
void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}
}  // namespace

std::string usersFilePath() {
    const char* home = std::getenv("KELO_HOME");
    if (!home || !*home) return "";
    return std::string(home) + "/conf/kelo_users.conf";
}

// Takes only a whole positive decimal number: "600" gives 600, while "10m", "0", "-5" and a number
// out of range give the default of 300.
int64_t tokenMaxAgeSeconds() {
    const char* text = std::getenv("KELO_GUARD_TOKEN_MAX_AGE");
    if (!text || !*text) return DEFAULT_TOKEN_MAX_AGE;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0) return DEFAULT_TOKEN_MAX_AGE;
    return value;
}

// Runs from cheap to costly: the form, the age, then the users file and the mac. The user name is
// set only on success and is empty on every other path.
int32_t verifyToken(const void* token, size_t length, std::string& user) {
    user.clear();
    ParsedToken parsed;
    if (int32_t result = parseToken(token, length, parsed)) return result;

    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const int64_t maxAge = tokenMaxAgeSeconds();
    // The window is open both ways, to allow for clocks that differ. With now at 1000 and an age
    // of 300, issue times from 700 to 1300 pass and 699 is stale.
    if (parsed.issued < now - maxAge || parsed.issued > now + maxAge) return GUARD_ERR_STALE_CREDENTIAL;

    std::vector<UserRecord> users;
    if (int32_t result = readUsersFile(usersFilePath(), users)) return result;
    const UserRecord* record = findUser(users, parsed.user);
    // An unknown user costs the same mac as a known one: the answer's timing
    // does not tell which names exist.
    const std::string key = record ? record->key : std::string(KEY_BYTES, '\0');
    std::string mac;
    if (!crypto::hmacSha256(key, parsed.signedPart, mac)) return GUARD_ERR_CRYPTO;
    // The mac is compared before the record is tested, so the comparison runs for unknown users as
    // well.
    if (!crypto::equalInConstantTime(mac, parsed.mac) || !record) return GUARD_ERR_CREDENTIAL_NOT_ACCEPTED;
    user = parsed.user;
    return 0;
}

int32_t makeToken(const std::string& user, const std::string& password, std::string& token) {
    std::string key;
    int32_t result = deriveKey(user, password, key);
    if (result == 0) result = makeTokenWithKey(user, key, static_cast<int64_t>(std::time(nullptr)), token);
    wipe(key);
    return result;
}

int32_t checkPassword(const std::string& user, const std::string& password) {
    std::vector<UserRecord> users;
    if (int32_t result = readUsersFile(usersFilePath(), users)) return result;
    const UserRecord* record = findUser(users, user);
    if (!isValidUserName(user)) return GUARD_ERR_CREDENTIAL_NOT_ACCEPTED;
    std::string key;
    // The key is derived for an unknown user too, for the same reason as above.
    int32_t result = deriveKey(user, password, key);
    if (result == 0 && (!record || !crypto::equalInConstantTime(key, record->key)))
        result = GUARD_ERR_CREDENTIAL_NOT_ACCEPTED;
    wipe(key);
    return result;
}

int32_t rolesOfUser(const std::string& user, std::vector<Role>& roles) {
    roles.clear();
    std::vector<UserRecord> users;
    if (int32_t result = readUsersFile(usersFilePath(), users)) return result;
    // An unknown user gives 0 with an empty list, the same answer as a known user without roles.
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
        // The limit is tested before the append, so the text never grows past 4096 bytes.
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
    // For "ann\nsecret\n", 11 bytes, start moves to 4 and then to 11, the end of the text. A
    // further line, even an empty one, leaves start short of the end and the file is refused; a
    // missing last newline is accepted.
    for (std::string& line : lines) {
        size_t end = text.find('\n', start);
        line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end == std::string::npos ? text.size() : end + 1;
    }
    bool wellFormed = start == text.size() && isValidUserName(lines[0]) && !lines[1].empty();
    // The outputs are assigned only for a well-formed file, so a failure leaves the caller's
    // strings unchanged.
    if (wellFormed) {
        user = lines[0];
        password = lines[1];
    }
    wipe(lines[1]);
    wipe(text);
    return wellFormed ? 0 : GUARD_ERR_CLIENT_CREDENTIAL_FILE;
}

}  // namespace guard
