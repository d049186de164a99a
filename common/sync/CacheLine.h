#ifndef COMMON_CACHELINE_H
#define COMMON_CACHELINE_H

#include <cstddef>

namespace tranzo {

// The size of a processor's cache line. A member that one thread changes
// once per message (a reference count a writer thread drops) is aligned to
// it, so that the members another thread reads per message (a lock it takes
// alone, a pointer) do not share its line and its misses.
constexpr std::size_t CACHE_LINE = 64;

// A value alone on its cache line(s): no member before or after it shares them.
template <class T>
struct alignas(CACHE_LINE) OwnCacheLine {
    T value;
};

}  // namespace tranzo

#endif
