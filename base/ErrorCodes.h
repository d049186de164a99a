#ifndef COMMON_ERRORCODES_H
#define COMMON_ERRORCODES_H

#include <cstdint>

// Error code layout: bit 31 error, bit 30 fatal class, bits 29-24 component,
// bits 23-0 the catalogue message id. Codes are int32_t so they stay negative.
namespace vor {

enum Component : uint32_t {
    COMPONENT_UNKNOWN_EXCEPTION = 0,
    COMPONENT_STD_EXCEPTION = 1,
    COMPONENT_MESSAGING = 5,
    COMPONENT_API = 6,
    COMPONENT_TOOLS = 7,
    COMPONENT_DIRECTOR = 8,
    COMPONENT_SESSION_MANAGER = 9,
    COMPONENT_INSTANCE_MANAGER = 10,
    COMPONENT_CATALOGUE = 12,
    COMPONENT_COMMON = 13,
    COMPONENT_HISTORY = 15,
    COMPONENT_DEPLOYMENT = 16,
    COMPONENT_SECURITY = 17,
    COMPONENT_BOUNDARY = 52,
};

constexpr int32_t errorCode(uint32_t component, uint32_t messageId, bool fatal = false) {
    return static_cast<int32_t>(0x80000000u | (fatal ? 0x40000000u : 0u) | ((component & 0x3fu) << 24) |
                                (messageId & 0xffffffu));
}

constexpr uint32_t messageId(int32_t code) { return static_cast<uint32_t>(code) & 0xffffffu; }
constexpr bool isError(int32_t code) { return code < 0; }

// A caught standard exception and a caught exception of unknown type.
constexpr int32_t STD_EXCEPTION = static_cast<int32_t>(0x81000001u);
constexpr int32_t UNKNOWN_EXCEPTION = static_cast<int32_t>(0xc0000000u);

}  // namespace vor

#endif
