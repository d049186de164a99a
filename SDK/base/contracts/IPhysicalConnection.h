#ifndef SDK_BASE_IPHYSICALCONNECTION_H
#define SDK_BASE_IPHYSICALCONNECTION_H

#include "SDK/base/public/IObjectUnknown.h"

#include <string>

namespace tranzo {
class Channel;
}

namespace kelo {

// One transport connection of the client to the director or to a session
// manager, shared by the logical connections and actions that use that peer.
// The operations raise their failures (InterfaceSmartPtr<IException>).
class IPhysicalConnection : public virtual IObjectUnknown {
public:
    // Starts connecting on a new channel; the outcome comes later.
    virtual void beginConnect() = 0;
    // Returns once connected; raises the connect's failure, a time-out
    // (0x86004E9E) or the cancellation (0x86004E8F).
    virtual void waitForConnect() = 0;
    virtual std::string getPeerName() = 0;
    virtual std::string getAddress() = 0;
    // The current channel, not counted for the caller; may be null.
    virtual tranzo::Channel* getChannel() = 0;
    virtual bool isValid() = 0;
    // Abandons the connection for good, waking a waiter with 0x86004E8F.
    virtual void cancelConnect(const std::string& reason) = 0;

protected:
    ~IPhysicalConnection() = default;
};

}  // namespace kelo

#endif
