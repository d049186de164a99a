#ifndef ANK_BASE_HASHTAB_H
#define ANK_BASE_HASHTAB_H

// A chained hash table keyed by text. The table owns its keys; the data
// pointer of each entry belongs to the table's user. Keys compare exactly
// (case-sensitive). Not locked.

#ifdef __cplusplus
extern "C" {
#endif

struct hLinks {
    struct hLinks* forw;
    struct hLinks* back;
};

typedef struct hEnt {
    struct hLinks links;  // first, so an entry is its links
    char* keyname;
    void* hData;
} hEnt;

typedef struct hTab {
    struct hLinks* slotPtr;  // bucket heads
    int numEnts;
    int size;                // bucket count
} hTab;

// Iteration cursor: the entry after the returned one is kept, so the caller
// may remove the returned entry before asking for the next.
typedef struct sTab {
    hTab* tabPtr;
    int nIndex;             // next bucket to visit
    hEnt* hEntPtr;          // entry to return next
    struct hLinks* hList;   // head of the bucket being walked
} sTab;

// Empties the record and gives it the bucket count of the first prime of the
// table not below the hint (16 for a hint of 0 or less). 0, or -1 when the
// bucket array cannot be allocated (the record then has no array and no
// entries; adding fails, finding finds nothing).
int h_createTab_(hTab* table, int sizeHint);
// The key's entry, made (data null, *isNew 1) when absent; the table grows
// first when 1.5 x buckets is not above the entry count. Null when memory
// runs out (the table keeps its previous array and entries).
hEnt* h_addEnt_(hTab* table, const char* key, int* isNew);
// As h_addEnt_, after putting every entry into one chain; never grows.
hEnt* h_addEntOneChain_(hTab* table, const char* key, int* isNew);
hEnt* h_findEnt_(hTab* table, const char* key);
// Unlinks and frees the entry and its key; the data is not freed.
void h_removeEnt_(hTab* table, hEnt* entry);
// As h_removeEnt_, and frees a non-null data pointer.
void h_deleteEnt_(hTab* table, hEnt* entry);
hEnt* h_iterFirst_(hTab* table, sTab* cursor);
hEnt* h_iterNext_(sTab* cursor);
// Removes every entry, handing non-null data to release (free when null);
// frees the bucket array; the bucket count stays.
void h_destroyTab_(hTab* table, void (*release)(void*));
// Removes every entry without touching data; entry and bucket counts 0.
void h_clearTab_(hTab* table);
int h_isEmpty_(hTab* table);

#ifdef __cplusplus
}
#endif

#endif
