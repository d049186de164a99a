#ifndef PLATFORM_GUARD_CRYPTO_H
#define PLATFORM_GUARD_CRYPTO_H

#include <cstddef>
#include <string>

// The few primitives the stand-in needs, over OpenSSL 3's EVP interfaces.
// Byte strings travel in std::string. Each returns false when OpenSSL fails.
namespace guard {
namespace crypto {

bool sha256(const std::string& data, std::string& digest);
bool pbkdf2Sha256(const std::string& password, const std::string& salt, unsigned iterations, size_t length,
                  std::string& key);
bool hmacSha256(const std::string& key, const std::string& data, std::string& mac);
bool randomBytes(size_t count, std::string& bytes);

// Lower-case hexadecimal, and back (false on an odd length or a character
// other than 0-9 and a-f).
std::string toHex(const std::string& bytes);
bool fromHex(const std::string& text, std::string& bytes);

// Compares two byte strings of equal length in time that does not depend on
// where they differ; unequal lengths are unequal.
bool equalInConstantTime(const std::string& a, const std::string& b);

}  // namespace crypto
}  // namespace guard

#endif
