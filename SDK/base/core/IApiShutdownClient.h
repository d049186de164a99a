#ifndef SDK_BASE_IAPISHUTDOWNCLIENT_H
#define SDK_BASE_IAPISHUTDOWNCLIENT_H

#include "SDK/base/public/IObjectUnknown.h"

namespace kelo {

// A connection or session registered with the API (KeloAPI::
// registerShutdownClient) to be told, before any component stops, that the
// last keloUninitialize shuts the API down. It is told under the API's
// singleton lock and must not wait for another thread that needs it.
class IApiShutdownClient : public virtual IObjectUnknown {
public:
    virtual void signalForShutdown() = 0;

protected:
    ~IApiShutdownClient() = default;
};

}  // namespace kelo

#endif
