#ifndef BASE_LIVEOBJECTS_H
#define BASE_LIVEOBJECTS_H

#include <atomic>

// How many counted objects (those deriving from Referable) this process
// holds, for the soak's check that a long run leaves none behind. The count
// is spread over padded slots, one taken by each thread on its first use, so
// that threads creating and deleting objects at once do not share a cache
// line; only a reading adds the slots up. Every operation is relaxed: a
// reading taken while objects come and go is a moment's figure, exact once
// the process is quiet. An object deleted by another thread than the one
// that made it moves one unit between two slots; the sum stays right.
namespace live_objects {

constexpr int SLOTS = 64;

struct alignas(64) Slot {
    std::atomic<long long> count{0};
};

inline Slot slots[SLOTS];
inline std::atomic<unsigned> slotsTaken{0};

inline std::atomic<long long>& ownSlot() {
    thread_local int index = -1;
    if (index < 0) index = static_cast<int>(slotsTaken.fetch_add(1, std::memory_order_relaxed) % SLOTS);
    return slots[index].count;
}

inline void made() { ownSlot().fetch_add(1, std::memory_order_relaxed); }
inline void deleted() { ownSlot().fetch_sub(1, std::memory_order_relaxed); }

inline long long count() {
    long long sum = 0;
    for (const Slot& slot : slots) sum += slot.count.load(std::memory_order_relaxed);
    return sum;
}

}  // namespace live_objects

#endif
