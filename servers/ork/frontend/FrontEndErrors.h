#ifndef SERVERS_ORK_FRONTEND_FRONTENDERRORS_H
#define SERVERS_ORK_FRONTEND_FRONTENDERRORS_H

#include <cstdint>

// Error codes of the client front end, with their arguments.
namespace frontend {

const int32_t CONNECTION_EXISTS = static_cast<int32_t>(0x8900791a);       // 31002: conID
const int32_t CONNECTION_NOT_MADE = static_cast<int32_t>(0x8900791b);     // 31003: conID
const int32_t CONNECTION_NOT_FOUND = static_cast<int32_t>(0x89007922);    // 31010: conID
const int32_t VERSION_MISMATCH = static_cast<int32_t>(0x89007923);        // 31011: conID, client, own version
const int32_t FRONT_END_HALTED = static_cast<int32_t>(0x89007924);        // 31012: conID
const int32_t ACCEPT_FAILED = static_cast<int32_t>(0x89007929);           // 31017: listen address, result
const int32_t ARGUMENTS_MISSING = static_cast<int32_t>(0x8900792a);       // 31018: conID

}  // namespace frontend

#endif
