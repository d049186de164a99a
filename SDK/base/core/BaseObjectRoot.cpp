#include "SDK/base/core/BaseObjectRoot.h"

#include "SDK/base/core/InterfaceIds.h"

#include <ace/Guard_T.h>

namespace kelo {

namespace {
const char BASE_OBJECT_ROOT_UNIT[] = "KeloBaseImpls";
}

BaseObjectRoot::BaseObjectRoot() : count_(1), initialized_(false) {}

BaseObjectRoot::~BaseObjectRoot() = default;

// The count is an atomic word rather than a count under a lock of its own:
// every object is counted several times per task, and a lock for each step
// cost a lock and its release each time (and a lock made per object). A new
// reference comes from one already held, so adding needs no ordering; the
// last release orders every holder's use before the object goes.
int32_t BaseObjectRoot::AddRef() {
    count_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int32_t BaseObjectRoot::Release() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) != 1) return 0;
    return runBoundary(BASE_OBJECT_ROOT_UNIT, __LINE__, [&]() -> int32_t {
        destroy();
        return 0;
    });
}

void BaseObjectRoot::destroy() { delete this; }

void BaseObjectRoot::checkInitialized() const {
    if (!initialized_) raise(KELO_E_NOT_INITIALIZED, "Object not initialized", BASE_OBJECT_ROOT_UNIT, __LINE__);
}

// Most queries pass the id's own text, which its address finds without a
// single text comparison; a text of another address is compared after.
void* BaseObjectRoot::findInterface(const char* iid, std::initializer_list<InterfaceEntry> entries) {
    if (void* found = findInterfaceByAddress(iid, entries)) return found;
    if (sameInterfaceId(iid, IID_IObjectUnknown)) return static_cast<IObjectUnknown*>(this);
    for (const InterfaceEntry& entry : entries)
        if (sameInterfaceId(iid, entry.id)) return entry.pointer;
    return nullptr;
}

// An answered query needs no boundary: nothing on its way can throw. A null
// argument or an unknown id takes the guarded way.
int32_t BaseObjectRoot::answerQueryInFull(const char* iid, void** out, std::initializer_list<InterfaceEntry> entries,
                                    const char* unit) {
    if (out && iid)
        if (void* found = findInterface(iid, entries)) return answered(out, found);
    return runBoundary(unit, __LINE__, [&]() -> int32_t {
        reportAssertion(out && iid, "QueryInterface[KELO_NULL_PTR != ppv && KELO_NULL_PTR != iid]", unit, __LINE__);
        if (!out || !iid) throw KELO_E_NULL_ARGUMENT;
        *out = nullptr;
        raise(KELO_E_NO_INTERFACE, std::string("Interface not supported - ") + iid, unit, __LINE__);
    });
}

}  // namespace kelo
