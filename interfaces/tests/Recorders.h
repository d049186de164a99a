#ifndef INTERFACES_TESTS_RECORDERS_H
#define INTERFACES_TESTS_RECORDERS_H

// Receivers of the client, director-connect and instance-manager interfaces
// that write one line per typed method run (Describe.h) and one per end of
// reception. Like every server, a typed method reads getState() before it
// looks at an argument: a call that did not arrive whole is described by
// presence only.

#include "interfaces/tests/Describe.h"
#include "interfaces/tepsession/ITepSession.h"
#include "interfaces/tepsession/ITepSessionResp.h"
#include "interfaces/client/IVorAPIConnect.h"
#include "interfaces/client/IVorAPIConnectResp.h"
#include "interfaces/client/IVorAPI2ORKConnection.h"
#include "interfaces/client/IVorAPI2ORKConnectionManager.h"
#include "interfaces/client/IVorAPI2ORKSession.h"
#include "interfaces/client/IVorORK2APIConnection.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"
#include "interfaces/client/IVorORK2APISession.h"
#include "interfaces/tests/TestServers.h"

namespace clientiftest {

template <class X>
class Recording : public X::CallCompletionImp {
public:
    explicit Recording(bool print = false) : lines(print) {}

    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0) lines.add(std::string("end ") + X::InterfaceNameTable[0] + " error=" + std::to_string(error));
        X::CallCompletionImp::complete(error, call);
    }

    interfacetest::Lines lines;

protected:
    template <class Call, class... A>
    void note(const A&... arguments) {
        lines.add(lineOf<Call>(this->getState(), arguments...));
    }
};

class DirectorConnectRecorder : public Recording<IVorAPIConnect> {
    typedef IVorAPIConnect I;

public:
    using Recording::Recording;
    void connect(const ACE_CString& contextId, const ACE_CString& appName,
                 Owned<ACE_Message_Block> userCredentials) override {
        note<I::connect_Call>(contextId, appName, userCredentials);
    }
    void reconnect(const ACE_CString& connectionId, const ACE_CString& appName,
                   Owned<ACE_Message_Block> userCredentials) override {
        note<I::reconnect_Call>(connectionId, appName, userCredentials);
    }
};

class DirectorAnswerRecorder : public Recording<IVorAPIConnectResp> {
    typedef IVorAPIConnectResp I;

public:
    using Recording::Recording;
    void connectionEstablished(const ACE_CString& contextId, const ACE_CString& connectionId,
                               Owned<VorStringVector> connectionAttrs, Owned<ACE_Message_Block> token,
                               Owned<ACE_Message_Block> appProfile) override {
        note<I::connectionEstablished_Call>(contextId, connectionId, connectionAttrs, token, appProfile);
    }
    void connectionFailed(const ACE_CString& contextId, Owned<IVorErrorInfo> errorInfo) override {
        note<I::connectionFailed_Call>(contextId, errorInfo);
    }
    void reconnectionEstablished(const ACE_CString& connectionId, Owned<VorStringVector> connectionAttrs,
                                 Owned<ACE_Message_Block> token) override {
        note<I::reconnectionEstablished_Call>(connectionId, connectionAttrs, token);
    }
    void reconnectionFailed(const ACE_CString& connectionId, Owned<IVorErrorInfo> errorInfo) override {
        note<I::reconnectionFailed_Call>(connectionId, errorInfo);
    }
};

class ConnectionManagerRecorder : public Recording<IVorAPI2ORKConnectionManager> {
    typedef IVorAPI2ORKConnectionManager I;

public:
    using Recording::Recording;
    void connect(Owned<ACE_CString> conID, Owned<ACE_Message_Block> token, Owned<ACE_CString> appName,
                 Owned<ACE_Message_Block> appProfile, Owned<VorVersion> ver) override {
        note<I::connect_Call>(conID, token, appName, appProfile, ver);
    }
    void reconnect(Owned<ACE_CString> conID, Owned<ACE_Message_Block> token) override {
        note<I::reconnect_Call>(conID, token);
    }
};

