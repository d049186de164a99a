// The environment library's string-keyed hash table.
#include "hash.h"

#include "assertion.h"

#include <cstdlib>
#include <cstring>

namespace {

#define HASH_CHECK(e) ANK_ASSERT(e, "hash")

// The first sixteen and the last twenty-four are fixed; the ones between
// rise by about a thousand.
const uint32_t kPrimes[] = {
    13, 31, 53, 101, 293, 691, 941, 1427, 2153, 2953,
    3769, 4637, 5483, 6337, 7237, 8167, 9049, 9931, 10891, 11897,
    12979, 14057, 15131, 16217, 17291, 18367, 19447, 20521, 21599, 22679,
    23761, 24841, 25913, 26993, 28069, 29147, 30241, 31307, 32381, 33461,
    34537, 35617, 36697, 37781, 38851, 39929, 41011, 42083, 43177, 44249,
    45319, 46399, 47491, 48563, 49633, 50723, 51787, 52879, 53951, 55021,
    56099, 57179, 58271, 59333, 60413, 61493, 62581, 63647, 64747, 65809,
    66883, 67961, 69061, 70117, 71209, 72271, 73351, 74441, 75511, 76597,
    77681, 78779, 79817, 80897, 81973, 83059, 84131, 85213, 86287, 87383,
    88463, 89521, 90599, 91691, 92761, 93851, 94933, 95989, 97073, 98179,
    99223, 111697, 123377, 135193, 147011, 158909, 171077, 183119, 195197, 200003,
    312371, 453659, 532159, 652261, 773393, 868531, 978727, 1000003, 1556003, 2000003,
    4000093, 8000099, 16000097, 1437356741, 2147483647,
};
static_assert(sizeof(kPrimes) / sizeof(kPrimes[0]) == 125, "125 primes");

DListElem* hashSentinel(DList* list) { return reinterpret_cast<DListElem*>(list); }

DList** newBuckets(int32_t count) {
    DList** bucket = static_cast<DList**>(std::calloc(static_cast<size_t>(count), sizeof(DList*)));
    HASH_CHECK(bucket);
    return bucket;
}

DList* bucketOf(HashTab* table, const char* key) {
    return table->bucket[hashKey_(key) % static_cast<uint32_t>(table->buckets)];
}

// Links an entry in front of its bucket, creating the bucket's list.
void link(HashTab* table, HashEntry* entry) {
    DList*& bucket = table->bucket[hashKey_(entry->key) % static_cast<uint32_t>(table->buckets)];
    if (!bucket) bucket = dlistCreate_("ulist");
    dlistPrepend_(bucket, entry);
}

void freeEntry(HashEntry* entry) {
    std::free(entry->key);
    std::free(entry);
}

void copyKey(const HashEntry* entry, char* keyBuffer, int keyBufferSize) {
    if (!keyBuffer || keyBufferSize <= 0) return;
    std::strncpy(keyBuffer, entry->key, static_cast<size_t>(keyBufferSize) - 1);
    keyBuffer[keyBufferSize - 1] = '\0';
}

// Unlinks and frees every entry; values go to release when given.
void emptyBuckets(HashTab* table, bool releaseValues, void (*valueFree)(void*)) {
    for (int32_t i = 0; i < table->buckets; ++i) {
        DList* bucket = table->bucket[i];
        if (!bucket) continue;
        while (HashEntry* entry = static_cast<HashEntry*>(dlistPopBack_(bucket))) {
            if (releaseValues) {
                if (valueFree)
                    valueFree(entry->value);
                else
                    std::free(entry->value);
            }
            freeEntry(entry);
        }
    }
    table->entries = 0;
}

void freeTable(HashTab* table) {
    for (int32_t i = 0; i < table->buckets; ++i) dlistDestroy_(table->bucket[i], nullptr);
    std::free(table->bucket);
    std::free(table);
}

bool inBucket(DList* bucket, const HashEntry* entry) {
    for (DListElem* e = bucket->forw; e != hashSentinel(bucket); e = e->forw)
        if (e == &entry->links) return true;
    return false;
}

}  // namespace

extern "C" int32_t hashPrimeFor_(int32_t requested) {
    for (uint32_t prime : kPrimes)
        if (static_cast<int64_t>(prime) >= requested) return static_cast<int32_t>(prime);
    return 2147483647;
}

