#ifndef SDK_BASE_ICONNECTIONROUTER_H
#define SDK_BASE_ICONNECTIONROUTER_H

#include "SDK/base/public/IObjectUnknown.h"

namespace tranzo {
class Channel;
class ChannelConnector;
}  // namespace tranzo

namespace kelo {

// The API's handle on one IO driver of the messaging layer: it makes the
// transport objects a physical connection needs. Both operations hand a new
// object to the caller, who owns it (its destroy() gives it up), and raise
// their failures.
class IConnectionRouter : public virtual IObjectUnknown {
public:
    virtual tranzo::ChannelConnector* createConnector() = 0;
    virtual tranzo::Channel* createChannel() = 0;

protected:
    ~IConnectionRouter() = default;
};

}  // namespace kelo

#endif
