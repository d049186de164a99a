#ifndef SDK_BASE_IDATASTREAMS_H
#define SDK_BASE_IDATASTREAMS_H

#include "IObjectUnknown.h"

namespace kelo {

// The typed message streams of task inputs, outputs and common data. Their
// read and write operations come with the stream reader and writer.
class IInputStream : public virtual IObjectUnknown {
protected:
    ~IInputStream() = default;
};

class IOutputStream : public virtual IObjectUnknown {
protected:
    ~IOutputStream() = default;
};

}  // namespace kelo

#endif
