// The intrusive doubly linked list.
#include "dlist.h"

#include "assertion.h"

#include <cstdlib>
#include <cstring>

namespace {

#define LIST_CHECK(e) ANK_ASSERT(e, "list")

DListElem* dlistSentinel(DList* h) { return reinterpret_cast<DListElem*>(h); }

}  // namespace

extern "C" DList* dlistCreate_(const char* name) {
    DList* L = static_cast<DList*>(std::calloc(1, sizeof(DList)));
    LIST_CHECK(L);
    L->forw = L->back = dlistSentinel(L);
    L->name = strdup(name ? name : "");
    LIST_CHECK(L->name);
    return L;
}

extern "C" int dlistInsertBefore_(DList* h, void* elem, void* newElem) {
    DListElem* e = static_cast<DListElem*>(elem);
    DListElem* e2 = static_cast<DListElem*>(newElem);
    LIST_CHECK(h && e && e2);
    e2->forw = e;
    e2->back = e->back;
    e->back->forw = e2;
    e->back = e2;
    return ++h->count;
}

extern "C" int dlistAppend_(DList* h, void* e) {
    LIST_CHECK(h && e);
    dlistInsertBefore_(h, dlistSentinel(h), e);
    return 0;
}

extern "C" int dlistPrepend_(DList* h, void* e) {
    LIST_CHECK(h && e);
    dlistInsertBefore_(h, h->forw, e);
    return 0;
}

extern "C" void* dlistRemove_(DList* h, void* elem) {
    if (!h || h->count == 0 || !elem) return nullptr;
    DListElem* e = static_cast<DListElem*>(elem);
    e->back->forw = e->forw;
    e->forw->back = e->back;
    e->forw = e->back = nullptr;
    --h->count;
    return e;
}

extern "C" void* dlistPopBack_(DList* h) {
    if (!h || h->count == 0) return nullptr;
    return dlistRemove_(h, h->back);
}

extern "C" void* dlistPopFront_(DList* h) {
    if (!h) return nullptr;
    if (h->forw == dlistSentinel(h)) {
        LIST_CHECK(h->back == dlistSentinel(h));
        return nullptr;
    }
    return dlistRemove_(h, h->forw);
}

extern "C" void dlistDestroy_(DList* h, void (*release)(void*)) {
    if (!h) return;
    while (void* e = dlistPopBack_(h)) {
        if (release)
            release(e);
        else
            std::free(e);
    }
    std::free(h->name);
    std::free(h);
}

extern "C" int dlistInsertSorted_(DList* h, void* elem, void* argument, int (*compare)(void*, void*, void*)) {
    if (!h) return -1;
    for (DListElem* x = h->back; x != dlistSentinel(h); x = x->back) {
        if (compare(elem, x, argument) <= 0) {
            dlistInsertBefore_(h, x->forw, elem);
            return 0;
        }
    }
    dlistPrepend_(h, elem);
    return 0;
}

extern "C" DList* listCreate_(const char* name) { return dlistCreate_(name); }
extern "C" int listPush_(DList* h, void* e) { return dlistAppend_(h, e); }
extern "C" int listPutBack_(DList* h, void* e) { return dlistPrepend_(h, e); }
extern "C" void* listRemove_(DList* h, void* e) { return dlistRemove_(h, e); }
extern "C" void* listPop_(DList* h) { return dlistPopFront_(h); }
