#ifndef SDK_BASE_STREAMITEMTYPES_H
#define SDK_BASE_STREAMITEMTYPES_H

#include <cstdint>
#include <string>

// The type codes of stream items.
namespace kelo {

enum StreamItemType : int32_t {
    KELO_INT32 = 1,
    KELO_UINT32 = 2,
    KELO_INT32_ALIAS = 3,    // written and read as KELO_INT32
    KELO_UINT32_ALIAS = 4,   // written and read as KELO_UINT32
    KELO_FLOAT = 5,
    KELO_DOUBLE = 6,
    KELO_BOOL = 7,
    KELO_CHAR = 8,
    KELO_INT64 = 9,
    KELO_BYTES = 10,
    KELO_STRING_LEN = 11,
    KELO_STRING_CHARS = 12,
    KELO_INT16 = 13,
    KELO_UINT16 = 14,
    KELO_UINT64 = 15,
    KELO_BYTE_ARRAY_LEN = 16,
};

// The length item's value of a null string or byte array.
constexpr uint32_t KELO_NULL_LENGTH = 0xFFFFFFFFu;

// The display name of a type code ("32-bit Integer", ...; 11 and 12 are both
// "String"). Any other code, 3 and 4 among them, leaves out empty and fails
// with 0x86004E44, kept as the thread's last exception.
int32_t ikeloTypeToString(int32_t type, std::string& out);

// The display name, or the empty text for a code outside the table; never fails.
std::string itemTypeName(int32_t type);

// 3 becomes 1 and 4 becomes 2; every other code stays. Returns 0. Inline:
// every item written or read passes its type through it.
inline int32_t ikeloNormalizeType(int32_t& type) {
    if (type == 3) type = 1;
    else if (type == 4) type = 2;
    return 0;
}

}  // namespace kelo

#endif
