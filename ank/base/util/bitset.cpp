// Growable bit sets.
#include "ank/base/util/baseutil.h"

#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>

extern "C" bitSet_* bitSetNew_(int bits) {
    // 33 bits take two words; zero or less gives 64 words, that is 2048 bits.
    int words = bits <= 0 ? 64 : (bits + 31) / 32;
    bitSet_* set = static_cast<bitSet_*>(std::calloc(1, sizeof(bitSet_)));
    uint32_t* storage = set ? static_cast<uint32_t*>(std::calloc(static_cast<size_t>(words), sizeof(uint32_t))) : nullptr;
    // One test covers both allocations, since free accepts null.
    if (!storage) {
        std::free(set);
        qserrno = 23;
        return nullptr;
    }
    set->words = storage;
    set->count = words;
    return set;
}

extern "C" void bitSetFree_(bitSet_* set) {
    if (!set) return;
    std::free(set->words);
    std::free(set);
}

extern "C" uint32_t bitSetTest_(const bitSet_* set, int bit) {
    if (!set || bit < 0 || bit / 32 >= set->count) return 0;
    // Returns the bit's mask, not 1: bit 35 gives 8. Test it against zero.
    return set->words[bit / 32] & (1u << (bit % 32));
}

extern "C" int bitSetSet_(bitSet_* set, int bit) {
    if (!set || bit < 0) return -1;
    if (bit / 32 >= set->count) {
        // Grows past the word needed: bit 64 lies in word 2 and gives four words.
        int words = (bit + 31) / 32 + 2;
        uint32_t* grown = static_cast<uint32_t*>(std::realloc(set->words, sizeof(uint32_t) * static_cast<size_t>(words)));
        // The old block is still valid here, so the set stays unchanged.
        if (!grown) {
            qserrno = 23;
            return -1;
        }
        // realloc leaves the added words undefined; clearing them needs the old count, so it comes
        // before the update.
        std::memset(grown + set->count, 0, sizeof(uint32_t) * static_cast<size_t>(words - set->count));
        set->words = grown;
        set->count = words;
    }
    set->words[bit / 32] |= 1u << (bit % 32);
    return 0;
}

extern "C" void bitSetClear_(bitSet_* set, int bit) {
    // Bits beyond the end already read as zero, so nothing grows.
    if (!set || bit < 0 || bit / 32 >= set->count) return;
    set->words[bit / 32] &= ~(1u << (bit % 32));
}

extern "C" void bitSetClearAll_(bitSet_* set) {
    if (set && set->words) std::memset(set->words, 0, sizeof(uint32_t) * static_cast<size_t>(set->count));
}
