#ifndef SDK_BASE_IAPICOMPONENT_H
#define SDK_BASE_IAPICOMPONENT_H

#include "SDK/base/public/IObjectUnknown.h"

namespace kelo {

// A process-wide component of the API, made by KeloAPI on first use and
// initialised at once (with 0); shut down and then uninitialised when the
// API's initialisation count falls to 0.
class IApiComponent : public virtual IObjectUnknown {
public:
    virtual int32_t initializeComponent(int32_t argument) = 0;
    virtual int32_t shutdownComponent() = 0;
    virtual int32_t uninitializeComponent() = 0;

protected:
    ~IApiComponent() = default;
};

}  // namespace kelo

#endif
