#include "SDK/cpp/KeloReferable.h"

namespace kelo {
inline namespace cppapi {

// A new reference comes from one already held, so adding needs no ordering;
// the last release orders every holder's use before the object goes.
int32_t KeloReferable::addRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t KeloReferable::release() {
    const int32_t remaining = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0) delete this;
    return remaining;
}

}  // namespace cppapi
}  // namespace kelo
