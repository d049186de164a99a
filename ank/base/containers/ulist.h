#ifndef ANK_BASE_ULIST_H
#define ANK_BASE_ULIST_H

// Singly linked lists of the caller's values, built from one process-wide
// pool of nodes. The pool is filled 1024 nodes at a time under the library
// lock and its nodes never go back to the allocator. A list belongs to one
// user at a time; only the pool is guarded.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One layout for heads and elements: a head uses count and next (the first
// element), an element value and next.
typedef struct ListNode {
    int32_t count;
    void* value;
    struct ListNode* next;
} ListNode;

typedef ListNode* ListIter;

// An empty list; null when the pool cannot be filled. (The communication
// library's listCreate_ of dlist.h keeps that name.)
ListNode* ulistCreate_(void);
// Drops every element (values are not freed) and returns the head.
void listDestroy_(ListNode* list);
int listPushFront_(ListNode* list, void* value);  // 0, or -1 (no list, no node)
int listPushFrontChecked_(ListNode* list, void* value);
int listPushBack_(ListNode* list, void* value);
void* listPopFront_(ListNode* list);  // null when empty
void* listPopBack_(ListNode* list);
// Inserts before the first element e with compare(value, e, argument) <= 0,
// else at the end. 0 or -1.
int listInsertSorted_(ListNode* list, void* value, void* argument, int (*compare)(void*, void*, void*));
// Removes the first element holding exactly value; value, or null.
void* listRemoveValue_(ListNode* list, void* value);
void* listContains_(ListNode* list, void* value);  // value, or 0
void* listFirstValue_(ListNode* list);             // or 0
void listIterInit_(ListNode* list, ListIter* iterator);
void* listIterNext_(ListIter* iterator);  // the value, then moves on; null at the end

// The pool: a zeroed node or null; a node back; filling (0 or -1: a fill
// that fails halfway frees the whole pool).
ListNode* listNodeAlloc_(void);
void listNodeFree_(ListNode* node);
int listPoolFill_(void);
// Nodes waiting in the pool.
int listPoolCount_(void);

#ifdef __cplusplus
}
#endif

#endif
