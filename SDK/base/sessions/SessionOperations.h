#ifndef SDK_BASE_SESSIONOPERATIONS_H
#define SDK_BASE_SESSIONOPERATIONS_H

#include "SDK/base/actions/BaseOperation.h"
#include "SDK/base/public/IException.h"
#include "SDK/base/core/InterfaceSmartPtr.h"

#include <cstdint>

struct TaskOutput;

namespace kelo {

class BaseSession;

// The deferred operations a session hands to the operation thread. Each
// keeps its session alive until it goes. What the user callback raises or
// answers negatively stays inside run (the thread's last error); a failing
// operation never stops the next one.

// Hands one task result to the session's callback as handleEvent(1, 1,
// [output handle]); then, also after a failure, counts it delivered (and
// failed), confirms it and releases the callback. Without a callback the
// result is neither delivered, counted nor confirmed, and is freed.
class OpTaskCallback : public BaseOperation {
public:
    // Takes the record over.
    OpTaskCallback(BaseSession* session, TaskOutput* record);
    void run() override;

protected:
    ~OpTaskCallback() override;

private:
    InterfaceSmartPtr<BaseSession> session_;
    const uint32_t taskId_;
    TaskOutput* record_;
};

// Completes the session's waiting fetches from its queued results, or,
// once the session is no longer valid, wakes them with its error.
class OperationServiceFetchRequest : public BaseOperation {
public:
    explicit OperationServiceFetchRequest(BaseSession* session);
    void run() override;

protected:
    // One let go of unrun (a stopped operation thread) no longer counts as
    // the session's queued delivery.
    ~OperationServiceFetchRequest() override;

private:
    InterfaceSmartPtr<BaseSession> session_;
    bool ran_ = false;
};

// Hands one session exception to the session's callback as handleEvent(2,
// 1, [exception]); without a callback it is dropped.
class OperationSessionException : public BaseOperation {
public:
    OperationSessionException(BaseSession* session, IException* exception);
    void run() override;

protected:
    ~OperationSessionException() override = default;

private:
    InterfaceSmartPtr<BaseSession> session_;
    InterfaceSmartPtr<IException> exception_;
};

}  // namespace kelo

#endif
