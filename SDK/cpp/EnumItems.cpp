#include "SDK/cpp/Allocation.h"
#include "SDK/cpp/Client.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {
const char ENUM_ITEMS_SOURCE[] = "KeloEnumItems";
}

EnumItems::EnumItems(IEnumItems* items) : items_(items) {}

bool EnumItems::getNext(KeloSmartPtr<TaskOutputHandle>& output) {
    output = nullptr;
    InterfaceSmartPtr<IObjectUnknown> item;
    if (checked(items_->getNext(&item), ENUM_ITEMS_SOURCE, __LINE__) != 0) return false;
    InterfaceSmartPtr<ITaskOutputHandle> handle =
        queryAs<ITaskOutputHandle>(item.get(), __uuidofITaskOutputHandle(), ENUM_ITEMS_SOURCE, __LINE__);
    output = new TaskOutputHandle(handle.get());
    return true;
}

void EnumItems::reset() { checked(items_->reset(), ENUM_ITEMS_SOURCE, __LINE__); }

bool EnumItems::skip(int count) { return checked(items_->skip(count), ENUM_ITEMS_SOURCE, __LINE__) == 1; }

int EnumItems::getCount() {
    int32_t count = 0;
    checked(items_->getCount(&count), ENUM_ITEMS_SOURCE, __LINE__);
    return count;
}

EnumItems* EnumItems::clone() {
    InterfaceSmartPtr<IEnumItems> copy;
    checked(items_->clone(&copy), ENUM_ITEMS_SOURCE, __LINE__);
    return new EnumItems(copy.get());
}

}  // namespace cppapi
}  // namespace kelo
