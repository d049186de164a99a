/*
 * Maps text keys to caller data through circular doubly linked chains, one per bucket, whose heads
 * sit in a single array. Lookup, insertion and growth share the same helpers: hashKey picks the
 * head, findIn scans the chain, and linkFirst and unlink edit it. A table must pass through
 * h_createTab_ before it takes entries. Growth replaces the array, so bucket addresses hold just
 * until the next add, while entry addresses survive it. After h_destroyTab_ or h_clearTab_ the
 * array is gone, and lookups, adds and walks return null until the table is created again.
 */
#include "hashtab.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Ascending order matters, since primeFor takes the first match. The counts are odd: with a count
// such as 128 the multiplier in hashKey would vanish in the remainder and the last character alone
// would pick the bucket.
const int kPrimes[28] = {17,       37,       79,       163,      331,       673,       1361,
                         2729,     5471,     10949,    21911,    43853,     87719,     175447,
                         350899,   701819,   1403641,  2807303,  5614657,   11229331,  22458671,
                         44917381, 89834777, 179669557, 359339171, 718678369, 1437356741, 2147483647};

int primeFor(int hint) {
    if (hint <= 0) hint = 16;
    for (int p : kPrimes)
        if (p >= hint) return p;
    return kPrimes[27];
}

// Each byte counts as a signed 8-bit value, sign-extended; all arithmetic is
// unsigned 32-bit.
unsigned hashKey(const char* key, int buckets) {
    uint32_t h = 0;
    for (const char* p = key; *p; ++p) {
        // Going through signed char gives the same bucket on platforms whose plain char is
        // unsigned: the single byte 0xE9 becomes -23 and with 37 buckets lands in 21, where 233
        // would land in 11.
        uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        // Reducing at each step keeps h below the bucket count. With 17 buckets "ab" gives 97 % 17
        // = 12, then (12 * 128 + 98) % 17 = 2.
        h = (h * 128u + c) % static_cast<uint32_t>(buckets);
    }
    return h;
}

// An empty chain is a head pointing at itself, so linking and unlinking need no null tests.
void initHead(hLinks* head) { head->forw = head->back = head; }

// Newest first: a search from the head meets it before older entries.
void linkFirst(hLinks* head, hLinks* element) {
    element->forw = head->forw;
    element->back = head;
    head->forw->back = element;
    head->forw = element;
}

// The element keeps its old pointers, so it must be linked again or freed afterwards.
void unlink(hLinks* element) {
    element->back->forw = element->forw;
    element->forw->back = element->back;
}

hLinks* newBuckets(int count) {
    hLinks* heads = static_cast<hLinks*>(std::malloc(sizeof(hLinks) * static_cast<size_t>(count)));
    if (!heads) return nullptr;
    for (int i = 0; i < count; ++i) initHead(&heads[i]);
    return heads;
}

hEnt* findIn(hLinks* head, const char* key) {
    for (hLinks* p = head->forw; p != head; p = p->forw) {
        hEnt* e = reinterpret_cast<hEnt*>(p);
        if (std::strcmp(e->keyname, key) == 0) return e;
    }
    return nullptr;
}

// Moves every entry into a new array of the given count; false (and nothing
// changed) when the array cannot be allocated.
bool rebuild(hTab* table, int count) {
    hLinks* heads = newBuckets(count);
    if (!heads) return false;
    int moved = 0;
    for (int i = 0; i < table->size; ++i) {
        hLinks* head = &table->slotPtr[i];
        // Taking from the front and putting in front reverses entries that share a new bucket;
        // keys are unique in the table, so lookups are not affected.
        while (head->forw != head) {
            hLinks* element = head->forw;
            unlink(element);
            linkFirst(&heads[hashKey(reinterpret_cast<hEnt*>(element)->keyname, count)], element);
            ++moved;
        }
    }
    std::free(table->slotPtr);
    table->slotPtr = heads;
    table->size = count;
    table->numEnts = moved;
    return true;
}

hEnt* addEntry(hTab* table, const char* key, int* isNew, bool mayGrow) {
    if (!table || !table->slotPtr) return nullptr;
    if (!key) key = "";
    // Searching before the growth test means that adding a key already present never rebuilds the
    // table.
    hEnt* found = findIn(&table->slotPtr[hashKey(key, table->size)], key);
    if (found) {
        if (isNew) *isNew = 0;
        return found;
    }
    // With 17 buckets the limit is 25.5, so a new key arriving at 26 entries moves the table to
    // primeFor(34) = 37 buckets.
    if (mayGrow && 1.5 * table->size <= static_cast<double>(table->numEnts)) {
        if (!rebuild(table, primeFor(2 * table->size))) return nullptr;
    }
    hEnt* entry = static_cast<hEnt*>(std::calloc(1, sizeof(hEnt)));
    char* copy = entry ? strdup(key) : nullptr;
    if (!copy) {
        std::free(entry);
        return nullptr;
    }
    entry->keyname = copy;
    entry->hData = nullptr;
    // The bucket is computed afresh because a rebuild may have changed the count since the search.
    linkFirst(&table->slotPtr[hashKey(key, table->size)], &entry->links);
    ++table->numEnts;
    if (isNew) *isNew = 1;
    return entry;
}

