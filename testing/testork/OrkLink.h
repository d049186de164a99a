#ifndef TESTING_TESTORK_ORKLINK_H
#define TESTING_TESTORK_ORKLINK_H

#include "interfaces/director/IOrkRegister.h"
#include "interfaces/director/IOrkRegisterResp.h"
#include "messaging/calls/Stub.h"

#include <ace/SString.h>

#include <functional>
#include <string>

namespace testork {

// Writes one line to standard output, whole, from any thread.
void say(const std::string& line);

// One channel between the test session manager and the director: receives
// the director's IOrkRegisterResp calls (each written as a line: the method
// and its arguments) and sends IOrkRegister calls through the same object,
// one count for both roles. A ping and the two application requests are
// answered as the session manager answers them: registerORKEx again,
// prestartApplicationResp and restartApplicationResp without error.
// The application, session and task queries, the four session controls,
// the task termination, the application disable and shut-down and the log
// level also write what they carry as a second line, "args <method> <client
// id>" and tab-separated name=value fields (user, app, session, tasks,
// query, cap, last, logger, level), and are answered at once when a script
// is set for their method.
class OrkLink : public IOrkRegisterResp::CallCompletionImp, public IOrkRegisterClient {
public:
    typedef corvCDRMarshal::Owned<IOrkCallBack> Callback;
    typedef corvCDRMarshal::Owned<ACE_CString> Text;

    // Binds a stub "IOrkRegisterResp" on the channel to this link; the
    // registration is sent with the url and attributes given.
    OrkLink(tranzo::Channel* channel, IOrkRegisterProxy* proxy, const ACE_CString& url,
            const VorStringVector& attributes);
    using IOrkRegisterResp::CallCompletionImp::destroy;

    // The stub's bind result (0 when the link receives).
    int32_t bound() const { return bound_; }
    // registerORKEx (or the old registerORK) for the ork id, with or without
    // the attributes; the send's result.
    int registerAs(const ACE_CString& orkId, bool old, bool withAttributes);
    tranzo::Channel* channel() const { return channel_; }
    // Ends the stub and lets the channel go.
    void close();

    void complete(int32_t error, tranzo::Call* call) override;
    void ping() override;
    void orkRegistered(const ACE_CString& orkId) override;
    void orkRegisterFailed(const ACE_CString& orkId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void orkUnregistered(const ACE_CString& orkId) override;
    void orkUnregisteredFailed(const ACE_CString& orkId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void getAppInfo(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName) override;
    void getSessionInfo(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, uint32_t) override;
    void getTaskInfo(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, uint32_t) override;
    void terminateTask(Text, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, uint32_t,
                       corvCDRMarshal::Owned<TaskIdList>, Text, Text) override;
    void terminateSession(Text, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, uint32_t,
                          Text, Text) override;
    void stopSession(Text, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, uint32_t, Text,
                     Text) override;
    void resumeSession(Text, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, uint32_t, Text,
                       Text) override;
    void modSession(Text, Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, uint32_t, Text,
                    Text) override;
    void disableApp(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName) override;
    void shutdownApp(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text appName) override;
    void setLogLevel(Callback, const ACE_CString& clientId, const ACE_CString& orkId, Text, Text, int32_t) override;
    void syncLogLevel(Text appName, Text loggerName, int32_t level) override;
    void prestartApplication(const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) override;
    void restartApplication(const ACE_CString& orkId, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) override;
    void cleanupApplications(VorMessageBlockVector& applications) override;

private:
    // The line of a request that the director sent: method, client id, ork id.
    void request(const char* method, const ACE_CString& clientId, const ACE_CString& orkId);
    // The request's fields line, then its scripted answer (if any).
    void carried(const char* method, const ACE_CString& clientId, const ACE_CString& orkId,
                 const std::string& fields);

    tranzo::Channel* channel_;
    tranzo::Stub* stub_;
    int32_t bound_;
    const ACE_CString url_;
    const VorStringVector attributes_;
    ACE_CString orkId_;
};

// Sets the answer the link gives at once to every later request of that
// method (getAppInfo, getSessionInfo, getTaskInfo, modSession,
// terminateSession, stopSession, resumeSession, terminateTask, disableApp,
// shutdownApp, setLogLevel); an empty script removes it. Scripts:
//   ok [10 numbers] [name|value ...]   getAppInfo: the figures and pairs
//   ok <count> [text]                  getSessionInfo, getTaskInfo
//   ok [id|result|message ...]         terminateTask: one result a word
//   ok                                 the other requests
//   fail <hex code> [argument ...]     the failure form with that error
// False for a script of another form.
bool setScript(const std::string& method, const std::string& script);

// Sends one of the 22 answers to administration requests by its method
// name on the link (a failure answer with an error object of code
// 0x89000001): the send's result, or -2 for a name that is none of them.
int sendAnswer(OrkLink& link, const std::string& method, const ACE_CString& clientId, const ACE_CString& orkId);

}  // namespace testork

#endif
