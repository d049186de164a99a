#include "SDK/base/core/BaseEnumItems.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"
#include "base/VorLogger.h"

#include <cstdint>
#include <utility>

namespace kelo {

namespace {
const char* const BASE_ENUM_ITEMS_UNIT = BaseEnumItems::SOURCE_NAME;

VOR_LOGGER_REF(baseEnumItemsLogger, "api.base.BaseEnumItems")
}  // namespace

BaseEnumItems::BaseEnumItems() { ApiTraceScope trace("BaseEnumItems::BaseEnumItems", baseEnumItemsLogger(), this); }

BaseEnumItems::~BaseEnumItems() { ApiTraceScope trace("BaseEnumItems::~BaseEnumItems", baseEnumItemsLogger(), this); }

int32_t BaseEnumItems::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IEnumItems, static_cast<IEnumItems*>(this)}}, BASE_ENUM_ITEMS_UNIT);
}

void BaseEnumItems::Initialize(Items items) {
    ApiTraceScope trace("BaseEnumItems::Initialize", baseEnumItemsLogger(), this);
    ObjectLock lock(objectLock(), BASE_ENUM_ITEMS_UNIT, __LINE__);
    if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "EnumItems already initialized", BASE_ENUM_ITEMS_UNIT, __LINE__);
    items_ = std::move(items);
    count_ = static_cast<int32_t>(items_.size());
    cursor_ = 0;
    setInitialized(true);
}

int32_t BaseEnumItems::getNext(IObjectUnknown** item) {
    return runBoundary(BASE_ENUM_ITEMS_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseEnumItems::getNext", baseEnumItemsLogger(), this);
        ObjectLock lock(objectLock(), BASE_ENUM_ITEMS_UNIT, __LINE__);
        checkInitialized();
        if (!item) raise(KELO_E_NULL_ARGUMENT, "BaseEnumItem.item", BASE_ENUM_ITEMS_UNIT, __LINE__);
        *item = nullptr;
        if (cursor_ == items_.size()) return 1;
        IObjectUnknown* next = items_[cursor_++].get();
        if (next) next->AddRef();
        *item = next;
        return 0;
    });
}

int32_t BaseEnumItems::reset() {
    return runBoundary(BASE_ENUM_ITEMS_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseEnumItems::reset", baseEnumItemsLogger(), this);
        ObjectLock lock(objectLock(), BASE_ENUM_ITEMS_UNIT, __LINE__);
        checkInitialized();
        cursor_ = 0;
        return 0;
    });
}

int32_t BaseEnumItems::skip(int32_t count) {
    return runBoundary(BASE_ENUM_ITEMS_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseEnumItems::skip", baseEnumItemsLogger(), this);
        ObjectLock lock(objectLock(), BASE_ENUM_ITEMS_UNIT, __LINE__);
        checkInitialized();
        if (cursor_ == items_.size()) return 1;
        // Only a count that runs down to exactly 0 stops early: a negative
        // one runs to the end (counted wide enough never to wrap).
        for (int64_t left = count; left != 0 && cursor_ != items_.size(); --left) ++cursor_;
        return cursor_ == items_.size() ? 1 : 0;
    });
}

int32_t BaseEnumItems::getCount(int32_t* count) {
    return runBoundary(BASE_ENUM_ITEMS_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseEnumItems::getCount", baseEnumItemsLogger(), this);
        ObjectLock lock(objectLock(), BASE_ENUM_ITEMS_UNIT, __LINE__);
        checkInitialized();
        if (!count) raise(KELO_E_NULL_ARGUMENT, "BaseEnumItem.countOfItems", BASE_ENUM_ITEMS_UNIT, __LINE__);
        *count = count_;
        return 0;
    });
}

// The item list never changes after Initialize, so it is read without the lock.
int32_t BaseEnumItems::clone(IEnumItems** out) {
    return runBoundary(BASE_ENUM_ITEMS_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseEnumItems::clone", baseEnumItemsLogger(), this);
        {
            ObjectLock lock(objectLock(), BASE_ENUM_ITEMS_UNIT, __LINE__);
            checkInitialized();
            if (!out) raise(KELO_E_NULL_ARGUMENT, "BaseEnumItem.cloneOfEnum", BASE_ENUM_ITEMS_UNIT, __LINE__);
        }
        *out = nullptr;
        InterfaceSmartPtr<IEnumItems> copy;
        const int32_t created = CreateInstance<BaseEnumItems>(IID_IEnumItems, reinterpret_cast<void**>(&copy));
        if (created < 0) raiseLastOr(created, "BaseEnumItems.clone.CreateInstance.EnumItems", BASE_ENUM_ITEMS_UNIT, __LINE__);
        static_cast<BaseEnumItems*>(copy.get())->Initialize(items_);
        *out = copy.detach();
        return 0;
    });
}

}  // namespace kelo
