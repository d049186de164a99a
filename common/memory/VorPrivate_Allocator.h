#ifndef COMMON_VORPRIVATE_ALLOCATOR_H
#define COMMON_VORPRIVATE_ALLOCATOR_H

#include <ace/Malloc_Base.h>

// The process-wide slot from which the common runtime's message buffers take
// their allocator. A daemon puts its own allocator there at start-up; until
// then the slot holds a default allocator that is never deleted.
class VorPrivate_Allocator : public ACE_Allocator {
public:
    // The allocator in the slot; null only when ACE's static-object lock
    // cannot be taken.
    static ACE_Allocator* instance();
    // Puts the given allocator in the slot (the caller keeps owning it) and
    // returns the previous one; null when the lock cannot be taken.
    static ACE_Allocator* instance(ACE_Allocator* allocator);
};

#endif
