#ifndef INTERFACES_TESTS_DIRECTORLINKSERVERS_H
#define INTERFACES_TESTS_DIRECTORLINKSERVERS_H

// Small servers of the director link for the tests: a director that records
// every IOrkRegister call, and a session manager that records every
// IOrkRegisterResp call and answers it on the same channel as the real one
// does (registerORKEx for a ping, exactly one answer per administration
// request, echoing client id and manager id). Each call is recorded as one
// line: the method, the call's state and its arguments. The arguments are
// described even for a call that did not arrive whole, so tests can see
// what such a call carries; every description is safe for a null pointer.

#include "interfaces/tests/CallTestUtil.h"
#include "interfaces/director/IOrkRegister.h"
#include "interfaces/director/IOrkRegisterResp.h"
#include "interfaces/tests/TestServers.h"

#include <sstream>
#include <string>
#include <utility>

namespace dirlinktest {

using corvCDRMarshal::Owned;
using interfacetest::Lines;
typedef const ACE_CString& Text;
typedef Owned<IOrkCallBack> CallBack;
typedef Owned<IVorErrorInfo> Error;
typedef Owned<ACE_CString> TextPtr;

inline std::string describe(const ACE_CString& text) { return text.c_str(); }
inline std::string describe(uint32_t number) { return std::to_string(number); }
inline std::string describe(int32_t number) { return std::to_string(number); }
inline std::string describe(const TextPtr& text) { return interfacetest::textOf(text.get()); }
inline std::string describe(const CallBack& handle) {
    return handle ? "cb" + std::to_string(handle->first) + "," + std::to_string(handle->second) : "null";
}
inline std::string describe(const Error& error) {
    return error ? "error" + std::to_string(error->getCode()) : "null";
}
inline std::string describe(const Owned<ACE_Message_Block>& block) {
    return block ? "'" + interfacetest::bytesOf(block.get()) + "'" : "null";
}
inline std::string describe(const Owned<VorStringVector>& texts) {
    if (!texts) return "null";
    std::string out = "[";
    for (size_t i = 0; i < texts->size(); ++i) out += (i ? "," : "") + std::string((*texts)[i].c_str());
    return out + "]";
}
inline std::string describe(const Owned<TaskIdList>& ids) {
    if (!ids) return "null";
    std::string out = "[";
    for (size_t i = 0; i < ids->size(); ++i) out += (i ? "," : "") + std::to_string((*ids)[i]);
    return out + "]";
}
inline std::string describe(const Owned<TaskTerminateResultVector>& results) {
    if (!results) return "null";
    std::string out = "[";
    for (size_t i = 0; i < results->size(); ++i) {
        const TaskTerminateResult& r = *(*results)[i];
        out += (i ? "," : "") + std::to_string(r.taskId) + ":" + std::to_string(r.result) + ":" + r.message.c_str();
    }
    return out + "]";
}
inline std::string describe(const Owned<AppOutput>& output) {
    if (!output) return "null";
    std::ostringstream out;
    for (uint32_t counter : output->counters) out << counter << ",";
    out << output->values[0] << "," << output->values[1] << "{";
    for (size_t i = 0; i < output->pairs.size(); ++i)
        out << (i ? "," : "") << output->pairs[i].name.c_str() << "=" << output->pairs[i].value.c_str();
    out << "}";
    return out.str();
}
inline std::string describe(const VorMessageBlockVector& blocks) {
    std::string out = "[";
    for (size_t i = 0; i < blocks.size(); ++i)
        out += (i ? ",'" : "'") + (blocks[i] ? interfacetest::bytesOf(blocks[i]) : "null") + "'";
    return out + "]";
}

template <class... A>
std::string lineOf(const char* method, int32_t state, const A&... arguments) {
    std::string line = std::string(method) + " state=" + std::to_string(state);
    ((line += " " + describe(arguments)), ...);
    return line;
}

// Records every call of the session manager to the director.
class TestDirector : public IOrkRegister::CallCompletionImp {
public:
    explicit TestDirector(bool print = false) : lines(print) {}

    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0) lines.add("end IOrkRegister error=" + std::to_string(error));
        IOrkRegister::CallCompletionImp::complete(error, call);
    }

    void registerORK(Text orkId, Text orkUrl, Owned<VorStringVector> orkAttrs) override {
        record("registerORK", orkId, orkUrl, orkAttrs);
    }
    void registerORKEx(Text orkId, Text orkUrl, Owned<VorStringVector> orkAttrs, uint32_t mode) override {
        record("registerORKEx", orkId, orkUrl, orkAttrs, mode);
    }
    void unregisterORK(Text orkId) override { record("unregisterORK", orkId); }
    void orkStatus(Text orkId, uint32_t status) override { record("orkStatus", orkId, status); }
    void getAppInfoResp(CallBack cb, Text clientId, Text orkId, Owned<AppOutput> appOutput) override {
        record("getAppInfoResp", cb, clientId, orkId, appOutput);
    }
    void getAppInfoRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("getAppInfoRespFailed", cb, clientId, orkId, error);
    }
    void getSessionInfoResp(CallBack cb, Text clientId, Text orkId, uint32_t count, Text result) override {
        record("getSessionInfoResp", cb, clientId, orkId, count, result);
    }
    void getSessionInfoRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("getSessionInfoRespFailed", cb, clientId, orkId, error);
    }
    void getTaskInfoResp(CallBack cb, Text clientId, Text orkId, uint32_t count, Text result) override {
        record("getTaskInfoResp", cb, clientId, orkId, count, result);
    }
    void getTaskInfoRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("getTaskInfoRespFailed", cb, clientId, orkId, error);
    }
    void terminateTaskResp(CallBack cb, Text clientId, Text orkId, Owned<TaskTerminateResultVector> results) override {
        record("terminateTaskResp", cb, clientId, orkId, results);
    }
    void terminateTaskRespFail(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("terminateTaskRespFail", cb, clientId, orkId, error);
    }
    void terminateSessionResp(CallBack cb, Text clientId, Text orkId) override {
        record("terminateSessionResp", cb, clientId, orkId);
    }
    void terminateSessionRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("terminateSessionRespFailed", cb, clientId, orkId, error);
    }
    void stopSessionResp(CallBack cb, Text clientId, Text orkId) override {
        record("stopSessionResp", cb, clientId, orkId);
    }
    void stopSessionRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("stopSessionRespFailed", cb, clientId, orkId, error);
    }
    void resumeSessionResp(CallBack cb, Text clientId, Text orkId) override {
        record("resumeSessionResp", cb, clientId, orkId);
    }
    void resumeSessionRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("resumeSessionRespFailed", cb, clientId, orkId, error);
    }
    void modSessionResp(CallBack cb, Text clientId, Text orkId) override {
        record("modSessionResp", cb, clientId, orkId);
    }
    void modSessionRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("modSessionRespFailed", cb, clientId, orkId, error);
    }
    void setLogLevelResp(CallBack cb, Text clientId, Text orkId) override {
        record("setLogLevelResp", cb, clientId, orkId);
    }
    void setLogLevelRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("setLogLevelRespFailed", cb, clientId, orkId, error);
    }
    void disableAppResp(CallBack cb, Text clientId, Text orkId) override {
        record("disableAppResp", cb, clientId, orkId);
    }
    void disableAppRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("disableAppRespFailed", cb, clientId, orkId, error);
    }
    void shutdownAppResp(CallBack cb, Text clientId, Text orkId) override {
        record("shutdownAppResp", cb, clientId, orkId);
    }
    void shutdownAppRespFailed(CallBack cb, Text clientId, Text orkId, Error error) override {
        record("shutdownAppRespFailed", cb, clientId, orkId, error);
    }
    void prestartApplicationResp(Text orkId, Error error) override {
        record("prestartApplicationResp", orkId, error);
    }
    void restartApplicationResp(Text orkId, Error error) override { record("restartApplicationResp", orkId, error); }
    void cleanupApplicationsResp(VorMessageBlockVector& applications) override {
        record("cleanupApplicationsResp", applications);
    }

    Lines lines;

