#ifndef SERVERS_ORK_IORKREGISTERRESPSERVER_H
#define SERVERS_ORK_IORKREGISTERRESPSERVER_H

#include "interfaces/director/IOrkRegister.h"
#include "interfaces/director/IOrkRegisterResp.h"

#include <ace/SString.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tranzo {
class Channel;
class Stub;
}  // namespace tranzo

class OrkLumConnector;

// The session manager's end of one director channel: it receives the
// director's 20 calls (a stub "IOrkRegisterResp" on the channel) and hands
// them to its connector, and it sends the manager's calls to the director
// through the channel's IOrkRegister proxy. One reference count for both
// roles; destroy() detaches it from the connector, unbinds the stub and
// gives up the creator's reference.
class IOrkRegisterRespServer : public IOrkRegisterResp::CallCompletionImp, public IOrkRegisterClient {
public:
    IOrkRegisterRespServer(const IOrkRegisterRespServer&) = delete;
    IOrkRegisterRespServer& operator=(const IOrkRegisterRespServer&) = delete;
    // How a registration wait ended.
    enum Answer { NO_ANSWER, REGISTERED, REFUSED, CHANNEL_LOST };

    IOrkRegisterRespServer(tranzo::Channel* channel, OrkLumConnector* connector, IOrkRegisterProxy* proxy);

    // Binds the director's calls on the channel: 0, or the stub's refusal.
    int bind();
    int destroy() override;

    // Waits until the director answers the registration or the channel
    // ends, for at most the limit; NO_ANSWER when the limit passed.
    Answer waitForAnswer(std::chrono::steady_clock::duration limit);
    bool isRegistered();
    // Sends unregisterORK and waits until it has left: not at all when the
    // send was refused at once, otherwise for at most the limit.
    void sendUnregisterORK(const ACE_CString& orkId, std::chrono::steady_clock::duration limit);

    // A received call runs with this server held; an error (the channel's
    // end) goes to the connector.
    void complete(int32_t error, tranzo::Call* call) override;
    // A sent call has left (or failed to): unregisterORK's wait ends.
    void notify(tranzo::Call* call, int32_t error) override;

    void ping() override;
    void orkRegistered(const ACE_CString& orkId) override;
    void orkRegisterFailed(const ACE_CString& orkId, corvCDRMarshal::Owned<IVorErrorInfo> error) override;
    void orkUnregistered(const ACE_CString& orkId) override;
    void orkUnregisteredFailed(const ACE_CString& orkId, corvCDRMarshal::Owned<IVorErrorInfo> error) override;
    void getAppInfo(corvCDRMarshal::Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                    const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> appName) override;
    void getSessionInfo(corvCDRMarshal::Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                        const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> query, uint32_t cap) override;
    void getTaskInfo(corvCDRMarshal::Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                     const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> query, uint32_t cap) override;
    void terminateTask(corvCDRMarshal::Owned<ACE_CString> user, corvCDRMarshal::Owned<IOrkCallBack> callBack,
                       const ACE_CString& clientId, const ACE_CString& orkId,
                       corvCDRMarshal::Owned<ACE_CString> appName, uint32_t sessionId,
                       corvCDRMarshal::Owned<TaskIdList> taskIds, corvCDRMarshal::Owned<ACE_CString> filter,
                       corvCDRMarshal::Owned<ACE_CString> reason) override;
    void terminateSession(corvCDRMarshal::Owned<ACE_CString> user, corvCDRMarshal::Owned<IOrkCallBack> callBack,
                          const ACE_CString& clientId, const ACE_CString& orkId,
                          corvCDRMarshal::Owned<ACE_CString> appName, uint32_t sessionId,
                          corvCDRMarshal::Owned<ACE_CString> query, corvCDRMarshal::Owned<ACE_CString> comment) override;
    void stopSession(corvCDRMarshal::Owned<ACE_CString> user, corvCDRMarshal::Owned<IOrkCallBack> callBack,
                     const ACE_CString& clientId, const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> appName,
                     uint32_t sessionId, corvCDRMarshal::Owned<ACE_CString> query,
                     corvCDRMarshal::Owned<ACE_CString> comment) override;
    void resumeSession(corvCDRMarshal::Owned<ACE_CString> user, corvCDRMarshal::Owned<IOrkCallBack> callBack,
                       const ACE_CString& clientId, const ACE_CString& orkId,
                       corvCDRMarshal::Owned<ACE_CString> appName, uint32_t sessionId,
                       corvCDRMarshal::Owned<ACE_CString> query, corvCDRMarshal::Owned<ACE_CString> comment) override;
    void modSession(corvCDRMarshal::Owned<ACE_CString> user, corvCDRMarshal::Owned<IOrkCallBack> callBack,
                    const ACE_CString& clientId, const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> appName,
                    uint32_t sessionId, corvCDRMarshal::Owned<ACE_CString> query,
                    corvCDRMarshal::Owned<ACE_CString> modeStr) override;
    void disableApp(corvCDRMarshal::Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                    const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> appName) override;
    void shutdownApp(corvCDRMarshal::Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                     const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> appName) override;
    void setLogLevel(corvCDRMarshal::Owned<IOrkCallBack> callBack, const ACE_CString& clientId,
                     const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_CString> appName,
                     corvCDRMarshal::Owned<ACE_CString> loggerName, int32_t level) override;
    void syncLogLevel(corvCDRMarshal::Owned<ACE_CString> appName, corvCDRMarshal::Owned<ACE_CString> loggerName,
                      int32_t level) override;
    void prestartApplication(const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) override;
    void restartApplication(const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) override;
    void cleanupApplications(VorMessageBlockVector& applications) override;

protected:
    ~IOrkRegisterRespServer() override;

private:
    // The connector while the server is not destroyed; null afterwards.
    OrkLumConnector* connector();
    // False (logged) for a call that did not arrive whole.
    bool whole(const char* method);
    void answered(Answer answer);
    // One of the four session requests (kind 0 terminate, 1 stop, 2 resume,
    // 3 modify) handed to the connector; last is the comment or the mode.
    void forwardSessionRequest(int kind, const char* method, const corvCDRMarshal::Owned<ACE_CString>& user,
                               const corvCDRMarshal::Owned<IOrkCallBack>& callBack, const ACE_CString& clientId,
                               const ACE_CString& orkId, const corvCDRMarshal::Owned<ACE_CString>& appName,
                               uint32_t sessionId, const corvCDRMarshal::Owned<ACE_CString>& query,
                               const corvCDRMarshal::Owned<ACE_CString>& last);

    tranzo::Stub* stub_;
    std::mutex lock_;
    std::condition_variable changed_;
    OrkLumConnector* connector_;
    Answer answer_ = NO_ANSWER;
    bool unregisterLeft_ = false;
};

#endif
