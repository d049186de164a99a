#ifndef MESSAGING_VORACTIONSINFO_H
#define MESSAGING_VORACTIONSINFO_H

#include "common/memory/RecyclingAllocator.h"
#include "common/wire/CdrForward.h"
#include "messaging/wire/FailureHandling.h"

#include <cstdint>

// One failure-handling decision for a service method. value travels with the
// decision: the instance manager sets it when it reports the decision, and
// the session manager passes it on with the error it raises for failed work.
// Created with new and deleted by whoever holds it last; from a recycled
// block, as a task's answer makes one and another thread frees it.
class VorActionsInfo : public RecycledMemory {
public:
    VorActionsInfo();
    VorActionsInfo(const ActionOnSI& action, const ActionOnWorkload& result, const ServiceMethod& method,
                   int32_t value);
    virtual ~VorActionsInfo();

    ActionOnSI getAction() const { return action_; }
    ActionOnWorkload getResult() const { return result_; }
    ServiceMethod getMethod() const { return method_; }
    int32_t getValue() const { return value_; }
    void setAction(const ActionOnSI& action) { action_ = action; }
    void setResult(const ActionOnWorkload& result) { result_ = result; }
    void setMethod(const ServiceMethod& method) { method_ = method; }
    void setValue(int32_t value) { value_ = value; }

private:
    ActionOnSI action_;
    ActionOnWorkload result_;
    ServiceMethod method_;
    int32_t value_;
};

// action, result and method as ulongs, value as a long; a null decision as four zeros.
bool operator<<(ACE_OutputCDR& out, const VorActionsInfo* decision);
// A new decision; on a failed read or allocation (errno ENOMEM) none, and false.
bool operator>>(ACE_InputCDR& in, VorActionsInfo*& decision);

#endif
