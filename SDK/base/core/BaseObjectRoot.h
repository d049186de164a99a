#ifndef SDK_BASE_BASEOBJECTROOT_H
#define SDK_BASE_BASEOBJECTROOT_H

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/public/IObjectUnknown.h"
#include "common/memory/RecyclingAllocator.h"

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <new>
#include <type_traits>

namespace kelo {

// One interface an object answers QueryInterface for: its id and the
// object's pointer of that interface type.
struct InterfaceEntry {
    const char* id;
    void* pointer;
};

// The root of every API object: a reference count (1 after construction,
// an atomic word apart from the object lock, so counting never waits for a
// method), an object lock (recursive) that derived classes take around their
// members, and an initialised flag. The Release that brings the count to 0
// calls destroy, on its own thread. API objects (actions, wait handles,
// task handles, operations) are made for every task and often freed on
// another thread: their memory is recycled.
class BaseObjectRoot : public virtual IObjectUnknown, public RecycledMemory {
public:
    // The source name that errors of CreateInstance<T> carry; creatable
    // classes with a name of their own declare it again.
    static constexpr const char* SOURCE_NAME = "KeloBaseImpls";

    BaseObjectRoot();
    BaseObjectRoot(const BaseObjectRoot&) = delete;
    BaseObjectRoot& operator=(const BaseObjectRoot&) = delete;

    // Both return 0; the result is never the count.
    int32_t AddRef() override;
    int32_t Release() override;

    // Called once by the creation functions right after construction.
    virtual int32_t finalConstruct() { return 0; }

    void setInitialized(bool initialized) { initialized_ = initialized; }
    bool isInitialized() const { return initialized_; }
    // Raises 0x86004E3B "Object not initialized" while the flag is false.
    void checkInitialized() const;

    ObjectMutex& objectLock() { return objectLock_; }

protected:
    virtual ~BaseObjectRoot();
    // Called once when the count reaches 0; the root's version deletes the object.
    virtual void destroy();

    // The QueryInterface of the API classes: the IObjectUnknown id or one of
    // the entries gives that interface, counted once more; any other id gives
    // 0x86004E39 with "Interface not supported - <id>" as the thread's last
    // exception. A null id or out pointer is reported and gives 0x86004E35.
    // Inline, a query naming IObjectUnknown or one of the entries by its own
    // id text (nearly every one) is answered in the caller; any other goes
    // the whole way.
    int32_t answerQuery(const char* iid, void** out, std::initializer_list<InterfaceEntry> entries,
                        const char* unit) {
        if (out)
            if (void* found = findInterfaceByAddress(iid, entries)) return answered(out, found);
        return answerQueryInFull(iid, out, entries, unit);
    }
    // The pointer of the interface the id names among the IObjectUnknown
    // part and the entries; null when none.
    void* findInterface(const char* iid, std::initializer_list<InterfaceEntry> entries);

private:
    // The same when the id is the very text of IObjectUnknown's or an entry's
    // id (its address): nearly every query, found without comparing texts.
    void* findInterfaceByAddress(const char* iid, std::initializer_list<InterfaceEntry> entries) {
        if (iid == IID_IObjectUnknown) return static_cast<IObjectUnknown*>(this);
        for (const InterfaceEntry& entry : entries)
            if (iid == entry.id) return entry.pointer;
        return nullptr;
    }
    int32_t answered(void** out, void* found) {
        *out = found;
        AddRef();
        return 0;
    }
    int32_t answerQueryInFull(const char* iid, void** out, std::initializer_list<InterfaceEntry> entries,
                              const char* unit);

    std::atomic<int32_t> count_;
    // Made with no call (ACE's made and set up an attribute object in four
    // calls for every object, and a task makes several) and taken in line.
    ObjectMutex objectLock_;
    std::atomic<bool> initialized_;
};

// The creation function of every creatable class T: constructs it, calls
// finalConstruct, queries the requested interface into *out and drops the
// creator's reference, so the caller holds the only one. 0x86004E3E
// "::CreateInstance.alloc" when the object cannot be had; 0x86004E36
// "::CreateInstance.removeReff" when the query failed (the object is then
// destroyed). Failures come back as the result with the error object as the
// thread's last exception; their source is T::SOURCE_NAME, the class's own
// source name where it declares one.
template <class T>
int32_t CreateInstance(const char* iid, void** out) {
    const char* const source = T::SOURCE_NAME;
    return runBoundary(source, __LINE__, [&]() -> int32_t {
        T* object = new (std::nothrow) T();
        if (!object) raise(KELO_E_ALLOCATION, "::CreateInstance.alloc", source, __LINE__);
        int32_t constructed = object->finalConstruct();
        if (constructed < 0) {
            object->Release();
            raiseLastOr(constructed, "::CreateInstance.finalConstruct", source, __LINE__);
        }
        int32_t queried = object->QueryInterface(iid, out);
        object->Release();
        if (queried < 0) raise(KELO_E_CREATE_QUERY, "::CreateInstance.removeReff", source, __LINE__);
        return 0;
    });
}

// The interface of a newly made object, which gives up its creator's
// reference: the result holds the only one. A failed query raises the
// thread's last exception, or an error with the query's text. An object
// whose type derives from the interface (once) is not asked: its query
// would give the same pointer and only count it up and down, and most
// requests make several such objects (an action, its wait handle).
template <class Interface, class Made>
InterfaceSmartPtr<Interface> queryMade(Made* made, const char* iid, const char* queryText, const char* unit, long line) {
    InterfaceSmartPtr<Interface> result;
    if constexpr (std::is_convertible_v<Made*, Interface*>) {
        *&result = static_cast<Interface*>(made);
        return result;
    }
    const int32_t code = made->QueryInterface(iid, reinterpret_cast<void**>(&result));
    made->Release();
    if (code < 0) raiseLastOr(code, queryText, unit, line);
    return result;
}

}  // namespace kelo

#endif