extern "C" uint32_t hashKey_(const char* key) {
    uint32_t h = 0;
    for (const char* p = key; *p; ++p) {
        // Signed whatever the platform's char is, so that every host
        // buckets a key the same way.
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
        const uint32_t g = h & 0xF0000000u;
        if (g) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

extern "C" HashTab* hashTabCreate_(int32_t requestedBuckets) {
    HashTab* table = static_cast<HashTab*>(std::calloc(1, sizeof(HashTab)));
    HASH_CHECK(table);
    table->buckets = hashPrimeFor_(requestedBuckets);
    table->bucket = newBuckets(table->buckets);
    return table;
}

extern "C" void* hashTabInsert_(HashTab* table, const char* key, void* value) {
    if (!table || !key) return nullptr;
    if (static_cast<double>(table->entries) >= 0.9 * table->buckets) {
        hashTabResize_(table, table->buckets >= 715827882 ? 2147483647 : table->buckets * 3);
        ++table->resizes;
    }
    HashEntry* entry = static_cast<HashEntry*>(std::calloc(1, sizeof(HashEntry)));
    HASH_CHECK(entry);
    entry->key = strdup(key);
    HASH_CHECK(entry->key);
    entry->value = value;
    link(table, entry);
    ++table->entries;
    return value;
}

extern "C" void* hashTabLookup_(HashTab* table, const char* key) {
    if (!table || !key) return nullptr;
    DList* bucket = bucketOf(table, key);
    if (!bucket) return nullptr;
    // New entries go in front: the earliest one is met first from the back.
    for (DListElem* e = bucket->back; e != hashSentinel(bucket); e = e->back) {
        HashEntry* entry = reinterpret_cast<HashEntry*>(e);
        if (std::strcmp(entry->key, key) == 0) return entry->value;
    }
    return nullptr;
}

extern "C" void* hashTabRemove_(HashTab* table, const char* key) {
    if (!table || !key) return nullptr;
    DList* bucket = bucketOf(table, key);
    if (!bucket) return nullptr;
    for (DListElem* e = bucket->forw; e != hashSentinel(bucket); e = e->forw) {
        HashEntry* entry = reinterpret_cast<HashEntry*>(e);
        if (std::strcmp(entry->key, key) != 0) continue;
        dlistRemove_(bucket, entry);
        void* value = entry->value;
        freeEntry(entry);
        --table->entries;
        return value;
    }
    return nullptr;
}

extern "C" void hashTabResize_(HashTab* table, int32_t requestedBuckets) {
    if (!table) return;
    DList** old = table->bucket;
    const int32_t oldCount = table->buckets;
    table->buckets = hashPrimeFor_(requestedBuckets);
    table->bucket = newBuckets(table->buckets);
    // Taken off the end of each old bucket and put in front of the new one:
    // entries of one key keep their order.
    for (int32_t i = 0; i < oldCount; ++i) {
        if (!old[i]) continue;
        while (HashEntry* entry = static_cast<HashEntry*>(dlistPopBack_(old[i]))) link(table, entry);
        dlistDestroy_(old[i], nullptr);
    }
    std::free(old);
}

extern "C" void hashTabFree_(HashTab* table, void (*valueFree)(void*)) {
    if (!table) return;
    emptyBuckets(table, true, valueFree);
    freeTable(table);
}

extern "C" void hashTabFreeKeys_(HashTab* table) {
    if (!table) return;
    emptyBuckets(table, false, nullptr);
    freeTable(table);
}

extern "C" void hashTabClear_(HashTab* table) {
    if (table) emptyBuckets(table, false, nullptr);
}

extern "C" void* hashTabPopKey_(HashTab* table, char* keyBuffer, int keyBufferSize) {
    if (!table) return nullptr;
    for (int32_t i = 0; i < table->buckets; ++i) {
        DList* bucket = table->bucket[i];
        if (!bucket || bucket->count == 0) continue;
        HashEntry* entry = static_cast<HashEntry*>(dlistPopBack_(bucket));
        copyKey(entry, keyBuffer, keyBufferSize);
        void* value = entry->value;
        freeEntry(entry);
        --table->entries;
        return value;
    }
    return nullptr;
}

extern "C" void* hashTabPop_(HashTab* table) { return hashTabPopKey_(table, nullptr, 0); }

extern "C" void hashWalkInit_(HashTab* table, HashWalk* walk) {
    if (!walk) return;
    walk->index = 0;
    walk->current = nullptr;
    walk->table = table;
}

extern "C" void hashWalkClear_(HashWalk* walk) {
    if (walk) std::memset(walk, 0, sizeof(*walk));
}

extern "C" void* hashWalkStep_(HashWalk* walk, char* keyBuffer, int keyBufferSize, int verify) {
    if (!walk || !walk->table) return nullptr;
    HashTab* table = walk->table;
    while (walk->index < table->buckets) {
        DList* bucket = table->bucket[walk->index];
        // Only pointers are compared: a removed entry is never read.
        if (verify && walk->current && (!bucket || !inBucket(bucket, walk->current))) return nullptr;
        DListElem* next = !bucket ? nullptr : walk->current ? walk->current->links.forw : bucket->forw;
        if (!next || next == hashSentinel(bucket)) {
            ++walk->index;
            walk->current = nullptr;
            continue;
        }
        walk->current = reinterpret_cast<HashEntry*>(next);
        copyKey(walk->current, keyBuffer, keyBufferSize);
        return walk->current->value;
    }
    return nullptr;
}

extern "C" void* hashWalkNext_(HashWalk* walk) { return hashWalkStep_(walk, nullptr, 0, 0); }

extern "C" void* hashWalkNextKey_(HashWalk* walk, char* keyBuffer, int keyBufferSize) {
    return hashWalkStep_(walk, keyBuffer, keyBufferSize, 0);
}

extern "C" HashStats* hashTabStats_(HashTab* table) {
    static HashStats stats;
    std::memset(&stats, 0, sizeof(stats));
    if (!table) return &stats;
    stats.buckets = table->buckets;
    stats.entries = table->entries;
    stats.resizes = table->resizes;
    for (int32_t i = 0; i < table->buckets; ++i) {
        DList* bucket = table->bucket[i];
        if (!bucket) continue;
        ++stats.usedBuckets;
        if (bucket->count > 1) stats.collisions += bucket->count - 1;
    }
    return &stats;
}
