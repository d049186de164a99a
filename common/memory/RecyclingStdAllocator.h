#ifndef COMMON_RECYCLINGSTDALLOCATOR_H
#define COMMON_RECYCLINGSTDALLOCATOR_H

#include "common/memory/RecyclingAllocator.h"

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

// A standard container's allocator on the recycling allocator's blocks, for
// the containers whose nodes are made and freed once per task, often on two
// threads: a map's node of a few words takes a recycled block instead of the
// C heap. All instances are alike; a block goes back wherever it is given.
template <class T>
struct RecyclingStdAllocator {
    typedef T value_type;

    RecyclingStdAllocator() = default;
    template <class U>
    RecyclingStdAllocator(const RecyclingStdAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        void* memory = RecyclingAllocator::take(count * sizeof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { RecyclingAllocator::give(memory); }

    template <class U>
    bool operator==(const RecyclingStdAllocator<U>&) const {
        return true;
    }
    template <class U>
    bool operator!=(const RecyclingStdAllocator<U>&) const {
        return false;
    }
};

// A vector whose storage is recycled: one filled from a message on the
// receiving thread and freed with its record on another.
template <class T>
using RecycledVector = std::vector<T, RecyclingStdAllocator<T>>;

#endif
