#ifndef SERVERS_TEP_DAEMON_ITEPSESSIONSERVER_H
#define SERVERS_TEP_DAEMON_ITEPSESSIONSERVER_H

#include "interfaces/tepsession/ITepSession.h"
#include "interfaces/tepsession/ITepSessionResp.h"
#include "common/sync/FutexMutex.h"

#include <cstdint>
#include <functional>
#include <mutex>

// The instance manager's server of ITepSession, the session manager's
// requests. Each request is checked, logged and turned into broker commands
// that the service manager queues on the broker of the addressed service
// instance; their outcomes go back later through the manager link. The
// server answers by itself only when a request fails before it is queued:
// at once, with the request's result call carrying the error (a request of
// a session names its id as signed decimal text). Deregister, NotifyService
// and setLogLevel are never answered, nor is a GroupAllocateService that did
// not arrive whole; KeepAlive is answered at once with its number.
//
// Runs on the messaging thread that delivers the calls; keeps nothing
// between calls but the name of the last one. A failure of the receiving
// side (the channel ended) is logged with that name ("none" before the
// first call), unless the instance manager is already shutting down, and
// shuts it down with the failure's result. Holds a reference on the answer
// sender.
namespace tep {

class ServiceManager;

class ITepSessionServer : public ITepSession::CallCompletionImp {
public:
    template <class T>
    using Owned = corvCDRMarshal::Owned<T>;

    // manager: where the requests go; it outlives the server.
    ITepSessionServer(ITepSessionRespClient* results, ServiceManager& manager);
    ITepSessionServer(const ITepSessionServer&) = delete;
    ITepSessionServer& operator=(const ITepSessionServer&) = delete;

    void complete(int32_t error, tranzo::Call* call) override;

    void Deregister(int16_t opCode) override;
    void AllocateService(Owned<ACE_CString> applicationName, Owned<ACE_CString> applicationVersion,
                         Owned<ACE_CString> serviceProfile, Owned<ACE_CString> resourceType) override;
    void DeallocateService(Owned<ACE_CString> serviceId) override;
    void BindService(Owned<ACE_CString> serviceId, uint32_t sessionId, Owned<ACE_Message_Block> commonData) override;
    void UnbindService(Owned<ACE_CString> serviceId, uint32_t sessionId) override;
    void EnqueueTask(Owned<ACE_CString> serviceId, uint32_t sessionId, Owned<TaskInputVector> taskInputs) override;
    void DequeueTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint16_t reserved) override;
    void KillTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint32_t taskCleanupPeriod) override;
    void SuspendTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint32_t suspendGracePeriod) override;
    void NotifyService(Owned<ACE_CString> serviceId, uint32_t number, Owned<ACE_CString> notification) override;
    void setLogLevel(Owned<ACE_CString> loggerName, int32_t level) override;
    void GroupAllocateService(Owned<TextTriple> params, Owned<TextList> serviceList,
                              Owned<TextPairVector> versionList) override;
    void UpdateSession(Owned<ACE_CString> serviceId, uint32_t sessionId, Owned<ACE_Message_Block> commonData,
                       Owned<uint32_t> updateInput) override;
    void KeepAlive(uint32_t number) override;

protected:
    ~ITepSessionServer() override;

private:
    struct TaskControl;
    void controlTask(const TaskControl& control, Owned<ACE_CString> serviceId, uint32_t sessionId, uint32_t period);

    // Sends the answer of a failed request with the thread's last error (one
    // of code 0xc0000000 when the failure left none); a negative result of
    // the sender is logged as 0x8a009c7b.
    void answerFailure(const std::function<int32_t(const IVorErrorInfo& error)>& send);

    ITepSessionRespClient* results_;
    ServiceManager& manager_;
    // The name of the call last received: the channel's end names none.
    tranzo::FutexMutex lastCallLock_;  // taken by every call received
    ACE_CString lastCall_{"none"};
};

}  // namespace tep

#endif