// With freeData false the data pointers are dropped unreleased, so the caller must hold them
// elsewhere.
void freeEntries(hTab* table, bool freeData, void (*release)(void*)) {
    if (!table || !table->slotPtr) return;
    for (int i = 0; i < table->size; ++i) {
        hLinks* head = &table->slotPtr[i];
        while (head->forw != head) {
            hEnt* e = reinterpret_cast<hEnt*>(head->forw);
            unlink(&e->links);
            if (freeData && e->hData) {
                if (release)
                    release(e->hData);
                else
                    std::free(e->hData);
            }
            std::free(e->keyname);
            std::free(e);
        }
    }
    std::free(table->slotPtr);
    table->slotPtr = nullptr;
    table->numEnts = 0;
}

}  // namespace

extern "C" int h_createTab_(hTab* table, int sizeHint) {
    if (!table) return -1;
    table->numEnts = 0;
    table->size = primeFor(sizeHint);
    table->slotPtr = newBuckets(table->size);
    if (!table->slotPtr) {
        table->size = 0;
        return -1;
    }
    return 0;
}

extern "C" hEnt* h_addEnt_(hTab* table, const char* key, int* isNew) { return addEntry(table, key, isNew, true); }

extern "C" hEnt* h_addEntOneChain_(hTab* table, const char* key, int* isNew) {
    if (!table || !table->slotPtr) return nullptr;
    if (table->size > 1) {
        // Every entry moves into the first bucket, which becomes the only one.
        hLinks* first = &table->slotPtr[0];
        for (int i = 1; i < table->size; ++i) {
            hLinks* head = &table->slotPtr[i];
            while (head->forw != head) {
                hLinks* element = head->forw;
                unlink(element);
                linkFirst(first, element);
            }
        }
        // With one bucket each hash is 0, so lookups still reach all entries. A later h_addEnt_
        // may spread the chain again: a new key arriving at 2 entries takes the table to 17
        // buckets.
        table->size = 1;
    }
    return addEntry(table, key, isNew, false);
}

extern "C" hEnt* h_findEnt_(hTab* table, const char* key) {
    // These tests come before hashKey because a cleared table has 0 buckets and a remainder by 0
    // is undefined.
    if (!table || table->numEnts == 0 || !table->slotPtr) return nullptr;
    if (!key) key = "";
    return findIn(&table->slotPtr[hashKey(key, table->size)], key);
}

// The entry must belong to this table, whose count drops with it.
extern "C" void h_removeEnt_(hTab* table, hEnt* entry) {
    if (!table || !entry) return;
    unlink(&entry->links);
    std::free(entry->keyname);
    std::free(entry);
    --table->numEnts;
}

extern "C" void h_deleteEnt_(hTab* table, hEnt* entry) {
    if (!table || !entry) return;
    std::free(entry->hData);
    h_removeEnt_(table, entry);
}

extern "C" hEnt* h_iterNext_(sTab* cursor) {
    if (!cursor || !cursor->tabPtr || !cursor->tabPtr->slotPtr) return nullptr;
    hTab* table = cursor->tabPtr;
    // A null hEntPtr means the current chain is used up. An add that grows the table frees the
    // array hList points into, so a walk must start again after one.
    while (!cursor->hEntPtr) {
        if (cursor->nIndex >= table->size) return nullptr;
        hLinks* head = &table->slotPtr[cursor->nIndex++];
        cursor->hList = head;
        if (head->forw != head) cursor->hEntPtr = reinterpret_cast<hEnt*>(head->forw);
    }
    hEnt* result = cursor->hEntPtr;
    hLinks* next = result->links.forw;
    cursor->hEntPtr = next == cursor->hList ? nullptr : reinterpret_cast<hEnt*>(next);
    return result;
}

extern "C" hEnt* h_iterFirst_(hTab* table, sTab* cursor) {
    if (!cursor) return nullptr;
    cursor->tabPtr = table;
    cursor->nIndex = 0;
    cursor->hEntPtr = nullptr;
    cursor->hList = nullptr;
    if (!table || !table->slotPtr || table->numEnts == 0) return nullptr;
    return h_iterNext_(cursor);
}

extern "C" void h_destroyTab_(hTab* table, void (*release)(void*)) { freeEntries(table, true, release); }

extern "C" void h_clearTab_(hTab* table) {
    if (!table) return;
    freeEntries(table, false, nullptr);
    table->size = 0;
}

extern "C" int h_isEmpty_(hTab* table) { return !table || table->numEnts == 0 ? 1 : 0; }
