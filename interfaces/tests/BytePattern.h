#ifndef INTERFACES_TESTS_BYTEPATTERN_H
#define INTERFACES_TESTS_BYTEPATTERN_H

#include <string>

namespace interfacetest {

// Hexadecimal bytes that must match, with "??" for alignment bytes that
// carry no meaning.
inline bool matchesPattern(const std::string& pattern, const std::string& hex) {
    if (pattern.size() != hex.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != hex[i]) return false;
    return true;
}

}  // namespace interfacetest

#endif
