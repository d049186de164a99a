#ifndef SERVERS_LUM_LUMORKREGISTERSERVER_H
#define SERVERS_LUM_LUMORKREGISTERSERVER_H

#include "servers/lum/orks/IOrkRegisterServer.h"

#include <ace/SString.h>

#include <mutex>

class OrkManager;

// The director's side of one session-manager channel. A registration goes
// to the registry (OrkManager::addOrkUrl, which runs the handle's run event);
// a successful one is answered with orkRegistered, cleanupApplications (even
// for an empty list) and one restartApplication or prestartApplication per
// application whose handle has that ork id (profile plus one NUL); a failed
// one only with orkRegisterFailed. registerORK registers as version 1.
//
// Only the channel that registered an ork id speaks for it: unregisterORK,
// the profile answers and the administration answers for any other ork id
// are dropped with a WARN line, and cleanupApplicationsResp is taken only
// from a channel that registered. A registration for an ork id that another
// channel holds is refused by the registry as an unknown id; this channel
// then keeps the ork id it had.
//
// The channel's end restarts the ork id last registered on it (restartORK)
// and destroys the server. destroy, reached also when the session manager's
// link disconnects, forgets the ork id first; a second call does nothing.
class OrkRegisterServer : public IOrkRegisterServer {
public:
    typedef corvCDRMarshal::Owned<IOrkCallBack> Callback;
    typedef corvCDRMarshal::Owned<IVorErrorInfo> Error;

    // Takes over the creator's reference on the stub; the registry is not owned.
    OrkRegisterServer(tranzo::Stub* stub, OrkManager* manager);
    OrkRegisterServer(const OrkRegisterServer&) = delete;
    OrkRegisterServer& operator=(const OrkRegisterServer&) = delete;

    void registerORK(const ACE_CString& orkId, const ACE_CString& url,
                     corvCDRMarshal::Owned<VorStringVector> attributes) override;
    void registerORKEx(const ACE_CString& orkId, const ACE_CString& url,
                       corvCDRMarshal::Owned<VorStringVector> attributes, uint32_t version) override;
    void unregisterORK(const ACE_CString& orkId) override;
    void orkStatus(const ACE_CString& orkId, uint32_t status) override;

    void getAppInfoResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                        corvCDRMarshal::Owned<AppOutput> appOutput) override;
    void getAppInfoRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                              Error errorInfo) override;
    void getSessionInfoResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId, uint32_t count,
                            const ACE_CString& result) override;
    void getSessionInfoRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                                  Error errorInfo) override;
    void getTaskInfoResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId, uint32_t count,
                         const ACE_CString& result) override;
    void getTaskInfoRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                               Error errorInfo) override;
    void terminateTaskResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                           corvCDRMarshal::Owned<TaskTerminateResultVector> results) override;
    void terminateTaskRespFail(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                               Error errorInfo) override;
    void terminateSessionResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId) override;
    void terminateSessionRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                                    Error errorInfo) override;
    void stopSessionResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId) override;
    void stopSessionRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                               Error errorInfo) override;
    void resumeSessionResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId) override;
    void resumeSessionRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                                 Error errorInfo) override;
    void modSessionResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId) override;
    void modSessionRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                              Error errorInfo) override;
    void setLogLevelResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId) override;
    void setLogLevelRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                               Error errorInfo) override;
    void disableAppResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId) override;
    void disableAppRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                              Error errorInfo) override;
    void shutdownAppResp(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId) override;
    void shutdownAppRespFailed(Callback callBack, const ACE_CString& clientId, const ACE_CString& orkId,
                               Error errorInfo) override;

    void prestartApplicationResp(const ACE_CString& orkId, Error errorInfo) override;
    void restartApplicationResp(const ACE_CString& orkId, Error errorInfo) override;
    void cleanupApplicationsResp(VorMessageBlockVector& applications) override;

    // Received calls are dispatched; the channel's end restarts the ork and
    // destroys the server.
    void complete(int32_t error, tranzo::Call* call) override;
    int destroy() override;

    // The registry's restart of the ork after a lost channel; its outcome is
    // logged at DEBUG.
    void restartORK(const ACE_CString& orkId);

    // The ork id last registered on this channel (empty after destroy).
    ACE_CString getOrkId();

protected:
    ~OrkRegisterServer() override = default;

private:
    // Sends the profile of every application whose handle has the ork id.
    void sendProfiles(IOrkRegisterRespClient& sender, const ACE_CString& orkId);
    void sendCleanupList(IOrkRegisterRespClient& sender);
    // A refused disable or shut-down: answer, then the handle is told its
    // manager refused to go.
    void refusal(const char* method, const ACE_CString& clientId, const ACE_CString& orkId, const IVorErrorInfo* error);
    // An administration answer: its DEBUG line, the channel check, then the
    // registry's adminAnswer.
    void answer(const char* method, const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                const void* payload, const IVorErrorInfo* error);
    // True when this channel registered the ork id; otherwise a WARN line
    // says the call was dropped.
    bool speaksFor(const char* method, const ACE_CString& orkId);
    // False (with a WARN line) for a call that did not arrive whole.
    bool arrivedWhole(const char* method);
    void setOrkId(const ACE_CString& orkId);

    OrkManager* const manager_;
    std::mutex orkIdLock_;
    ACE_CString orkId_;
};

#endif
