#ifndef PLATFORM_GUARD_CRYPTO_H
#define PLATFORM_GUARD_CRYPTO_H

#include <cstddef>
#include <string>

// The few primitives the users-and-roles file and keloguard need, over
// OpenSSL 3. Byte strings travel in std::string. Each returns false when
// OpenSSL fails.
namespace guard {
namespace crypto {

bool sha256(const std::string& data, std::string& digest);
bool randomBytes(size_t count, std::string& bytes);

// Lower-case hexadecimal, and back (false on an odd length or a character
// other than 0-9 and a-f).
std::string toHex(const std::string& bytes);
bool fromHex(const std::string& text, std::string& bytes);

}  // namespace crypto
}  // namespace guard

#endif
