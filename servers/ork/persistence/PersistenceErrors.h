#ifndef ORK_PERSISTENCE_PERSISTENCEERRORS_H
#define ORK_PERSISTENCE_PERSISTENCEERRORS_H

#include "PersistFileErrors.h"

#include <cstdint>

// The codes of the session manager's block stores, their media elements and
// their configuration. The file codes (35010 to 35016, 35022, 35036) are in
// PersistFileErrors.h.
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

}  // namespace persist_error

#endif