class ConnectionManagerAnswerRecorder : public Recording<IVorORK2APIConnectionManager> {
    typedef IVorORK2APIConnectionManager I;

public:
    using Recording::Recording;
    void connectionEstablished(Owned<ACE_CString> conID, const ACE_CString& connectionName) override {
        note<I::connectionEstablished_Call>(conID, connectionName);
    }
    void connectionFailed(Owned<ACE_CString> conID, Owned<IVorErrorInfo> errorInfo) override {
        note<I::connectionFailed_Call>(conID, errorInfo);
    }
};

class ConnectionRecorder : public Recording<IVorAPI2ORKConnection> {
    typedef IVorAPI2ORKConnection I;

public:
    using Recording::Recording;
    void init(const ACE_CString& receiverName) override { note<I::init_Call>(receiverName); }
    void createSession(Owned<ACE_CString> contextID, Owned<SessionRequest> session) override {
        note<I::createSession_Call>(contextID, session);
    }
    void getSessions() override { note<I::getSessions_Call>(); }
    void attachSession(Owned<ACE_CString> contextID, uint32_t sessionId, AttributeList& attributes) override {
        note<I::attachSession_Call>(contextID, sessionId, attributes);
    }
    void close() override { note<I::close_Call>(); }
};

class ConnectionAnswerRecorder : public Recording<IVorORK2APIConnection> {
    typedef IVorORK2APIConnection I;

public:
    using Recording::Recording;
    void initFinished() override { note<I::initFinished_Call>(); }
    void sessionCreated(Owned<ACE_CString> contextID, uint32_t sessionId, const ACE_CString& sessionReceiverName,
                        AttributeList& attributes) override {
        note<I::sessionCreated_Call>(contextID, sessionId, sessionReceiverName, attributes);
    }
    void createSessionFailed(Owned<ACE_CString> contextID, Owned<IVorErrorInfo> errorInfo) override {
        note<I::createSessionFailed_Call>(contextID, errorInfo);
    }
    void sessionAttached(Owned<ACE_CString> contextID, const ACE_CString& sessionReceiverName) override {
        note<I::sessionAttached_Call>(contextID, sessionReceiverName);
    }
    void attachSessionFailed(Owned<ACE_CString> contextID, Owned<IVorErrorInfo> errorInfo) override {
        note<I::attachSessionFailed_Call>(contextID, errorInfo);
    }
    void getSessionsResult(Owned<SessionArray> sessionArray) override {
        note<I::getSessionsResult_Call>(sessionArray);
    }
    void getSessionsFailed(Owned<IVorErrorInfo> errorInfo) override { note<I::getSessionsFailed_Call>(errorInfo); }
    void suspend() override { note<I::suspend_Call>(); }
    void resume() override { note<I::resume_Call>(); }
    void closeReturn() override { note<I::closeReturn_Call>(); }
};

class SessionRecorder : public Recording<IVorAPI2ORKSession> {
    typedef IVorAPI2ORKSession I;

public:
    using Recording::Recording;
    void init(const ACE_CString& receiverName) override { note<I::init_Call>(receiverName); }
    void submitTask(Owned<ACE_CString> contextID, Owned<TaskSubmission> task) override {
        note<I::submitTask_Call>(contextID, task);
    }
    void askTaskResults(Owned<ACE_CString> contextID, uint32_t tasksNumber) override {
        note<I::askTaskResults_Call>(contextID, tasksNumber);
    }
    void confirmTaskResults(Owned<TaskIdList> tasks) override { note<I::confirmTaskResults_Call>(tasks); }
    void signalEndOfInput() override { note<I::signalEndOfInput_Call>(); }
    void getAttributes() override { note<I::getAttributes_Call>(); }
    void close(int32_t detachOnly) override { note<I::close_Call>(detachOnly); }
    void update(Owned<ACE_CString> contextID, Owned<SessionUpdate> update) override {
        note<I::update_Call>(contextID, update);
    }
};

