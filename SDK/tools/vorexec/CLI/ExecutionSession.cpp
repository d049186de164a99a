#include "SDK/tools/vorexec/CLI/ExecutionSession.h"

#include "SDK/cpp/SessionAttributes.h"

namespace vorexec {

const char DEFAULT_APPLICATION[] = "vorexec4.0";

namespace {
// Results are fetched, not delivered to a callback.
const int SESSION_FLAGS = 4;
const int CLOSE_AND_END_TASKS = 1;
const int LET_GO = 2;
}  // namespace

int32_t ExecutionStatus::getExitCode() {
    ExecutionOutput output;
    getOutput(output);
    return output.getExitCode();
}

void ExecutionStatus::getOutput(ExecutionOutput& output) { output_->populateTaskOutput(&output); }

kelo::KeloSmartPtr<kelo::KeloException> ExecutionStatus::getException() {
    kelo::KeloSmartPtr<kelo::KeloException> failure(output_->getException());
    if (!failure) return failure;
    if (failure->isAppErrorAttached()) return kelo::KeloSmartPtr<kelo::KeloException>(failure->getAppException());
    return failure;
}

bool ExecutionEnumItems::getNext(kelo::KeloSmartPtr<ExecutionStatus>& status) {
    kelo::KeloSmartPtr<kelo::TaskOutputHandle> output;
    const bool taken = items_->getNext(output);
    if (taken && output) status = new ExecutionStatus(output);
    return taken;
}

ExecutionSession::ExecutionSession(const kelo::KeloSmartPtr<kelo::Connection>& connection, const Credential& credential)
    : defaultCallback_(credential.userName.c_str(), credential.password.c_str()) {
    connect(connection);
    create("DetachableSession", nullptr);
}

ExecutionSession::ExecutionSession(ExecutionSessionContext& context,
                                   const kelo::KeloSmartPtr<kelo::Connection>& connection, const Credential& credential)
    : defaultCallback_(credential.userName.c_str(), credential.password.c_str()) {
    connect(connection);
    create(context.getSessionType(), &context);
}

ExecutionSession::ExecutionSession(const std::string& sessionId,
                                   const kelo::KeloSmartPtr<kelo::Connection>& connection, const Credential& credential)
    : defaultCallback_(credential.userName.c_str(), credential.password.c_str()) {
    connect(connection);
    kelo::SessionOpenAttributes attributes;
    attributes.setSessionId(sessionId.c_str());
    attributes.setSessionFlags(SESSION_FLAGS);
    session_ = connection_->openSession(attributes);
}

ExecutionSession::~ExecutionSession() {
    if (session_) {
        try {
            session_->close(LET_GO);
        } catch (const kelo::KeloException&) {
            // Nothing more to do for a session that cannot be let go.
        }
        session_ = nullptr;
    }
    // The connection closes when its last reference goes.
    connection_ = nullptr;
}

void ExecutionSession::connect(const kelo::KeloSmartPtr<kelo::Connection>& connection) {
    if (connection) {
        connection_ = connection;
        return;
    }
    ownConnection_ = true;
    connection_ = kelo::connect(DEFAULT_APPLICATION, &defaultCallback_);
}

void ExecutionSession::create(const std::string& sessionType, kelo::Message* commonData) {
    kelo::SessionCreationAttributes attributes;
    attributes.setSessionName("ExecutionSession");
    attributes.setSessionType(sessionType.c_str());
    attributes.setSessionFlags(SESSION_FLAGS);
    if (commonData) attributes.setCommonData(commonData);
    session_ = connection_->createSession(attributes);
}

void ExecutionSession::send(const std::string& command, ExecutionCommandContext& context, std::string* taskId) {
    context.setCommand(command);
    kelo::TaskSubmissionAttributes attributes;
    attributes.setTaskInput(&context);
    kelo::KeloSmartPtr<kelo::TaskInputHandle> input(session_->sendTaskInput(attributes));
    if (taskId) *taskId = input->getId();
}

void ExecutionSession::send(const std::string& command, std::string* taskId) {
    ExecutionCommandContext context;
    send(command, context, taskId);
}

ExecutionEnumItems* ExecutionSession::fetch(unsigned int count, int timeoutSeconds) {
    kelo::KeloSmartPtr<kelo::EnumItems> items(session_->fetchTaskOutput(count, timeoutSeconds));
    return new ExecutionEnumItems(items);
}

void ExecutionSession::close() { session_->close(CLOSE_AND_END_TASKS); }

}  // namespace vorexec
