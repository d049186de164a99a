#ifndef ORK_PERSISTENCE_TESTS_CHAINHELPERS_H
#define ORK_PERSISTENCE_TESTS_CHAINHELPERS_H

#include "testing/ByteText.h"

#include <string>

namespace store_test {

using testing_util::Chain;
using testing_util::chainOf;

// n bytes that differ from message to message: seed, then a counting pattern.
inline std::string patterned(size_t n, int seed) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 31) % 251);
    return bytes;
}

}  // namespace store_test

#endif
