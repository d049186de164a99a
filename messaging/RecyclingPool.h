#ifndef MESSAGING_RECYCLINGPOOL_H
#define MESSAGING_RECYCLINGPOOL_H

#include <cstddef>
#include <mutex>
#include <new>

namespace tranzo {

// Memory for objects of one size that are made and freed once per message
// (a send's record, a driver's I/O node): freed blocks wait on a short list
// for the next allocation, so a burst of calls does not pay the general
// allocator per message, nor its slow path when one thread allocates and
// another frees. At most CAPACITY blocks wait; the rest go back at once.
template <std::size_t SIZE, std::size_t CAPACITY = 1024>
class RecyclingPool {
public:
    // A block of SIZE bytes; null when memory ran out.
    static void* take() noexcept {
        RecyclingPool& pool = instance();
        {
            std::lock_guard<std::mutex> guard(pool.lock_);
            if (Free* block = pool.free_) {
                pool.free_ = block->next;
                --pool.count_;
                return block;
            }
        }
        return ::operator new(SIZE < sizeof(Free) ? sizeof(Free) : SIZE, std::nothrow);
    }

    static void give(void* memory) noexcept {
        if (!memory) return;
        RecyclingPool& pool = instance();
        {
            std::lock_guard<std::mutex> guard(pool.lock_);
            if (pool.count_ < CAPACITY) {
                Free* block = static_cast<Free*>(memory);
                block->next = pool.free_;
                pool.free_ = block;
                ++pool.count_;
                return;
            }
        }
        ::operator delete(memory);
    }

private:
    struct Free {
        Free* next;
    };

    // Never destroyed: objects freed while the process exits still come back.
    static RecyclingPool& instance() {
        static RecyclingPool* pool = new RecyclingPool;
        return *pool;
    }

    std::mutex lock_;
    Free* free_ = nullptr;
    std::size_t count_ = 0;
};

// Class-level allocation through a RecyclingPool: RECYCLED_ALLOCATION(T) in
// the body of a final class T.
#define RECYCLED_ALLOCATION(T)                                                                             \
    static void* operator new(std::size_t) {                                                               \
        void* memory = ::tranzo::RecyclingPool<sizeof(T)>::take();                                         \
        if (!memory) throw std::bad_alloc();                                                               \
        return memory;                                                                                     \
    }                                                                                                      \
    static void* operator new(std::size_t, const std::nothrow_t&) noexcept {                               \
        return ::tranzo::RecyclingPool<sizeof(T)>::take();                                                 \
    }                                                                                                      \
    static void operator delete(void* memory) noexcept { ::tranzo::RecyclingPool<sizeof(T)>::give(memory); } \
    static void operator delete(void* memory, const std::nothrow_t&) noexcept {                            \
        ::tranzo::RecyclingPool<sizeof(T)>::give(memory);                                                  \
    }

}  // namespace tranzo

#endif
