#ifndef INTERFACES_TESTS_WIREPATTERN_H
#define INTERFACES_TESTS_WIREPATTERN_H

#include "interfaces/tests/BytePattern.h"
#include "interfaces/tests/CallTestUtil.h"

#include <cctype>
#include <string>

namespace clientiftest {

// True when the bytes match the pattern: hexadecimal digits, "??" for an
// alignment byte that carries no meaning, blanks ignored, either case.
inline bool matchesPattern(const char* spaced, const std::string& bytes) {
    std::string pattern;
    for (const char* c = spaced; *c; ++c)
        if (*c != ' ') pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return interfacetest::matchesPattern(pattern, interfacetest::hexOf(bytes));
}

}  // namespace clientiftest

#endif
