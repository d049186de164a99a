#ifndef SDK_BASE_BASEENUMITEMS_H
#define SDK_BASE_BASEENUMITEMS_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/core/InterfaceSmartPtr.h"

#include <vector>

namespace kelo {

// The API's enumerator: made through CreateInstance<BaseEnumItems>, given its
// items once by Initialize, then only its cursor moves. Every operation runs
// under the object lock; before Initialize each fails with 0x86004E3B.
class BaseEnumItems : public BaseObjectRoot, public IEnumItems {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseEnumItems";

    typedef std::vector<InterfaceSmartPtr<IObjectUnknown>> Items;

    BaseEnumItems();

    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t getNext(IObjectUnknown** item) override;
    int32_t reset() override;
    int32_t skip(int32_t count) override;
    int32_t getCount(int32_t* count) override;
    int32_t clone(IEnumItems** out) override;

    // Keeps a reference on each item, in order, with the cursor at the first;
    // raises 0x86004E3C "EnumItems already initialized" the second time.
    // Items handed over (moved) are taken as they are, without a copy.
    void Initialize(Items items);

protected:
    ~BaseEnumItems() override;

private:
    Items items_;
    size_t cursor_ = 0;
    int32_t count_ = 0;
};

}  // namespace kelo

#endif
