#ifndef SERVERS_ORK_IVORTEP_H
#define SERVERS_ORK_IVORTEP_H

#include "servers/ork/contracts/ITask.h"
#include "resource/IXrmRes.h"
#include "base/Referable.h"

#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstdint>
#include <vector>

class ISSN;
class IVorContext;
namespace tranzo {
class Channel;
}

// One instance manager as the sessions, the policies and the application
// resource manager use it, identified by its instance-manager id. Operations
// with an int32_t result return 0 or more on success, otherwise a negative
// code with the error as the thread's last error. The order of the
// operations is fixed.
class IVorTep : public virtual Referable {
public:
    ~IVorTep() override = default;

    // Sends the task of the session to the instance manager and keeps it
    // until it is answered; may also throw. The refusals carry the message
    // ids 34013 (not sent), 34024 (instance suspending) and 34027 (instance
    // reclaimed or cleaned up).
    virtual int32_t enqueueTaskRequest(uint32_t sessionId, const Ref<ITask>& task) = 0;
    // Kills the session's tasks on the instance manager within the grace
    // period (milliseconds); 0 also when nothing was sent.
    virtual int32_t cancelTaskRequest(uint32_t sessionId, int32_t gracePeriod) = 0;
    // Asks the instance manager to suspend the session's work within the
    // grace period; 34029 in the code means the instance left the session.
    virtual int32_t suspendTaskRequest(uint32_t sessionId, int32_t gracePeriod) = 0;
    // Binds the instance to the session and sends it the common data (null:
    // none), which it takes over in every case. The acknowledgement comes later.
    virtual int32_t setContext(const Ref<ISSN>& session, ACE_Message_Block* commonData) = 0;
    // Unbinds the bound session; the answer comes later.
    virtual int32_t removeContext() = 0;
    // The instance's id, fixed for the object's life: a reference, as the
    // task road asks for it several times per task.
    virtual const ACE_CString& getTepId() = 0;
    // The process id of the named service on the instance; 0 when it runs no such service.
    virtual int32_t getServicePid(const ACE_CString& serviceName) = 0;
    // The sequence number of the last common data or session update the
    // instance applied; 0 once bound to a session.
    virtual int32_t getContextSeqNum() = 0;
    virtual void setContextSeqNum(const int32_t& sequenceNumber) = 0;
    // The instance manager's process id as it registered (empty before).
    virtual ACE_CString getTepPid() = 0;
    // Starts the end of the connection: the instance manager is deregistered
    // and the connection leaves the connection manager's table.
    virtual int32_t cleanUp() = 0;
    // The same for an instance manager that may still be starting: one that
    // has not registered yet (a call sent before would find it not yet
    // receiving) is deregistered as soon as it registers, and its connection
    // stays in the table until then (1); otherwise cleanUp's result.
    virtual int32_t cleanUpOnceRegistered() = 0;
    // The submitted task with the id: 0 and the task, or a negative code.
    virtual int32_t getTaskById(VorTaskId taskId, Ref<ITask>& task) = 0;
    // The leased slot the instance runs on (its name is the host name).
    virtual Ref<IXrmRes> getXrmRes() = 0;
    // Appends the tasks sent to the instance and not yet answered.
    virtual void getTaskList(std::vector<Ref<ITask>>& tasks) = 0;
    // Takes those tasks off the instance and appends them.
    virtual void dequeueTasks(std::vector<Ref<ITask>>& tasks) = 0;
    // Forwards a log-level setting (logger list, level) to the instance
    // manager; a setting that cannot be sent is dropped.
    virtual int32_t setLogLevel(const ACE_CString& loggerList, int32_t level) = 0;
    // Marks the slot as being reclaimed; taskRunning tells whether tasks
    // were still in flight.
    virtual int32_t setReclaim(int32_t reclaimGracePeriod, bool* taskRunning) = 0;
    // Binds the connection's remote interfaces to the instance manager's
    // accepted channel.
    virtual void init(tranzo::Channel* channel) = 0;
    virtual bool isReclaimed() = 0;
    // None of reclaimed, cleaning up, connection lost or loss pending.
    virtual bool isAvailable() = 0;
    // The bound session; empty when unbound.
    virtual Ref<ISSN> getSsn() = 0;
    virtual bool isServiceReady(const ACE_CString& serviceName) = 0;
    // Sends the session's update (its context) to the instance manager when
    // its number is the next one for it; the answer comes later. Not sent:
    // message id 34028 for another number, 34011 when the send failed (the
    // connection's loss is then reported).
    virtual int32_t updateSession(const Ref<ISSN>& session, const Ref<IVorContext>& context) = 0;
    // Writes the instance's state to the log at the level the selector names.
    virtual void dump(int32_t level) = 0;
};

#endif
