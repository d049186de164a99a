#ifndef SDK_BASE_IOBJECTUNKNOWN_H
#define SDK_BASE_IOBJECTUNKNOWN_H

#include <cstdint>

namespace kelo {

// The root of every API interface: a reference count and interfaces asked for
// by their id text (compared exactly, letter case included). Every interface
// derives from it virtually, so an object has one count whichever interface
// it is reached through. Results are 0 on success, negative on failure.
class IObjectUnknown {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // On success *out holds the requested interface of the same object,
    // counted once more; on failure it is null.
    virtual int32_t QueryInterface(const char* iid, void** out) = 0;

protected:
    ~IObjectUnknown() = default;
};

}  // namespace kelo

#endif
