#ifndef SERVERS_ORK_HISTORY_HISTORYERRORS_H
#define SERVERS_ORK_HISTORY_HISTORYERRORS_H

#include <cstdint>

// A table has no history file to read (argument: the file looked for).
const int32_t HISTORY_FILE_NOT_FOUND = static_cast<int32_t>(0x8f013886);  // 80006

namespace history {
// The history file reader: fewer bytes than wanted could be read (path, the
// most bytes asked for, the number read).
constexpr int32_t FILE_SHORT_READ = static_cast<int32_t>(0x8f013885);  // 80005
// A history query's filter text does not compile (the filter's message,
// the filter text).
constexpr int32_t FILTER_NOT_COMPILED = static_cast<int32_t>(0x8d00ea69);  // 60009
// The history schema has no column list for a table and version (the table
// name followed by the version), or no default values for a table.
constexpr int32_t SCHEMA_KEY_UNKNOWN = static_cast<int32_t>(0x8f01388a);  // 80010
// A rolled file's time stamp has a zero year or a month below 1 (the text).
constexpr int32_t TIME_STAMP_INVALID = static_cast<int32_t>(0x8f013881);  // 80001
// The file writer: closing the live file failed (live path, reason); the
// live file could not be rolled over (live path, rolled name, reason); a
// short write (live path); flushing to disk failed (live path, reason).
constexpr int32_t FILE_CLOSE_FAILED = static_cast<int32_t>(0x8f013882);   // 80002
constexpr int32_t FILE_SWITCH_FAILED = static_cast<int32_t>(0x8f013883);  // 80003
constexpr int32_t FILE_WRITE_FAILED = static_cast<int32_t>(0x8f013884);   // 80004
constexpr int32_t FILE_SYNC_FAILED = static_cast<int32_t>(0x8f013890);    // 80016
// The history manager: enqueueing failed (reason); the worker thread could
// not be started (reason); waiting for it failed (reason); the worker took
// no message from its queue (a fixed text).
constexpr int32_t QUEUE_FAILED = static_cast<int32_t>(0x8f013887);          // 80007
constexpr int32_t WORKER_START_FAILED = static_cast<int32_t>(0x8f013888);   // 80008
constexpr int32_t WORKER_WAIT_FAILED = static_cast<int32_t>(0x8f013889);    // 80009
constexpr int32_t NULL_MESSAGE = static_cast<int32_t>(0x8f01388f);          // 80015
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
