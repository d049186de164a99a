/*
 * Keeps one process-wide allocator pointer in an atomic slot. Reads of a filled slot take no lock;
 * filling an empty slot and replacing its content happen under ACE's static-object lock.
 */
#include "common/memory/VorPrivate_Allocator.h"

#include <ace/Guard_T.h>
#include <ace/Malloc_Allocator.h>
#include <ace/Static_Object_Lock.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <atomic>
#include <new>

namespace {

std::atomic<ACE_Allocator*> slot{nullptr};

// Static storage that is never destroyed: blocks may still be freed through
// the default allocator while static objects are torn down.
alignas(ACE_New_Allocator) unsigned char defaultStorage[sizeof(ACE_New_Allocator)];
ACE_Allocator* defaultAllocator = nullptr;  // made once, under the lock

ACE_Recursive_Thread_Mutex* staticObjectLock() { return ACE_Static_Object_Lock::instance(); }

}  // namespace

ACE_Allocator* VorPrivate_Allocator::instance() {
    ACE_Allocator* current = slot.load(std::memory_order_acquire);
    if (current) return current;
    ACE_Recursive_Thread_Mutex* lock = staticObjectLock();
    if (!lock) return nullptr;
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, *lock, nullptr);
    // Another thread may have filled the slot while this one waited for the lock.
    current = slot.load(std::memory_order_acquire);
    if (!current) {
        // The default stays around after being replaced: if null is installed, the next read puts
        // the same object back.
        if (!defaultAllocator) defaultAllocator = new (defaultStorage) ACE_New_Allocator();
        current = defaultAllocator;
        slot.store(current, std::memory_order_release);
    }
    return current;
}

ACE_Allocator* VorPrivate_Allocator::instance(ACE_Allocator* allocator) {
    ACE_Recursive_Thread_Mutex* lock = staticObjectLock();
    if (!lock) return nullptr;
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, *lock, nullptr);
    // The previous value is also null when nothing has filled the slot yet, since only the other
    // overload makes the default.
    return slot.exchange(allocator, std::memory_order_acq_rel);
}
