#ifndef COMMON_RECYCLINGPOOL_H
#define COMMON_RECYCLINGPOOL_H

#include "common/sync/BriefSpinMutex.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace tranzo {

// Memory for objects of one size that are made and freed once per message
// (a send's record, a driver's I/O node, a call's buffers): freed blocks
// wait for the next allocation, so a burst of calls does not pay the general
// allocator per message, nor its locks when one thread allocates and another
// frees. Each thread keeps a few blocks of its own and trades them with a
// shared list in batches, so the shared lock is taken once per batch, not
// once per block. At most CAPACITY blocks wait in the shared list; the rest
// go back to the heap.
template <std::size_t SIZE, std::size_t CAPACITY = 1024>
class RecyclingPool {
public:
    // A block of SIZE bytes; null when memory ran out. The common case, a
    // block in the thread's cache, calls nothing after reaching the cache,
    // so the cache's address is looked up once.
    static void* take() noexcept {
        Cache& cache = threadCache();
        if (__builtin_expect(cache.head == nullptr, 0)) return takeRefilled(cache);
        return pop(cache);
    }

    static void give(void* memory) noexcept {
        if (!memory) return;
        Cache& cache = threadCache();
        if (__builtin_expect(!cache.armed || cache.count + 1 >= 2 * BATCH, 0)) return giveFlushing(cache, memory);
        push(cache, memory);
    }

private:
    // A free block. The shared list holds whole batches, as threads flushed
    // them: a batch's first block also links the next batch and counts its
    // own, so a refill takes a batch without walking its blocks (each one a
    // miss in the taking thread's cache, under the lock the freeing thread
    // waits for).
    struct Free {
        Free* next;
        Free* nextBatch;
        std::size_t batchCount;
    };
    static constexpr std::size_t BLOCK_SIZE = SIZE < sizeof(Free) ? sizeof(Free) : SIZE;
    // Blocks moved at once (a thread keeps fewer than twice as many); fewer
    // of the large ones, so that a thread holds at most a few hundred KiB.
    static constexpr std::size_t BATCH =
        BLOCK_SIZE <= 512 ? 32 : (BLOCK_SIZE <= 2048 ? 16 : (BLOCK_SIZE <= 8192 ? 4 : 2));

    // A thread's own blocks. Constant-initialized and trivially destroyed,
    // so that reaching it is one look-up of the thread's storage (in a shared
    // library, a call), not a second one for a guard that registers a
    // destructor: a thread's first refill or give arms the flusher instead.
    struct Cache {
        Free* head = nullptr;
        std::size_t count = 0;
        bool armed = false;
    };
    // Gives the thread's cached blocks back to the shared list when the
    // thread ends.
    struct Flusher {
        Cache* cache = nullptr;
        ~Flusher() {
            if (cache) instance().flush(*cache, cache->count);
        }
    };

    static Cache& threadCache() {
        static thread_local Cache cache;
        return cache;
    }

    static void* pop(Cache& cache) noexcept {
        Free* block = cache.head;
        cache.head = block->next;
        --cache.count;
        // The next block was most likely freed on another thread: its line
        // comes over while the caller uses this one, not when the next take
        // needs it.
        if (cache.head) __builtin_prefetch(cache.head, 1);
        return block;
    }

    static void push(Cache& cache, void* memory) noexcept {
        Free* block = static_cast<Free*>(memory);
        block->next = cache.head;
        cache.head = block;
        ++cache.count;
    }

    __attribute__((noinline)) static void* takeRefilled(Cache& cache) noexcept {
        instance().refill(cache);
        if (cache.head) return pop(cache);
        return ::operator new(BLOCK_SIZE, std::nothrow);
    }

    __attribute__((noinline)) static void giveFlushing(Cache& cache, void* memory) noexcept {
        if (!cache.armed) arm(cache);
        push(cache, memory);
        if (cache.count >= 2 * BATCH) instance().flush(cache, BATCH);
    }

    static void arm(Cache& cache) {
        static thread_local Flusher flusher;
        flusher.cache = &cache;
        cache.armed = true;
    }

    // The shared list's newest batch into the thread's empty cache.
    void refill(Cache& cache) {
        if (!cache.armed) arm(cache);
        std::lock_guard<BriefSpinMutex> guard(lock_);
        Free* batch = free_;
        if (!batch) return;
        free_ = batch->nextBatch;
        count_ -= batch->batchCount;
        cache.head = batch;
        cache.count = batch->batchCount;
    }

    // Moves count blocks of the thread's cache to the shared list as one
    // batch, or to the heap when the list is full.
    void flush(Cache& cache, std::size_t count) {
        Free* chain = cache.head;
        Free* last = nullptr;
        std::size_t moved = 0;
        while (cache.head && moved < count) {
            last = cache.head;
            cache.head = last->next;
            ++moved;
        }
        cache.count -= moved;
        if (!moved) return;
        last->next = nullptr;
        chain->batchCount = moved;
        {
            std::lock_guard<BriefSpinMutex> guard(lock_);
            if (count_ + moved <= CAPACITY) {
                chain->nextBatch = free_;
                free_ = chain;
                count_ += moved;
                return;
            }
        }
        while (chain) {
            Free* next = chain->next;
            ::operator delete(chain);
            chain = next;
        }
    }

    // Never destroyed: objects freed while the process exits still come back.
    static RecyclingPool& instance() {
        static RecyclingPool* pool = new RecyclingPool;
        return *pool;
    }

    // Held for a few pointer moves, by a thread that takes blocks and one
    // that frees them: spun on before sleeping.
    BriefSpinMutex lock_;
    Free* free_ = nullptr;  // the newest batch
    std::size_t count_ = 0;  // blocks in all batches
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
