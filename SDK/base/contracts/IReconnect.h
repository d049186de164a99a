#ifndef SDK_BASE_IRECONNECT_H
#define SDK_BASE_IRECONNECT_H

#include "SDK/base/public/IException.h"
#include "SDK/base/public/IObjectUnknown.h"

#include <cstdint>
#include <string>

// The small interfaces of a reconnection: the owner that lost its link
// (IReconnectSync) describes it in a descriptor, a host (IReconnectHost)
// runs the attempts and tells the owner the outcome. Their operations raise
// their failures (InterfaceSmartPtr<IException>).
namespace kelo {

class IPhysicalConnection;
class IReconnectDescriptor;

// Named values of a connection's reconnection, all texts.
constexpr const char* CONTEXT_ATTEMPTS = "CMG.CnxAt";        // attempts made so far, decimal
constexpr const char* CONTEXT_LIMIT = "CMG.MaxCnxAt";        // the most attempts of the run, decimal
constexpr const char* CONTEXT_INTERVAL = "CMG.CnxAtInt";     // seconds between attempts, decimal
constexpr const char* CONTEXT_KIND = "CMG.CnxRT";            // one of the two kinds below
constexpr const char* KIND_SAME_MANAGER = "CMG.CnxRTVPC";    // back to the same session manager
constexpr const char* KIND_THROUGH_DIRECTOR = "CMG.CnxRTVLC";  // the whole connection again

class IReconnectHost : public virtual IObjectUnknown {
public:
    // Starts the reconnection the descriptor describes, or refuses it.
    virtual void registerForReconnect(IReconnectDescriptor* descriptor) = 0;

protected:
    ~IReconnectHost() = default;
};

class IReconnectSync : public virtual IObjectUnknown {
public:
    // The host's report of the outcome; either pointer may be null.
    virtual void reconnectSuccessful(IReconnectHost* host, IReconnectDescriptor* descriptor) = 0;
    virtual void reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) = 0;

protected:
    ~IReconnectSync() = default;
};

class IReconnectDescriptor : public virtual IObjectUnknown {
public:
    virtual int32_t getType() = 0;
    virtual void setType(int32_t type) = 0;
    // With a reference for the caller.
    virtual void getPhysicalConnection(IPhysicalConnection** out) = 0;
    virtual void setPhysicalConnection(IPhysicalConnection* connection) = 0;
    // Stores the value under the name, replacing an earlier one.
    virtual void AddContext(const std::string& name, const std::string& value) = 0;
    // The stored value; a name never added is added with the empty text.
    virtual std::string getContext(const std::string& name) = 0;
    // With a reference for the caller.
    virtual void getSync(IReconnectSync** out) = 0;
    // Null clears it.
    virtual void setLastException(IException* exception) = 0;
    virtual void getLastException(IException** out) = 0;
    virtual int32_t getPeriodicID() = 0;
    virtual void setPeriodicID(int32_t id) = 0;
    // Blocks until signalComplete, without a time limit; the signal stays set.
    virtual void waitForComplete() = 0;
    virtual void signalComplete() = 0;

protected:
    ~IReconnectDescriptor() = default;
};

}  // namespace kelo

#endif
