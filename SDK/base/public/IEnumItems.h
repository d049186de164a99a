#ifndef SDK_BASE_IENUMITEMS_H
#define SDK_BASE_IENUMITEMS_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// A fixed, ordered set of objects handed out one at a time. Results: 0,
// 1 where stated, or a negative error code (the error object then is the
// thread's last exception).
class IEnumItems : public virtual IObjectUnknown {
public:
    // 0 and the next item with a reference for the caller; 1 and null at the end.
    virtual int32_t getNext(IObjectUnknown** item) = 0;
    // Back to the first item.
    virtual int32_t reset() = 0;
    // Moves on by the count (a negative count runs to the end); 1 when the
    // end is reached (or was already), else 0.
    virtual int32_t skip(int32_t count) = 0;
    virtual int32_t getCount(int32_t* count) = 0;
    // A new enumerator over the same items, at the first item.
    virtual int32_t clone(IEnumItems** out) = 0;

protected:
    ~IEnumItems() = default;
};

}  // namespace kelo

#endif
