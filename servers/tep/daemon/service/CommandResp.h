#ifndef SERVERS_TEP_DAEMON_COMMANDRESP_H
#define SERVERS_TEP_DAEMON_COMMANDRESP_H

#include "servers/tep/daemon/settings/ActionsPair.h"
#include "messaging/wire/TaskRecords.h"
#include "base/VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

// One outcome of a service-instance operation, built on the stack of the
// code that produced it: the instance states fill kind, method and control
// code (and the error of a failure), the broker adds what identifies the
// instance, and the manager link turns it into the result call of its kind.
// The record owns its error; task and notRunTasks point into the broker
// that completed it and are valid until the producer returns, and so may
// serviceId and serviceName (lendServiceTexts).
namespace tep {

class CommandResp {
public:
    enum Kind : uint32_t {
        Allocation = 0,  // AllocateService and ReallocateService
        Deallocation = 1,
        Bind = 2,
        Unbind = 3,
        Invocation = 4,  // a task of EnqueueTask
        Dequeue = 5,     // never built
        Kill = 6,
        Suspend = 7,
        GroupAllocation = 8,
        Update = 9,
    };

    CommandResp(uint32_t kind, ServiceMethod method, int32_t controlCode);
    // Takes the error over.
    CommandResp(uint32_t kind, IVorErrorInfo* error, ServiceMethod method, int32_t controlCode);
    virtual ~CommandResp();
    CommandResp(const CommandResp&) = delete;
    CommandResp& operator=(const CommandResp&) = delete;

    // Replaces the error, deleting the one held.
    void setError(IVorErrorInfo* error);
    // Makes serviceId and serviceName the given texts themselves, not copies
    // (every task's result names its instance): they must outlive the record
    // and stay unchanged meanwhile. A copy of either field is a text of its
    // own; neither field is to be assigned afterwards, as ACE would write a
    // shorter text into the lent one.
    void lendServiceTexts(const ACE_CString& id, const ACE_CString& name);

    uint32_t kind;
    IVorErrorInfo* error = nullptr;
    ACE_CString serviceId;
    // Allocations: what the service process answered when it registered.
    ACE_CString instanceInfo;
    uint32_t sessionId = 0;
    TaskOutputItem* task = nullptr;
    const TaskIdList* notRunTasks = nullptr;
    ACE_CString serviceName;
    uint32_t maxOtherInstances = 0;
    uint32_t updateSequence = 0;
    ServiceMethod method;
    SiAction action = SI_ACTION_UNKNOWN;
    WorkloadAction result = WORKLOAD_UNKNOWN;
    int32_t controlCode;
    bool defaultService = false;

private:
    // The texts share one look-up of the process's allocator, which each
    // text made for itself: every task builds two records.
    CommandResp(uint32_t kind, IVorErrorInfo* error, ServiceMethod method, int32_t controlCode, ACE_Allocator* texts);
};

}  // namespace tep

#endif
