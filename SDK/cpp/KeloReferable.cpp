#include "SDK/cpp/KeloReferable.h"

namespace kelo {
inline namespace cppapi {

int32_t KeloReferable::addRef() {
    std::lock_guard<std::mutex> guard(lock_);
    return ++count_;
}

int32_t KeloReferable::release() {
    int32_t remaining;
    {
        std::lock_guard<std::mutex> guard(lock_);
        remaining = --count_;
    }
    // The lock is left before the object goes with it.
    if (remaining == 0) delete this;
    return remaining;
}

}  // namespace cppapi
}  // namespace kelo