class SessionAnswerRecorder : public Recording<IVorORK2APISession> {
    typedef IVorORK2APISession I;

public:
    using Recording::Recording;
    void initFinished() override { note<I::initFinished_Call>(); }
    void taskSubmitted(Owned<ACE_CString> contextID, uint32_t taskID) override {
        note<I::taskSubmitted_Call>(contextID, taskID);
    }
    void submitTaskFailed(Owned<ACE_CString> contextID, Owned<IVorErrorInfo> errorInfo) override {
        note<I::submitTaskFailed_Call>(contextID, errorInfo);
    }
    void taskPersisted(Owned<ACE_CString> contextID, uint32_t taskID) override {
        note<I::taskPersisted_Call>(contextID, taskID);
    }
    void returnTaskResult(Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                          Owned<TaskOutput> task) override {
        note<I::returnTaskResult_Call>(contextID, count, index, task);
    }
    void askTaskResultsFailed(Owned<ACE_CString> contextID, Owned<IVorErrorInfo> errorInfo) override {
        note<I::askTaskResultsFailed_Call>(contextID, errorInfo);
    }
    void askTaskResultsNotReady(Owned<ACE_CString> contextID) override {
        note<I::askTaskResultsNotReady_Call>(contextID);
    }
    void taskResult(Owned<TaskOutput> task) override { note<I::taskResult_Call>(task); }
    void terminate(Owned<ACE_CString> reason, Owned<IVorErrorInfo> errorInfo) override {
        note<I::terminate_Call>(reason, errorInfo);
    }
    void returnAttributes(AttributeList& attributes) override { note<I::returnAttributes_Call>(attributes); }
    void suspend() override { note<I::suspend_Call>(); }
    void resume() override { note<I::resume_Call>(); }
    void closeReturn() override { note<I::closeReturn_Call>(); }
    void updateResult(Owned<ACE_CString> contextID, Owned<SessionUpdateResult> result) override {
        note<I::updateResult_Call>(contextID, result);
    }
};

class TepSessionRecorder : public Recording<ITepSession> {
    typedef ITepSession I;

public:
    using Recording::Recording;
    void Deregister(int16_t opCode) override { note<I::Deregister_Call>(opCode); }
    void AllocateService(Owned<ACE_CString> applicationName, Owned<ACE_CString> applicationVersion,
                         Owned<ACE_CString> serviceProfile, Owned<ACE_CString> resourceType) override {
        note<I::AllocateService_Call>(applicationName, applicationVersion, serviceProfile, resourceType);
    }
    void DeallocateService(Owned<ACE_CString> serviceId) override { note<I::DeallocateService_Call>(serviceId); }
    void BindService(Owned<ACE_CString> serviceId, uint32_t sessionId, Owned<ACE_Message_Block> commonData) override {
        note<I::BindService_Call>(serviceId, sessionId, commonData);
    }
    void UnbindService(Owned<ACE_CString> serviceId, uint32_t sessionId) override {
        note<I::UnbindService_Call>(serviceId, sessionId);
    }
    void EnqueueTask(Owned<ACE_CString> serviceId, uint32_t sessionId, Owned<TaskInputVector> taskInputs) override {
        note<I::EnqueueTask_Call>(serviceId, sessionId, taskInputs);
    }
    void DequeueTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint16_t reserved) override {
        note<I::DequeueTask_Call>(serviceId, sessionId, reserved);
    }
    void KillTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint32_t taskCleanupPeriod) override {
        note<I::KillTask_Call>(serviceId, sessionId, taskCleanupPeriod);
    }
    void SuspendTask(Owned<ACE_CString> serviceId, uint32_t sessionId, uint32_t suspendGracePeriod) override {
        note<I::SuspendTask_Call>(serviceId, sessionId, suspendGracePeriod);
    }
    void NotifyService(Owned<ACE_CString> serviceId, uint32_t sessionId, Owned<ACE_CString> notification) override {
        note<I::NotifyService_Call>(serviceId, sessionId, notification);
    }
    void setLogLevel(Owned<ACE_CString> loggerName, int32_t level) override {
        note<I::setLogLevel_Call>(loggerName, level);
    }
    void GroupAllocateService(Owned<TextTriple> params, Owned<TextList> serviceList,
                              Owned<TextPairVector> versionList) override {
        note<I::GroupAllocateService_Call>(params, serviceList, versionList);
    }
    void UpdateSession(Owned<ACE_CString> serviceId, uint32_t sessionId, Owned<ACE_Message_Block> commonData,
                       Owned<uint32_t> updateInput) override {
        note<I::UpdateSession_Call>(serviceId, sessionId, commonData, updateInput);
    }
    void KeepAlive(uint32_t number) override { note<I::KeepAlive_Call>(number); }
};

