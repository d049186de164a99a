#ifndef PLATFORM_GUARD_HANDLETABLE_H
#define PLATFORM_GUARD_HANDLETABLE_H

#include "platform/guard/sec_plugin.h"

#include <cstdint>

// The 32-bit handles of the sec_ calls: an index into a table of plug-in
// handle records (a pointer does not fit 32 bits), guarded by its own lock.
namespace guard_host {

enum class Side { Server, Client };

// Enters the record (owned by the table from now on; a client's copy of its
// item list comes with it) and gives its handle, or 0 when the table is full.
uint32_t enterHandle(Side side, SecPluginHandle* record, sec_callback_entry* items);
// The record the handle names on that side, or null. Valid until the
// handle's removal: one handle is used by one thread at a time.
SecPluginHandle* findHandle(uint32_t handle, Side side);
// Either side.
SecPluginHandle* findAnyHandle(uint32_t handle);
// Removes the entry and frees its record, its item list and every buffer
// still recorded on it.
void removeHandle(uint32_t handle);

// Buffers a plug-in handed out through a handle (credential, encrypt,
// decrypt, sign): recorded on the handle until sec_free releases one, and
// released with the handle otherwise, so neither road frees twice.
void recordBuffer(uint32_t handle, void* buffer);
// Takes the buffer off its handle's record; false when it is on none.
bool forgetBuffer(void* buffer);

}  // namespace guard_host

#endif
