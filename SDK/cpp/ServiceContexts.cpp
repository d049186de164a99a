#include "SDK/cpp/ServiceContexts.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {

const char SERVICE_SOURCE[] = "KeloServiceContext";
const char SERVICE_CONTEXTS_SESSION_SOURCE[] = "KeloSessionContext";
const char TASK_SOURCE[] = "KeloTaskContext";

// One text of a context: the call's result checked, null read as "".
template <class Context>
std::string textOf(Context* context, int32_t (Context::*getter)(const char**), const char* source, int line) {
    const char* text = nullptr;
    checked((context->*getter)(&text), source, line);
    return text ? text : "";
}

void readInto(IInputStream* stream, Message& message, const char* source, int line) {
    InterfaceSmartPtr<IInputStream> held;
    *&held = stream;  // arrives counted
    checked(static_cast<ISerializeable&>(message).deserialize(held.get()), source, line);
}

}  // namespace

ServiceContext::ServiceContext(IServiceContext2* context) : context_(context) {}

std::string ServiceContext::getServiceName() {
    return textOf<IServiceContext>(context_.get(), &IServiceContext::getServiceName, SERVICE_SOURCE, __LINE__);
}
std::string ServiceContext::getApplicationName() {
    return textOf<IServiceContext2>(context_.get(), &IServiceContext2::getApplicationName, SERVICE_SOURCE, __LINE__);
}
std::string ServiceContext::getConsumerId() {
    return textOf<IServiceContext2>(context_.get(), &IServiceContext2::getConsumerId, SERVICE_SOURCE, __LINE__);
}
std::string ServiceContext::getDeployDirectory() {
    return textOf<IServiceContext2>(context_.get(), &IServiceContext2::getDeployDirectory, SERVICE_SOURCE, __LINE__);
}
std::string ServiceContext::getLogDirectory() {
    return textOf<IServiceContext2>(context_.get(), &IServiceContext2::getLogDirectory, SERVICE_SOURCE, __LINE__);
}

void ServiceContext::setControlCode(int code) { checked(context_->setControlCode(code), SERVICE_SOURCE, __LINE__); }

int ServiceContext::getLastInterruptEvent(int& data) {
    int32_t kind = 0, value = 0;
    checked(context_->getLastInterruptEvent(&kind, &value), SERVICE_SOURCE, __LINE__);
    data = value;
    return kind == 1 || kind == 2 ? kind : 0;
}

SessionContext::SessionContext(ISessionContext2* context) : context_(context) {}

std::string SessionContext::getSessionId() {
    return textOf<ISessionContext>(context_.get(), &ISessionContext::getSessionId, SERVICE_CONTEXTS_SESSION_SOURCE, __LINE__);
}

void SessionContext::populateCommonData(Message& commonData) {
    IInputStream* stream = nullptr;
    checked(context_->getCommonData(&stream), SERVICE_CONTEXTS_SESSION_SOURCE, __LINE__);
    readInto(stream, commonData, SERVICE_CONTEXTS_SESSION_SOURCE, __LINE__);
}

void SessionContext::discardCommonData() { checked(context_->discardCommonData(), SERVICE_CONTEXTS_SESSION_SOURCE, __LINE__); }

TaskContext::TaskContext(ITaskContext* context) : context_(context) {}

std::string TaskContext::getSessionId() {
    return textOf<ITaskContext>(context_.get(), &ITaskContext::getSessionId, TASK_SOURCE, __LINE__);
}
std::string TaskContext::getTaskId() {
    return textOf<ITaskContext>(context_.get(), &ITaskContext::getTaskId, TASK_SOURCE, __LINE__);
}

void TaskContext::populateTaskInput(Message& taskInput) {
    IInputStream* stream = nullptr;
    checked(context_->getInputMessage(&stream), TASK_SOURCE, __LINE__);
    readInto(stream, taskInput, TASK_SOURCE, __LINE__);
}

void TaskContext::setTaskOutput(Message& taskOutput) {
    InterfaceSmartPtr<IOutputStream> stream = allocateOutputStream(TASK_SOURCE);
    checked(static_cast<ISerializeable&>(taskOutput).serialize(stream.get()), TASK_SOURCE, __LINE__);
    checked(context_->setOutputMessage(stream.get()), TASK_SOURCE, __LINE__);
}

void TaskContext::discardTaskInput() { checked(context_->discardTaskInput(), TASK_SOURCE, __LINE__); }

}  // namespace cppapi
}  // namespace kelo
