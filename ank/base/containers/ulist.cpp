// Pooled singly linked lists of values.
#include "ank/base/containers/ulist.h"

#include "ank/base/support/rud_log.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace {

const int kFillCount = 1024;

volatile int g_lockReady = 0;
pthread_mutex_t g_poolLock;
ListNode* g_pool = nullptr;  // free nodes, linked through next
int g_poolCount = 0;

// Holds the pool lock for the enclosing scope, so early returns release it too. Running
// initLibLock_ before each lock spares callers a start-up call.
class PoolLock {
public:
    PoolLock() {
        initLibLock_(&g_lockReady, &g_poolLock);
        pthread_mutex_lock(&g_poolLock);
    }
    ~PoolLock() { pthread_mutex_unlock(&g_poolLock); }
    PoolLock(const PoolLock&) = delete;
    PoolLock& operator=(const PoolLock&) = delete;
};

// Under the pool lock.
int fillPool() {
    // New nodes go on top of whatever the pool holds. On failure the nodes that were waiting
    // before the call are freed as well; nodes in use by lists are not reachable from g_pool and
    // stay valid.
    for (int i = 0; i < kFillCount; ++i) {
        ListNode* node = static_cast<ListNode*>(std::calloc(1, sizeof(ListNode)));
        if (!node) {
            while (g_pool) {
                ListNode* next = g_pool->next;
                std::free(g_pool);
                g_pool = next;
            }
            g_poolCount = 0;
            return -1;
        }
        node->next = g_pool;
        g_pool = node;
        ++g_poolCount;
    }
    return 0;
}

// Called without the pool lock, which listNodeAlloc_ takes for itself.
ListNode* newElement(void* value) {
    ListNode* node = listNodeAlloc_();
    if (node) node->value = value;
    return node;
}

}  // namespace

extern "C" int listPoolFill_(void) {
    PoolLock lock;
    return fillPool();
}

extern "C" ListNode* listNodeAlloc_(void) {
    PoolLock lock;
    // Filling happens just when the pool is empty; the first allocation of a process makes 1024
    // nodes and leaves 1023 waiting.
    if (!g_pool && fillPool() < 0) return nullptr;
    ListNode* node = g_pool;
    g_pool = node->next;
    --g_poolCount;
    // A recycled node still carries its old value and link. ulistCreate_ relies on this reset,
    // since a zeroed node is an empty list head.
    std::memset(node, 0, sizeof(*node));
    return node;
}

extern "C" void listNodeFree_(ListNode* node) {
    if (!node) return;
    PoolLock lock;
    node->next = g_pool;
    g_pool = node;
    ++g_poolCount;
}

extern "C" int listPoolCount_(void) {
    PoolLock lock;
    return g_poolCount;
}

extern "C" ListNode* ulistCreate_(void) { return listNodeAlloc_(); }

extern "C" void listDestroy_(ListNode* list) {
    if (!list) return;
    while (list->count > 0) listPopFront_(list);
    // The head comes from the same pool as the elements, so the list pointer must not be used
    // after this.
    listNodeFree_(list);
}

extern "C" int listPushFront_(ListNode* list, void* value) {
    if (!list) return -1;
    ListNode* node = newElement(value);
    if (!node) return -1;
    node->next = list->next;
    list->next = node;
    ++list->count;
    return 0;
}

extern "C" int listPushFrontChecked_(ListNode* list, void* value) { return listPushFront_(list, value); }

extern "C" int listPushBack_(ListNode* list, void* value) {
    if (!list) return -1;
    ListNode* node = newElement(value);
    if (!node) return -1;
    // Starting at the head itself makes the empty list an ordinary case. The walk costs time in
    // proportion to the length, unlike listPushFront_.
    ListNode* last = list;
    while (last->next) last = last->next;
    last->next = node;
    ++list->count;
    return 0;
}

extern "C" void* listPopFront_(ListNode* list) {
    if (!list || !list->next) return nullptr;
    ListNode* node = list->next;
    list->next = node->next;
    --list->count;
    // The value is read before the node goes back, because another user may take and zero it at
    // once.
    void* value = node->value;
    listNodeFree_(node);
    return value;
}

extern "C" void* listPopBack_(ListNode* list) {
    // A non-null next is what lets the loop below read before->next->next.
    if (!list || !list->next) return nullptr;
    ListNode* before = list;
    while (before->next->next) before = before->next;
    ListNode* node = before->next;
    before->next = nullptr;
    --list->count;
    void* value = node->value;
    listNodeFree_(node);
    return value;
}

extern "C" int listInsertSorted_(ListNode* list, void* value, void* argument, int (*compare)(void*, void*, void*)) {
    if (!list || !compare) return -1;
    // The node is obtained before the search, so a failure leaves the list unchanged. A value
    // equal to existing ones lands in front of them: a new 3 put into 1, 3, 5 goes directly after
    // the 1.
    ListNode* node = newElement(value);
    if (!node) return -1;
    ListNode* before = list;
    while (before->next && compare(value, before->next->value, argument) > 0) before = before->next;
    node->next = before->next;
    before->next = node;
    ++list->count;
    return 0;
}

extern "C" void* listRemoveValue_(ListNode* list, void* value) {
    if (!list) return nullptr;
    for (ListNode* before = list; before->next; before = before->next) {
        // Compares the pointers themselves, not what they point to.
        if (before->next->value != value) continue;
        ListNode* node = before->next;
        before->next = node->next;
        --list->count;
        listNodeFree_(node);
        return value;
    }
    return nullptr;
}

extern "C" void* listContains_(ListNode* list, void* value) {
    if (!list) return nullptr;
    for (ListNode* node = list->next; node; node = node->next)
        if (node->value == value) return value;
    return nullptr;
}

extern "C" void* listFirstValue_(ListNode* list) { return list && list->next ? list->next->value : nullptr; }

extern "C" void listIterInit_(ListNode* list, ListIter* iterator) {
    if (iterator) *iterator = list ? list->next : nullptr;
}

// The iterator already stands on the following node when a value is returned, so that value may be
// removed during a walk, but the one after it may not. A stored null value looks the same as the
// end.
extern "C" void* listIterNext_(ListIter* iterator) {
    if (!iterator || !*iterator) return nullptr;
    void* value = (*iterator)->value;
    *iterator = (*iterator)->next;
    return value;
}
