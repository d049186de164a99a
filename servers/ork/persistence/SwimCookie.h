#ifndef ORK_PERSISTENCE_SWIMCOOKIE_H
#define ORK_PERSISTENCE_SWIMCOOKIE_H

#include <cstdint>

// The cookie of a stored block (bits 31-10 block index, bit 9 "another block
// of the message follows", bit 8 zero, bits 7-0 element index) and the
// stored-message handle (first block's cookie in the high half, second
// block's in the low half, 0 there for a one-block message).
namespace swim {

constexpr uint32_t NO_COOKIE = 0xFFFFFFFFu;
constexpr uint32_t CONTINUED = 0x200u;
constexpr uint32_t BLOCK_SHIFT = 10;

constexpr uint32_t makeCookie(uint32_t pme, uint32_t block, bool continued) {
    return (block << BLOCK_SHIFT) | (continued ? CONTINUED : 0u) | (pme & 0xFFu);
}
constexpr uint32_t blockOf(uint32_t cookie) { return cookie >> BLOCK_SHIFT; }
constexpr uint32_t pmeOf(uint32_t cookie) { return cookie & 0xFFu; }
constexpr bool isContinued(uint32_t cookie) { return (cookie & CONTINUED) != 0; }

constexpr uint32_t highCookie(uint64_t handle) { return static_cast<uint32_t>(handle >> 32); }
constexpr uint32_t lowCookie(uint64_t handle) { return static_cast<uint32_t>(handle); }
constexpr uint64_t makeHandle(uint32_t high, uint32_t low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace swim

#endif
