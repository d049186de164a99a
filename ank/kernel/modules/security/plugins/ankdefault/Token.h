#ifndef PLATFORM_GUARD_TOKEN_H
#define PLATFORM_GUARD_TOKEN_H

#include <cstddef>
#include <cstdint>
#include <string>

// The credential token's form (guard.h): making one, and taking one apart.
namespace guard {

constexpr unsigned KEY_ITERATIONS = 100000;
constexpr size_t KEY_BYTES = 32;
constexpr size_t MAX_TOKEN_BYTES = 256;

bool isValidUserName(const std::string& user);
// The per-user salt: the first 16 bytes of SHA-256("kelo-guard-salt:" user).
int32_t userSalt(const std::string& user, std::string& salt);
// The user's key: PBKDF2-HMAC-SHA256(password, salt, 100000) of 32 bytes.
int32_t deriveKey(const std::string& user, const std::string& password, std::string& key);

// A token issued at the given time (seconds since the epoch), from the key.
int32_t makeTokenWithKey(const std::string& user, const std::string& key, int64_t issued, std::string& token);

struct ParsedToken {
    std::string user;
    int64_t issued = 0;
    std::string signedPart;  // the text the mac covers
    std::string mac;         // 32 raw bytes
};

// 0, GUARD_ERR_EMPTY_CREDENTIAL or GUARD_ERR_MALFORMED_CREDENTIAL.
int32_t parseToken(const void* bytes, size_t length, ParsedToken& token);

}  // namespace guard

#endif
