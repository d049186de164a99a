#ifndef ANK_BASE_MOX_ARRAYS_H
#define ANK_BASE_MOX_ARRAYS_H

// The arrays of decoded load-information records: a peer's count is checked
// against the bytes left before its array is allocated.

#include "ank/base/msg/mox_xdr.h"
#include "ank/base/support/qrt_log.h"

#include <stdint.h>

#include <cstdlib>

namespace moxarrays {

// count zeroed items, none for a count of 0 or less.
template <typename T>
T* zeroed(int32_t count) {
    if (count <= 0) return nullptr;
    return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// Decoding: the peer's count (each item at least minBytes, at most limit
// items) and its zeroed array; a failure leaves the count 0, and a failed
// allocation sets qserrno 23 when the coder is one that reports it.
template <typename T>
bool decode(XDR* xdrs, int32_t* count, T** array, int64_t minBytes, int64_t limit, bool reportMemory) {
    *array = nullptr;
    if (!xdrCountFits_(xdrs, *count, minBytes, limit)) {
        *count = 0;
        return false;
    }
    if (*count > 0 && !(*array = zeroed<T>(*count))) {
        if (reportMemory) qserrno = 23;
        *count = 0;
        return false;
    }
    return true;
}

}  // namespace moxarrays

#endif