private:
    template <class... A>
    void record(const char* method, const A&... arguments) {
        lines.add(lineOf(method, getState(), arguments...));
    }
};

// Records every call of the director to the session manager and answers it
// through its own IOrkRegisterClient on the same channel, with the same one
// reference count for both roles.
class TestSessionManager : public IOrkRegisterResp::CallCompletionImp, public IOrkRegisterClient {
public:
    TestSessionManager(IOrkRegisterProxy* proxy, const ACE_CString& orkId, const ACE_CString& orkUrl,
                       const VorStringVector& orkAttrs, bool print = false)
        : IOrkRegisterClient(proxy), lines(print), orkId_(orkId), orkUrl_(orkUrl), orkAttrs_(orkAttrs) {}

    using IOrkRegisterResp::CallCompletionImp::destroy;

    // The registration of start-up and of every heartbeat.
    int registerNow() { return registerORKEx(orkId_, orkUrl_, &orkAttrs_, 3); }

    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0) lines.add("end IOrkRegisterResp error=" + std::to_string(error));
        IOrkRegisterResp::CallCompletionImp::complete(error, call);
    }

    void ping() override {
        record("ping");
        if (getState() == 0) answered(registerNow());
    }
    void orkRegistered(Text orkId) override { record("orkRegistered", orkId); }
    void orkRegisterFailed(Text orkId, Error error) override { record("orkRegisterFailed", orkId, error); }
    void orkUnregistered(Text orkId) override { record("orkUnregistered", orkId); }
    void orkUnregisteredFailed(Text orkId, Error error) override { record("orkUnregisteredFailed", orkId, error); }
    void getAppInfo(CallBack cb, Text clientId, Text orkId, TextPtr appName) override {
        record("getAppInfo", cb, clientId, orkId, appName);
        if (getState() != 0) return;
        AppOutput output;
        for (int i = 0; i < AppOutput::COUNTER_COUNT; ++i) output.counters[i] = i + 1;
        output.values[0] = -1;
        output.values[1] = 2;
        output.pairs.push_back({"application", appName->c_str()});
        answered(getAppInfoResp(cb.get(), clientId, orkId, &output));
    }
    void getSessionInfo(CallBack cb, Text clientId, Text orkId, TextPtr sqlQuery, uint32_t cap) override {
        record("getSessionInfo", cb, clientId, orkId, sqlQuery, cap);
        if (getState() == 0) answered(getSessionInfoResp(cb.get(), clientId, orkId, 1, *sqlQuery));
    }
    void getTaskInfo(CallBack cb, Text clientId, Text orkId, TextPtr sqlQuery, uint32_t cap) override {
        record("getTaskInfo", cb, clientId, orkId, sqlQuery, cap);
        if (getState() != 0) return;
        VorErrorInfo error(static_cast<int32_t>(0x89000001), "", "", "", {});
        answered(getTaskInfoRespFailed(cb.get(), clientId, orkId, &error));
    }
    void terminateTask(TextPtr user, CallBack cb, Text clientId, Text orkId, TextPtr appName, uint32_t sessionId,
                       Owned<TaskIdList> taskIds, TextPtr filter, TextPtr comment) override {
        record("terminateTask", user, cb, clientId, orkId, appName, sessionId, taskIds, filter, comment);
        if (getState() != 0) return;
        TaskTerminateResultVector results;
        for (uint32_t id : *taskIds) results.push_back(new TaskTerminateResult{id, 0, "terminated"});
        answered(terminateTaskResp(cb.get(), clientId, orkId, &results));
        for (TaskTerminateResult* result : results) delete result;
    }
    void terminateSession(TextPtr user, CallBack cb, Text clientId, Text orkId, TextPtr appName, uint32_t sessionId,
                          TextPtr filter, TextPtr comment) override {
        record("terminateSession", user, cb, clientId, orkId, appName, sessionId, filter, comment);
        if (getState() == 0) answered(terminateSessionResp(cb.get(), clientId, orkId));
    }
    void stopSession(TextPtr user, CallBack cb, Text clientId, Text orkId, TextPtr appName, uint32_t sessionId,
                     TextPtr filter, TextPtr comment) override {
        record("stopSession", user, cb, clientId, orkId, appName, sessionId, filter, comment);
        if (getState() == 0) answered(stopSessionResp(cb.get(), clientId, orkId));
    }
    void resumeSession(TextPtr user, CallBack cb, Text clientId, Text orkId, TextPtr appName, uint32_t sessionId,
                       TextPtr filter, TextPtr comment) override {
        record("resumeSession", user, cb, clientId, orkId, appName, sessionId, filter, comment);
        if (getState() == 0) answered(resumeSessionResp(cb.get(), clientId, orkId));
    }
    void modSession(TextPtr user, CallBack cb, Text clientId, Text orkId, TextPtr appName, uint32_t sessionId,
                    TextPtr filter, TextPtr modStr) override {
        record("modSession", user, cb, clientId, orkId, appName, sessionId, filter, modStr);
        if (getState() == 0) answered(modSessionResp(cb.get(), clientId, orkId));
    }
    void disableApp(CallBack cb, Text clientId, Text orkId, TextPtr appName) override {
        record("disableApp", cb, clientId, orkId, appName);
        if (getState() == 0) answered(disableAppResp(cb.get(), clientId, orkId));
    }
    void shutdownApp(CallBack cb, Text clientId, Text orkId, TextPtr appName) override {
        record("shutdownApp", cb, clientId, orkId, appName);
        if (getState() == 0) answered(shutdownAppResp(cb.get(), clientId, orkId));
    }
    void setLogLevel(CallBack callBack, Text clientId, Text orkId, TextPtr appName, TextPtr loggerName,
                     int32_t level) override {
        record("setLogLevel", callBack, clientId, orkId, appName, loggerName, level);
        if (getState() == 0) answered(setLogLevelResp(callBack.get(), clientId, orkId));
    }
    void syncLogLevel(TextPtr appName, TextPtr loggerName, int32_t level) override {
        record("syncLogLevel", appName, loggerName, level);
    }
    // A success value travels as the code 0 and arrives as no error.
    void prestartApplication(Text orkId, Owned<ACE_Message_Block> appProfile) override {
        record("prestartApplication", orkId, appProfile);
        if (getState() != 0) return;
        VorErrorInfo success(0, "", "", "", {});
        answered(prestartApplicationResp(orkId, &success));
    }
    void restartApplication(Text orkId, Owned<ACE_Message_Block> appProfile) override {
        record("restartApplication", orkId, appProfile);
        if (getState() != 0) return;
        VorErrorInfo failed(static_cast<int32_t>(0x89000002), "", "", "", {});
        answered(restartApplicationResp(orkId, &failed));
    }
    // Answered only when something was cleaned up.
    void cleanupApplications(VorMessageBlockVector& applications) override {
        record("cleanupApplications", applications);
        if (getState() == 0 && !applications.empty()) answered(cleanupApplicationsResp(applications));
    }

    Lines lines;

private:
    template <class... A>
    void record(const char* method, const A&... arguments) {
        lines.add(lineOf(method, getState(), arguments...));
    }
    void answered(int result) {
        if (result != 0) lines.add("answer failed " + std::to_string(result));
    }

    ACE_CString orkId_;
    ACE_CString orkUrl_;
    VorStringVector orkAttrs_;
};

}  // namespace dirlinktest

#endif
