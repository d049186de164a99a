#ifndef COMMON_PERSISTFILEERRORS_H
#define COMMON_PERSISTFILEERRORS_H

#include <cstdint>

// The codes of a persistence file (PersistFile) and of the media built on it.
namespace persist_error {

constexpr int32_t SEEK_FAILED = static_cast<int32_t>(0x890088c2);       // value moved by, file, system text
constexpr int32_t SHORT_WRITE = static_cast<int32_t>(0x890088c3);       // length, position, file
constexpr int32_t SHORT_READ = static_cast<int32_t>(0x890088c4);        // length, position, file
constexpr int32_t READ_PAST_END = static_cast<int32_t>(0x890088c5);     // file size, position, file
constexpr int32_t CLOSE_FAILED = static_cast<int32_t>(0x890088c6);      // file, system text
constexpr int32_t DELETE_FAILED = static_cast<int32_t>(0x890088c7);     // file, system text
constexpr int32_t CHAIN_TOO_SHORT = static_cast<int32_t>(0x890088c8);   // length, chain length
constexpr int32_t OUTPUT_NOT_EMPTY = static_cast<int32_t>(0x890088ce);  // none
constexpr int32_t EVENT_FAILED = static_cast<int32_t>(0x890088d0);      // system text
constexpr int32_t OPEN_FAILED = static_cast<int32_t>(0x890088dc);       // file, system text

// The message id of READ_PAST_END: how callers tell the end of a file from other failures.
constexpr uint32_t READ_PAST_END_ID = 35013;

}  // namespace persist_error

#endif
