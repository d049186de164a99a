#ifndef TESTING_HEXTEXT_H
#define TESTING_HEXTEXT_H

// Bytes as lower-case hexadecimal text and back, for tests and fakes that
// script or record wire bytes. Header only and free of other libraries, so
// the fake daemons can use it too.

#include <string>

namespace testing_util {

inline std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Pairs of hexadecimal digits; a trailing odd digit is ignored.
inline std::string bytesOfHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace testing_util

#endif
