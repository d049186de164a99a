#ifndef SDK_BASE_ISESSIONCONTEXT_H
#define SDK_BASE_ISESSIONCONTEXT_H

#include "IDataStreams.h"
#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// The session a service instance is bound to.
class ISessionContext : public virtual IObjectUnknown {
public:
    // The session id as decimal text.
    virtual int32_t getSessionId(const char** sessionId) = 0;
    // A new input stream (one reference, the caller's) over the session's
    // common data: 0x86004E92 when there is none, 0x86004E93 when it is empty.
    virtual int32_t getCommonData(IInputStream** commonData) = 0;
    virtual int32_t discardCommonData() = 0;

protected:
    ~ISessionContext() = default;
};

// Update types of hasUpdate.
constexpr int32_t KELO_COMMON_DATA_UPDATE = 1;

class ISessionContext2 : public ISessionContext {
public:
    // Whether the last update request carried the type; only
    // KELO_COMMON_DATA_UPDATE exists (any other fails with 0x86004EAA).
    virtual int32_t hasUpdate(int32_t updateType, bool* hasIt) = 0;

protected:
    ~ISessionContext2() = default;
};

}  // namespace kelo

#endif
