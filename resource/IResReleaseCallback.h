#ifndef RESOURCE_IRESRELEASECALLBACK_H
#define RESOURCE_IRESRELEASECALLBACK_H

#include "base/Referable.h"

#include <cstdint>

// Told once how the release of one slot ended: 0 given back, 2 the release
// of its host failed for good.
class IResReleaseCallback : public virtual Referable {
public:
    virtual void onRelease(int32_t status) = 0;
};

#endif
