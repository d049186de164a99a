#ifndef PROFILE_IPAGABLE_H
#define PROFILE_IPAGABLE_H

#include "base/Referable.h"

#include <cstdint>

class ISwimLookupService;

// What every object whose data the paging manager moves out of memory and
// back implements. The paging worker calls one of these per request; the
// object looks its store up by name and does the I/O itself. Each returns 0
// or a negative code with the error kept as the thread's last error.
class IPagable : public virtual Referable {
public:
    virtual ~IPagable() = default;

    // Writes the object's pageable data to its store and releases it from memory.
    virtual int32_t onPage(ISwimLookupService* lookup) = 0;
    // Reads it back.
    virtual int32_t onRetrievePage(ISwimLookupService* lookup) = 0;
    // Removes it from the store.
    virtual int32_t onRemovePage(ISwimLookupService* lookup) = 0;
};

#endif
