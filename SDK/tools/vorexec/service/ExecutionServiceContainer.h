#ifndef SDK_TOOLS_VOREXEC_SERVICE_EXECUTIONSERVICECONTAINER_H
#define SDK_TOOLS_VOREXEC_SERVICE_EXECUTIONSERVICECONTAINER_H

#include "SDK/tools/vorexec/service/CommandProcess.h"
#include "SDK/tools/vorexec/messages/ExecutionMessages.h"
#include "SDK/cpp/kelo.h"

#include <memory>
#include <string>

namespace vorexec {

// The execution application's service: per session an optional PRE command
// at entry and POST command at leave, per task its PRE command, command and
// POST command, each a process of its own; the task's output is the
// command's exit code. Every start and end goes to the session's log file
// <log folder>/<service>/<host>/<pid>/<session id>.log.
class ExecutionServiceContainer : public kelo::ServiceContainer {
public:
    ExecutionServiceContainer();

    void onCreateService(kelo::KeloSmartPtr<kelo::ServiceContext>& context) override;
    void onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& context) override;
    void onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& context) override;
    void onSessionLeave() override;

    // Runs one command and returns its exit code. Unless waitWithoutPolling,
    // an interrupt ends the command's process tree and throws a
    // FailureExceptionPtr (97252). With a capture the command's standard
    // output and error go to it.
    int executeCmd(const std::string& commandLine, const EnvironmentTable& environment, const std::string& logName,
                   const std::string& label, bool waitWithoutPolling, const OutputCapture* capture = nullptr);
    // Appends "<time> <host> <pid> <text>" to the session's log; never throws.
    void logMsg(const std::string& logName, const std::string& text);
    void logException(const std::string& logName, const kelo::KeloException& exception);
    kelo::FatalExceptionPtr makeSystemError(int errorNumber, const std::string& label);

    const std::string& getLogDirectory() const { return logDirectory; }

private:
    void setControlCode(int code);
    // The session entries and the service's own variables.
    EnvironmentTable sessionTable() const;
    void addEntry(EnvironmentTable& table, const std::string& entry) const;

    std::string serviceNameVar;
    std::string servicePidVar;
    std::string sessionId;
    std::string taskId;
    ExecutionContext sessionContext;
    std::unique_ptr<EnvironmentTable> sessionEnvironment;
    bool inSession = false;
    bool sessionLeftByInterrupt = false;
    // The driver keeps an interrupt's event until its next request: once
    // acted on, it must not also abort the task's POST command.
    bool interruptHandled = false;
    std::string logDirectory;
    std::string hostName;
};

}  // namespace vorexec

#endif
