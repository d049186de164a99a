#include "SDK/base/core/BaseObjectRoot.h"

#include "SDK/base/core/InterfaceIds.h"

#include <ace/Guard_T.h>

namespace kelo {

namespace {
const char BASE_OBJECT_ROOT_UNIT[] = "KeloBaseImpls";
}

BaseObjectRoot::BaseObjectRoot() : count_(1), initialized_(false) {}

BaseObjectRoot::~BaseObjectRoot() = default;

int32_t BaseObjectRoot::AddRef() {
    return runBoundary(BASE_OBJECT_ROOT_UNIT, __LINE__, [&]() -> int32_t {
        if (countLock_.acquire() == -1) return KELO_E_UNEXPECTED;
        ++count_;
        countLock_.release();
        return 0;
    });
}

int32_t BaseObjectRoot::Release() {
    return runBoundary(BASE_OBJECT_ROOT_UNIT, __LINE__, [&]() -> int32_t {
        if (countLock_.acquire() == -1) return KELO_E_UNEXPECTED;
        const int32_t left = --count_;
        countLock_.release();
        if (left == 0) destroy();
        return 0;
    });
}

void BaseObjectRoot::destroy() { delete this; }

void BaseObjectRoot::checkInitialized() const {
    if (!initialized_) raise(KELO_E_NOT_INITIALIZED, "Object not initialized", BASE_OBJECT_ROOT_UNIT, __LINE__);
}

void* BaseObjectRoot::findInterface(const char* iid, std::initializer_list<InterfaceEntry> entries) {
    if (sameInterfaceId(iid, IID_IObjectUnknown)) return static_cast<IObjectUnknown*>(this);
    for (const InterfaceEntry& entry : entries)
        if (sameInterfaceId(iid, entry.id)) return entry.pointer;
    return nullptr;
}

int32_t BaseObjectRoot::answerQuery(const char* iid, void** out, std::initializer_list<InterfaceEntry> entries,
                                    const char* unit) {
    return runBoundary(unit, __LINE__, [&]() -> int32_t {
        reportAssertion(out && iid, "QueryInterface[KELO_NULL_PTR != ppv && KELO_NULL_PTR != iid]", unit, __LINE__);
        if (!out || !iid) throw KELO_E_NULL_ARGUMENT;
        *out = nullptr;
        void* found = findInterface(iid, entries);
        if (!found) raise(KELO_E_NO_INTERFACE, std::string("Interface not supported - ") + iid, unit, __LINE__);
        *out = found;
        AddRef();
        return 0;
    });
}

}  // namespace kelo