class TepAnswerRecorder : public Recording<ITepSessionResp> {
    typedef ITepSessionResp I;

public:
    using Recording::Recording;
    void Register(Owned<ACE_CString> tepId, Owned<ACE_CString> tepInfo, Owned<VorVersion> version) override {
        note<I::Register_Call>(tepId, tepInfo, version);
    }
    void DeregisterResult(Owned<IVorErrorInfo> error) override { note<I::DeregisterResult_Call>(error); }
    void AllocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, Owned<ACE_CString> siInfo,
                               Owned<VorActionsInfo> actions) override {
        note<I::AllocateServiceResult_Call>(error, serviceId, siInfo, actions);
    }
    void DeallocateServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId) override {
        note<I::DeallocateServiceResult_Call>(error, serviceId);
    }
    void BindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<VorActionsInfo> actions) override {
        note<I::BindServiceResult_Call>(error, serviceId, sessionId, actions);
    }
    void UnbindServiceResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                             Owned<VorActionsInfo> actions) override {
        note<I::UnbindServiceResult_Call>(error, serviceId, sessionId, actions);
    }
    void EnqueueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskOutputVector> taskOutputs, Owned<VorActionsInfo> actions) override {
        note<I::EnqueueTaskResult_Call>(error, serviceId, sessionId, taskOutputs, actions);
    }
    void DequeueTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskIdList> taskIds) override {
        note<I::DequeueTaskResult_Call>(error, serviceId, sessionId, taskIds);
    }
    void KillTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                        Owned<TaskIdList> taskIds) override {
        note<I::KillTaskResult_Call>(error, serviceId, sessionId, taskIds);
    }
    void SuspendTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                           Owned<TaskIdList> taskIds) override {
        note<I::SuspendTaskResult_Call>(error, serviceId, sessionId, taskIds);
    }
    void GroupAllocateServiceResult(Owned<IVorErrorInfo> error, Owned<AllocResultVector> allocResultList,
                                    Owned<VorActionsInfo> actions) override {
        note<I::GroupAllocateServiceResult_Call>(error, allocResultList, actions);
    }
    void UpdateSessionResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId, uint32_t sessionId,
                             Owned<uint32_t> updateOutput) override {
        note<I::UpdateSessionResult_Call>(error, serviceId, sessionId, updateOutput);
    }
    void KeepAliveResult(uint32_t number) override { note<I::KeepAliveResult_Call>(number); }
};

// Reads the body into a new call of the method, hands it to the recorder as
// a stub would, and returns the line the typed method wrote.
template <class Call, class Recorder>
std::string dispatchBody(Recorder* recorder, const std::string& body) {
    Call* call = new Call();
    if (call->unmarshal(interfacetest::bodyBlock(body).get()) != 0) {
        delete call;
        return "refused";
    }
    recorder->complete(0, call);
    const std::vector<std::string> lines = recorder->lines.all();
    return lines.empty() ? "" : lines.back();
}

}  // namespace clientiftest

#endif
