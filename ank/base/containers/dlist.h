#ifndef ANK_BASE_DLIST_H
#define ANK_BASE_DLIST_H

// The environment library's intrusive, circular, doubly linked list with a
// named head. Elements are the callers' own records whose first two words
// are the forw and back links; the head is the sentinel, so an empty list
// links to itself. Nothing here locks: a list is guarded by its owner.
// Misuse (missing arguments, an inconsistent head, no memory for a head)
// stops the process with an assertion naming the failed expression.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DListElem {
    struct DListElem* forw;
    struct DListElem* back;
} DListElem;

typedef struct DList {
    DListElem* forw;  // first element, or the head itself
    DListElem* back;  // last element, or the head itself
    int32_t count;
    char* name;
} DList;

// An empty list with a copy of name.
DList* dlistCreate_(const char* name);
// Links newElem directly before elem (the head: at the end); the new count.
int dlistInsertBefore_(DList* head, void* elem, void* newElem);
int dlistAppend_(DList* head, void* elem);   // at the end; 0
int dlistPrepend_(DList* head, void* elem);  // at the front; 0
// Unlinks elem (which must be on this list); null when the list is empty.
void* dlistRemove_(DList* head, void* elem);
void* dlistPopBack_(DList* head);
void* dlistPopFront_(DList* head);
// Hands every element, last first, to release (free when null), then frees
// the head. Nothing for a null head.
void dlistDestroy_(DList* head, void (*release)(void*));
// Inserts after the last element x with compare(elem, x, argument) <= 0
// (first when none): equal keys keep their order of arrival. -1 for no head.
int dlistInsertSorted_(DList* head, void* elem, void* argument, int (*compare)(void*, void*, void*));

// The same list under the names the channel layer uses: push adds at the
// newer end, putBack at the older end (taken next), pop takes the oldest.
DList* listCreate_(const char* name);
int listPush_(DList* head, void* elem);
int listPutBack_(DList* head, void* elem);
void* listRemove_(DList* head, void* elem);
void* listPop_(DList* head);

#ifdef __cplusplus
}
#endif

#endif
