#ifndef SDK_BASE_ITASKHANDLES_H
#define SDK_BASE_ITASKHANDLES_H

#include "IException.h"
#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// A submitted task input. Results are 0 (1 where stated) or a negative code
// with the error object as the thread's last exception.
class ITaskInputHandle : public virtual IObjectUnknown {
public:
    // The task id as decimal text ("0" until the manager acknowledged the
    // task); valid until the next getId or the handle's end.
    virtual int32_t getId(const char** id) = 0;

protected:
    ~ITaskInputHandle() = default;
};

// Submission states of stat.
enum SubmissionState : int32_t {
    SUBMISSION_PENDING = 2,
    SUBMISSION_ACCEPTED = 3,
    SUBMISSION_FAILED = 4,
};

class ITaskInputHandle2 : public ITaskInputHandle {
public:
    // Waits for the submission to settle: -1 without limit, else 0 to
    // 31556926 seconds; 1 when the time ran out.
    virtual int32_t waitForCompletion(int32_t timeoutInSeconds) = 0;
    virtual int32_t stat(int32_t* state) = 0;
    // The submission's failure, once it failed.
    virtual int32_t getException(IException** exception) = 0;

protected:
    ~ITaskInputHandle2() = default;
};

// One task result.
class ITaskOutputHandle : public virtual IObjectUnknown {
public:
    virtual int32_t getId(const char** id) = 0;
    virtual int32_t isSuccessful(bool* successful) = 0;
    // A new input stream at the start of the output message (successful tasks).
    virtual int32_t getMessage(IObjectUnknown** messageStream) = 0;
    // The task's failure (failed tasks).
    virtual int32_t getException(IException** exception) = 0;

protected:
    ~ITaskOutputHandle() = default;
};

}  // namespace kelo

#endif
