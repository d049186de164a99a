#ifndef SDK_COM_OBJECTROOT_H
#define SDK_COM_OBJECTROOT_H

#include <atomic>

#include "platform/com/com.h"

namespace kelocom {

// What every object of the server shares below its interfaces: the
// reference count (atomic: kelobase may call back on its own threads), the
// module lock it holds while it lives, and the non-delegating IUnknown
// through which an outer object owns an aggregated one.
class ObjectRoot {
public:
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    HRESULT internalQueryInterface(REFIID riid, void** object);
    ULONG internalAddRef();
    ULONG internalRelease();
    // The IUnknown an outer object holds; it never delegates.
    IUnknown* nonDelegatingUnknown() { return &inner_; }
    void setOuter(IUnknown* outer) { outer_ = outer; }
    // Work after construction; a failure fails the creation.
    virtual HRESULT finalConstruct() { return S_OK; }

protected:
    ObjectRoot();
    virtual ~ObjectRoot();
    // The object's interface for riid (already cast), or null.
    virtual void* interfaceFor(REFIID riid) = 0;

    IUnknown* outer_ = nullptr;

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(ObjectRoot* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override {
            return owner_->internalQueryInterface(riid, object);
        }
        ULONG AddRef() override { return owner_->internalAddRef(); }
        ULONG Release() override { return owner_->internalRelease(); }

    private:
        ObjectRoot* owner_;
    };

    Inner inner_{this};
    std::atomic<ULONG> refs_{0};
};

}  // namespace kelocom

#endif
