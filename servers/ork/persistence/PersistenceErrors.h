#ifndef ORK_PERSISTENCE_PERSISTENCEERRORS_H
#define ORK_PERSISTENCE_PERSISTENCEERRORS_H

#include "common/persist/PersistFileErrors.h"

#include <cstdint>

// The codes of the session manager's block stores, their media elements,
// their configuration and the persistence workers. The file codes (35010 to
// 35016, 35022, 35036) are in PersistFileErrors.h.
namespace persist_error {

constexpr int32_t BLOCK_OUT_OF_RANGE = static_cast<int32_t>(0x890088b9);    // block, element
constexpr int32_t ELEMENT_OUT_OF_RANGE = static_cast<int32_t>(0x890088ba);  // block, element
constexpr int32_t FOOTER_MISMATCH = static_cast<int32_t>(0x890088bb);       // block, element
constexpr int32_t STORE_FULL = static_cast<int32_t>(0x890088bc);            // blocks needed, blocks found
constexpr int32_t ZERO_LENGTH = static_cast<int32_t>(0x890088bd);           // none
constexpr int32_t READ_UNALLOCATED = static_cast<int32_t>(0x890088be);      // block, element
constexpr int32_t READ_NO_ENTRY = static_cast<int32_t>(0x890088bf);         // none
constexpr int32_t REMOVE_UNALLOCATED = static_cast<int32_t>(0x890088c0);    // block, element
constexpr int32_t REMOVE_NO_ENTRY = static_cast<int32_t>(0x890088c1);       // none
constexpr int32_t WRITE_CROSSES_SUBFILE = static_cast<int32_t>(0x890088c9); // base name, length, offset, sub-file size
constexpr int32_t READ_CROSSES_SUBFILE = static_cast<int32_t>(0x890088ca);  // base name, length, offset, sub-file size
constexpr int32_t UNKNOWN_PME_TYPE = static_cast<int32_t>(0x890088cf);      // type
constexpr int32_t STORE_DIRECTORY_FAILED = static_cast<int32_t>(0x890088d5); // cause text, application
constexpr int32_t BAD_BLOCK_SIZE = static_cast<int32_t>(0x890088e2);        // block size, store, largest

// The persistence workers.
constexpr int32_t PAGING_WORKER_NOT_STARTED = static_cast<int32_t>(0x890088cc);  // system error text
constexpr int32_t PAGING_MODE_OUT_OF_RANGE = static_cast<int32_t>(0x890088cd);   // wanted mode, 3
constexpr int32_t WAKEUP_EVENT_FAILED = static_cast<int32_t>(0x890088d0);        // system error text
constexpr int32_t STORE_NOT_FOUND = static_cast<int32_t>(0x890088d4);            // store name
constexpr int32_t JOURNAL_WORKER_NOT_STARTED = static_cast<int32_t>(0x89009089); // system error text

}  // namespace persist_error

// Catalogue messages the persistence workers log without an error.
namespace persist_message {

constexpr int32_t PAGING_STARTED = 35030;
constexpr int32_t PAGING_DUMP = 35031;                // reads, writes, deletes queued, shutdown flag
constexpr int32_t PAGING_WORKER_STARTS = 35032;
constexpr int32_t PAGING_WORKER_ENDS = 35033;
constexpr int32_t PAGING_REQUEST_REFUSED = 35034;
constexpr int32_t STORE_NAME_NOT_FOUND = 35035;       // store name

constexpr int32_t RECOVERED_METADATA = 37003;
constexpr int32_t SESSION_RECORDS_READ = 37004;       // count
constexpr int32_t RECOVERING_SESSIONS = 37005;
constexpr int32_t SESSIONS_REBUILT = 37006;           // count
constexpr int32_t READING_TASKS = 37007;
constexpr int32_t TASK_RECORDS_READ = 37008;          // count
constexpr int32_t RECOVERING_TASKS = 37009;
constexpr int32_t TASK_WITHOUT_SESSION = 37010;       // session id
constexpr int32_t TASKS_RECOVERED = 37011;
constexpr int32_t JOURNAL_STARTED = 37012;
constexpr int32_t JOURNAL_DUMP = 37013;               // writes, removals queued, shutdown flag
constexpr int32_t JOURNAL_WORKER_ENDS = 37014;
constexpr int32_t JOURNAL_REQUEST_REFUSED = 37015;
constexpr int32_t JOURNAL_WORKER_STARTS = 37016;
constexpr int32_t RECOVERY_STARTS = 37017;
constexpr int32_t METADATA_RECORDS_READ = 37018;      // count

}  // namespace persist_message

#endif
