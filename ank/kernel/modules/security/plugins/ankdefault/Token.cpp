/*
 * Builds and takes apart a credential text of five fields joined by colons: form mark, user name,
 * issue time, nonce and MAC. makeTokenWithKey signs the first four fields with a key such as
 * deriveKey gives. parseToken checks the form alone and hands back the MAC with the text it
 * covers, so the caller still has to compute and compare the MAC and judge the time.
 */
#include "Token.h"

#include "Crypto.h"
#include "GuardChecks.h"

#include <cstring>
#include <vector>

namespace guard {

namespace {
const char* const TOKEN_FORM = "kg1";
const char* const SALT_PREFIX = "kelo-guard-salt:";
constexpr size_t MAX_USER_LENGTH = 64;
constexpr size_t NONCE_BYTES = 16;
constexpr size_t MAX_TIME_DIGITS = 19;

// The colon is left out, so a name cannot add a field to the token.
bool isUserCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '@' || c == '-';
}

// Upper case is refused, which leaves one accepted spelling for each byte string.
bool isLowerHex(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Decimal without sign or leading zero, within 19 digits (fits int64_t).
bool parseTime(const std::string& text, int64_t& value) {
    // "0" passes while "" and "007" fail, so a time has one spelling.
    if (text.empty() || text.size() > MAX_TIME_DIGITS || (text[0] == '0' && text.size() > 1)) return false;
    int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

// Empty fields are kept: "a::b" gives "a", "" and "b". The field count is therefore the number of
// separators plus one, which parseToken relies on.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}
}  // namespace

bool isValidUserName(const std::string& user) {
    if (user.empty() || user.size() > MAX_USER_LENGTH) return false;
    for (char c : user)
        if (!isUserCharacter(c)) return false;
    return true;
}

int32_t userSalt(const std::string& user, std::string& salt) {
    std::string digest;
    // The salt depends on the name alone, so the key can be derived again without a stored salt.
    if (!crypto::sha256(SALT_PREFIX + user, digest)) return GUARD_ERR_CRYPTO;
    salt = digest.substr(0, 16);
    return 0;
}

int32_t deriveKey(const std::string& user, const std::string& password, std::string& key) {
    if (!isValidUserName(user)) return GUARD_ERR_BAD_USER_NAME;
    std::string salt;
    if (int32_t result = userSalt(user, salt)) return result;
    if (!crypto::pbkdf2Sha256(password, salt, KEY_ITERATIONS, KEY_BYTES, key)) return GUARD_ERR_CRYPTO;
    return 0;
}

// The issue time must not be negative, since parseToken accepts no sign.
int32_t makeTokenWithKey(const std::string& user, const std::string& key, int64_t issued, std::string& token) {
    if (!isValidUserName(user)) return GUARD_ERR_BAD_USER_NAME;
    std::string nonce;
    std::string mac;
    if (!crypto::randomBytes(NONCE_BYTES, nonce)) return GUARD_ERR_CRYPTO;
    std::string signedPart =
        std::string(TOKEN_FORM) + ":" + user + ":" + std::to_string(issued) + ":" + crypto::toHex(nonce);
    if (!crypto::hmacSha256(key, signedPart, mac)) return GUARD_ERR_CRYPTO;
    token = signedPart + ":" + crypto::toHex(mac);
    return 0;
}

int32_t parseToken(const void* bytes, size_t length, ParsedToken& token) {
    if (!bytes || length == 0) return GUARD_ERR_EMPTY_CREDENTIAL;
    const char* text = static_cast<const char*>(bytes);
    // Just one terminator is dropped; a zero byte left after that fails the memchr test below.
    if (text[length - 1] == '\0') --length;  // a text handed over with its terminator
    if (length == 0) return GUARD_ERR_EMPTY_CREDENTIAL;
    if (length > MAX_TOKEN_BYTES || std::memchr(text, '\0', length)) return GUARD_ERR_MALFORMED_CREDENTIAL;

    std::vector<std::string> fields = split(std::string(text, length), ':');
    ParsedToken parsed;
    // The count is tested first because the tests after it index the fields. The nonce must have
    // 32 characters and the MAC 64.
    if (fields.size() != 5 || fields[0] != TOKEN_FORM || !isValidUserName(fields[1]) ||
        !parseTime(fields[2], parsed.issued) || !isLowerHex(fields[3], 2 * NONCE_BYTES) ||
        !isLowerHex(fields[4], 2 * KEY_BYTES) || !crypto::fromHex(fields[4], parsed.mac))
        return GUARD_ERR_MALFORMED_CREDENTIAL;
    parsed.user = fields[1];
    // Splitting took out nothing but the colons, so this rebuilds the received text up to the last
    // one byte for byte.
    parsed.signedPart = fields[0] + ":" + fields[1] + ":" + fields[2] + ":" + fields[3];
    // The caller's token changes on success alone.
    token = std::move(parsed);
    return 0;
}

}  // namespace guard
