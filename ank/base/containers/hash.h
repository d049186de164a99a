#ifndef ANK_BASE_HASH_H
#define ANK_BASE_HASH_H

// The environment library's string-keyed hash table: chained buckets (lists
// of dlist.h, created on first use) and prime bucket counts. It copies its
// keys; the values are the caller's pointers. Not the communication
// library's h_ table (hashtab.h): both stay. Nothing here locks. Running out
// of memory ends the process through the assertion of the module "hash".

#include "dlist.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HashEntry {
    DListElem links;
    char* key;
    void* value;
} HashEntry;

typedef struct HashTab {
    int32_t buckets;
    int32_t entries;
    int32_t resizes;
    DList** bucket;  // buckets slots, null until a key falls there
} HashTab;

typedef struct HashWalk {
    int32_t index;       // bucket of the current entry
    HashEntry* current;  // the entry last returned, null at a bucket's start
    HashTab* table;
} HashWalk;

typedef struct HashStats {
    int32_t buckets;
    int32_t entries;
    int32_t resizes;
    int32_t usedBuckets;
    int32_t collisions;
} HashStats;

// The smallest prime of the table's 125 not below requested (the largest
// one above them all).
int32_t hashPrimeFor_(int32_t requested);
// The key hash: characters taken as signed 8-bit values.
uint32_t hashKey_(const char* key);

HashTab* hashTabCreate_(int32_t requestedBuckets);
// Adds an entry in front of its bucket, duplicates allowed; grows the table
// first when it holds 90 % of its bucket count. Returns value.
void* hashTabInsert_(HashTab* table, const char* key, void* value);
// The value of the earliest entry of key, or null.
void* hashTabLookup_(HashTab* table, const char* key);
// Removes the latest entry of key and returns its value; null when absent.
void* hashTabRemove_(HashTab* table, const char* key);
void hashTabResize_(HashTab* table, int32_t requestedBuckets);
// Frees everything; each value goes to valueFree (free() when null).
void hashTabFree_(HashTab* table, void (*valueFree)(void*));
// Frees everything but the values.
void hashTabFreeKeys_(HashTab* table);
// Removes every entry (values are left to the caller); the buckets stay.
void hashTabClear_(HashTab* table);
// Removes one entry (the last of the first non-empty bucket) and returns its
// value; its key goes to keyBuffer (size - 1 characters at most) when given.
void* hashTabPopKey_(HashTab* table, char* keyBuffer, int keyBufferSize);
void* hashTabPop_(HashTab* table);

void hashWalkInit_(HashTab* table, HashWalk* walk);
void hashWalkClear_(HashWalk* walk);
void* hashWalkNext_(HashWalk* walk);
void* hashWalkNextKey_(HashWalk* walk, char* keyBuffer, int keyBufferSize);
// The common step. With verify, a walk whose current entry is no longer in
// its bucket (it was removed) ends here with null.
void* hashWalkStep_(HashWalk* walk, char* keyBuffer, int keyBufferSize, int verify);

// One static record filled from the table.
HashStats* hashTabStats_(HashTab* table);

#ifdef __cplusplus
}
#endif

#endif
