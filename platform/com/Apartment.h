#ifndef PLATFORM_COM_APARTMENT_H
#define PLATFORM_COM_APARTMENT_H

/* A thread's entry into COM. Apartments are one kind here: objects are not
 * bound to the thread that made them and no call is marshalled, so entering
 * only records the thread's model and a count. What the calls answer is what
 * a caller's checks rely on: S_OK for the first entry, S_FALSE for a nested
 * one, RPC_E_CHANGED_MODE for another model on an entered thread, and each
 * successful entry is matched by one CoUninitialize. Activation does not
 * require an entered thread. */

#include "platform/com/ComTypes.h"

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define RPC_E_CHANGED_MODE COM_HRESULT(0x80010106u)

// CoInitializeEx with COINIT_APARTMENTTHREADED.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD model);
// Leaves one entry of the calling thread; nothing when it has none.
void CoUninitialize();

#endif
