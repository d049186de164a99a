#ifndef SDK_BASE_STREAMITEMTYPES_H
#define SDK_BASE_STREAMITEMTYPES_H

#include <cstdint>
#include <string>

// The type codes of stream items.
namespace kelo {

// The display name of a type code ("32-bit Integer", ...; 11 and 12 are both
// "String"). Any other code, 3 and 4 among them, leaves out empty and fails
// with 0x86004E44, kept as the thread's last exception.
int32_t ikeloTypeToString(int32_t type, std::string& out);

// 3 becomes 1 and 4 becomes 2; every other code stays. Returns 0.
int32_t ikeloNormalizeType(int32_t& type);

}  // namespace kelo

#endif
