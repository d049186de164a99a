#ifndef SERVERS_ORK_HISTORY_HISTORYERRORS_H
#define SERVERS_ORK_HISTORY_HISTORYERRORS_H

#include <cstdint>

// A table has no history file to read (argument: the file looked for).
const int32_t HISTORY_FILE_NOT_FOUND = static_cast<int32_t>(0x8f013886);  // 80006

namespace history {
// The history schema has no column list for a table and version (the table
// name followed by the version), or no default values for a table.
constexpr int32_t SCHEMA_KEY_UNKNOWN = static_cast<int32_t>(0x8f01388a);  // 80010
// A rolled file's time stamp has a zero year or a month below 1 (the text).
constexpr int32_t TIME_STAMP_INVALID = static_cast<int32_t>(0x8f013881);  // 80001
// History removal: a file that cannot be deleted and still exists (name,
// path, reason); the periodic registration refused (name); unregistering a
// name not registered (name); a directory that exists but cannot be listed
// (name, reason).
constexpr int32_t HISTORY_DELETE_FAILED = static_cast<int32_t>(0x8f01388b);      // 80011
constexpr int32_t HISTORY_REGISTER_FAILED = static_cast<int32_t>(0x8f01388c);    // 80012
constexpr int32_t HISTORY_NOT_REGISTERED = static_cast<int32_t>(0x8f01388d);     // 80013
constexpr int32_t HISTORY_LIST_FAILED = static_cast<int32_t>(0x8f01388e);        // 80014
}  // namespace history

#endif
