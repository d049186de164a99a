#ifndef SDK_BASE_ITASKCONTEXT_H
#define SDK_BASE_ITASKCONTEXT_H

#include "IDataStreams.h"
#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// The task a service's invoke runs.
class ITaskContext : public virtual IObjectUnknown {
public:
    virtual int32_t getSessionId(const char** sessionId) = 0;
    virtual int32_t getTaskId(const char** taskId) = 0;
    // The task's output: an object that answers IOutputStream, counted while held.
    virtual int32_t setOutputMessage(IObjectUnknown* message) = 0;
    // A new input stream (one reference, the caller's) over the task input:
    // 0x86004E92 when there is none, 0x86004E93 when it is empty.
    virtual int32_t getInputMessage(IInputStream** input) = 0;
    virtual int32_t discardTaskInput() = 0;

protected:
    ~ITaskContext() = default;
};

}  // namespace kelo

#endif
