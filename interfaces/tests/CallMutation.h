/*
 * Turns a valid byte string into a damaged one. The body is taken by value and edited in place, so
 * the caller keeps its original, and every choice is drawn from the caller's generator, which
 * makes a run repeatable from its seed.
 */
#ifndef INTERFACES_TESTS_CALLMUTATION_H
#define INTERFACES_TESTS_CALLMUTATION_H

#include <cstdint>
#include <random>
#include <string>

namespace interfacetest {

// One to four random changes: a byte, a 32-bit word set to an edge value, a
// cut, or bytes appended.
inline std::string mutate(std::string body, std::mt19937& random) {
    static const uint32_t edges[] = {0, 1, 2, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff, 0x40000000};
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
        switch (random() % 4) {
            case 0:
                if (!body.empty()) body[random() % body.size()] = static_cast<char>(random());
                break;
            case 1:
                if (body.size() >= 4) {
                    // Picks a whole word counted from the start: 11 bytes give offset 0 or 4, and
                    // the last 3 bytes stay.
                    const size_t at = (random() % (body.size() / 4)) * 4;
                    const uint32_t value = random() % 2 ? edges[random() % 8] : static_cast<uint32_t>(random());
                    for (int b = 0; b < 4; ++b) body[at + b] = static_cast<char>(value >> (8 * b));
                }
                break;
            case 2:
                // The +1 allows every length from 0 to the present one and avoids a modulo by
                // zero.
                body.resize(random() % (body.size() + 1));
                break;
            default:
                for (int n = static_cast<int>(random() % 9); n > 0; --n) body.push_back(static_cast<char>(random()));
        }
    }
    return body;
}

}  // namespace interfacetest

#endif
