#ifndef ANK_INSTALL_HUX_RUD_EVENTS_INTERNAL_H
#define ANK_INSTALL_HUX_RUD_EVENTS_INTERNAL_H

// The event thread, dispatch and recovery (C++ only).

#include "ank/install/hux/rud/rud_handle.h"

// Body of the per-handle event thread (argument: the handle).
void* eventThread_(void* handle);
// Calls the callback of the event type and updates the backup.
void dispatchEvent_(RudHandle* handle, int type, void* record);
// Reconnects, logs on again, registers again and replays the differences;
// 0 or an error number.
int recover(RudHandle* handle);
int recoverEvents(RudHandle* handle, rud_allocinfolist_t* allocs, rud_containerinfolist_t* containers);
void rudFreeClientReg_(rud_clientreg_t* reg);

#endif
