#include "servers/tep/daemon/service/InetSiHandler.h"

#include "servers/tep/daemon/settings/SearchPath.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "servers/tep/daemon/service/TaskTiming.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/support/TepRaise.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/VorException.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

// The request and reply operations of the instance protocol.

namespace tep {

namespace {

ACE_CString decimal(int64_t number) { return ACE_CString(std::to_string(number).c_str()); }

std::string text(const ACE_CString& value) { return std::string(value.c_str(), value.length()); }

size_t chainLength(const ACE_Message_Block* block) { return block ? block->total_length() : 0; }

}  // namespace

void InetSiHandler::raiseWithErrorText(int32_t errorCode, vor::ArgList arguments) {
    arguments.push_back(errorText());
    tep::raiseError(errorCode, __FILE__, __LINE__, arguments);
}

void InetSiHandler::sendOnly(si::ICdrAble& request, uint16_t opCode, ServiceProperty& property, int32_t errorCode,
                             const vor::ArgList& arguments) {
    if (sendRequest(request, opCode, property) != 0) raiseWithErrorText(errorCode, arguments);
}

int InetSiHandler::receiveReplyOnly(const char* trace, si::ICdrAble& reply, uint16_t replyOpCode, int32_t timeout) {
    si::CdrHeader header;
    return receiveResponseHeader(trace, replyOpCode, timeout, header) == 0 && receiveResponse(trace, reply, header) == 0
               ? 0
               : -1;
}

void InetSiHandler::receiveReply(const char* trace, si::ICdrAble& reply, uint16_t replyOpCode, int32_t timeout,
                                 int32_t errorCode, const vor::ArgList& arguments) {
    if (receiveReplyOnly(trace, reply, replyOpCode, timeout) != 0) raiseWithErrorText(errorCode, arguments);
}

int32_t InetSiHandler::replyCode(si::BasicServiceResponse& reply, ServiceProperty& property, bool storeControlCode) {
    if (storeControlCode) property.setControlCode(reply.getControlCode());
    std::unique_ptr<IVorErrorInfo> error = reply.takeError();
    if (!error) return 0;
    const int32_t code = error->getCode();
    // The service's own error goes up unchanged.
    if (code < 0) throw new VorException(code, error.release());
    return code;
}

int32_t InetSiHandler::exchange(const char* trace, si::ICdrAble& request, uint16_t opCode,
                                si::BasicServiceResponse& reply, uint16_t replyOpCode, int32_t timeout,
                                ServiceProperty& property, bool storeControlCode, int32_t errorCode,
                                const vor::ArgList& arguments) {
    sendOnly(request, opCode, property, errorCode, arguments);
    receiveReply(trace, reply, replyOpCode, timeout, errorCode, arguments);
    return replyCode(reply, property, storeControlCode);
}

int32_t InetSiHandler::deregisterSi(ServiceProperty& property, int32_t timeout) {
    si::BasicServiceRequest request(static_cast<uint32_t>(timeout));
    sendOnly(request, si::OP_DEREGISTER, property, SI_DEREGISTER_FAILED, vor::ArgList{property.getServiceName()});
    return 0;
}

int32_t InetSiHandler::loadService(ServiceProperty& property, int32_t timeout) {
    si::LoadServiceRequest request(text(property.getPackageUrl()), static_cast<uint32_t>(timeout));
    si::BasicServiceResponse reply;
    return exchange("InetSiHandler::loadService", request, si::OP_LOAD, reply, si::OP_LOAD_RESPONSE, timeout,
                    property, false, SI_NOT_CONNECTED, vor::ArgList{property.getServiceName()});
}

int32_t InetSiHandler::unloadService(ServiceProperty& property, int32_t timeout) {
    si::BasicServiceRequest request(static_cast<uint32_t>(timeout));
    si::BasicServiceResponse reply;
    return exchange("InetSiHandler::unloadService", request, si::OP_UNLOAD, reply, si::OP_UNLOAD_RESPONSE, timeout,
                    property, false, SI_UNLOAD_FAILED, vor::ArgList{property.getServiceName()});
}

int32_t InetSiHandler::createService(ServiceProperty& property, int32_t timeout) {
    ACE_CString logDirectory = property.getLogDirectory();
    if (logDirectory.length() == 0) logDirectory = joinPath(TepEnvironment::instance().getKeloHome(), "work");
    const VorApplicationAttributes attributes(text(property.getApplicationName()), text(property.getConsumerId()),
                                              text(property.getDeployDir()), text(logDirectory));
    si::CreateServiceRequest request(text(property.getServiceName()), static_cast<uint32_t>(timeout), &attributes);
    si::BasicServiceResponse reply;
    return exchange("InetSiHandler::createService", request, si::OP_CREATE, reply, si::OP_CREATE_RESPONSE, timeout,
                    property, true, SI_CREATE_FAILED, vor::ArgList{property.getServiceName()});
}

int32_t InetSiHandler::destroyService(ServiceProperty& property, int32_t timeout) {
    si::BasicServiceRequest request(static_cast<uint32_t>(timeout));
    si::BasicServiceResponse reply;
    return exchange("InetSiHandler::destroyService", request, si::OP_DESTROY, reply, si::OP_DESTROY_RESPONSE,
                    timeout, property, true, SI_DESTROY_FAILED, vor::ArgList{property.getServiceName()});
}

int32_t InetSiHandler::bind(ServiceProperty& property, SessionProperty& session, int32_t timeout) {
    si::BindServiceRequest request(static_cast<uint32_t>(session.getSessionId()), session.getCommonData(),
                                   static_cast<uint32_t>(timeout));
    si::ServiceSessionResponse reply;
    return exchange("InetSiHandler::bind", request, si::OP_BIND, reply, si::OP_BIND_RESPONSE, timeout, property, true,
                    SI_BIND_FAILED, vor::ArgList{decimal(session.getSessionId())});
}

int32_t InetSiHandler::unbind(ServiceProperty& property, SessionProperty& session, int32_t timeout) {
    si::UnbindServiceRequest request(static_cast<uint32_t>(session.getSessionId()), static_cast<uint32_t>(timeout));
    si::ServiceSessionResponse reply;
    return exchange("InetSiHandler::unbind", request, si::OP_UNBIND, reply, si::OP_UNBIND_RESPONSE, timeout,
                    property, true, SI_UNBIND_FAILED, vor::ArgList{decimal(session.getSessionId())});
}

int32_t InetSiHandler::updateSession(ServiceProperty& property, SessionProperty& session, int32_t timeout,
                                     bool resendAll) {
    const uint32_t last = session.getUpdateCount();
    // Without resendAll only the latest update goes, and with none at all a
    // request numbered 0 without data.
    uint32_t number = resendAll ? 1 : last;
    int32_t result = 0;
    if (resendAll && last == 0) return 0;
    for (; number <= last; ++number) {
        LOG4CXX_DEBUG(logger(), "InetSiHandler::updateSession(): Sending common data update: " << number);
        si::UpdateSessionRequest request(static_cast<uint32_t>(session.getSessionId()), number,
                                         session.getCommonDataUpdate(number), static_cast<uint32_t>(timeout));
        si::UpdateSessionResponse reply;
        result = exchange("InetSiHandler::updateSession", request, si::OP_UPDATE_SESSION, reply,
                          si::OP_UPDATE_SESSION_RESPONSE, timeout, property, true, SI_UPDATE_FAILED,
                          vor::ArgList{decimal(session.getSessionId())});
        if (result < 0) break;
    }
    return result;
}

int32_t InetSiHandler::invoke(ServiceProperty& property, SessionProperty*, TaskProperty& task, int32_t timeout) {
    const char* trace = "InetSiHandler::invoke";
    // Made only for a failure: every task passes here.
    auto taskArguments = [&task] { return vor::ArgList{decimal(task.getTaskId()), decimal(task.getSessionId())}; };
    const int64_t startTime = static_cast<int64_t>(time(nullptr));
    const auto started = std::chrono::steady_clock::now();
    int sent = 0;
    {
        si::InvokeServiceRequest request(static_cast<uint32_t>(task.getSessionId()), task.getTaskId(),
                                         task.getInput(), static_cast<uint32_t>(timeout));
        sent = sendRequest(request, si::OP_INVOKE, property);
    }
    // The input is not needed once it went out, nor after a failed send.
    task.releaseRequest();
    if (sent != 0) raiseWithErrorText(SI_INVOKE_FAILED, taskArguments());
    // Both workload lines of the task follow one look at the level.
    const bool workloadLines = log4cxx::Logger::isDebugEnabledFor(workloadLogger());
    if (workloadLines)
        logWorkload(MSG_TASK_STARTED, vor::ArgList{decimal(task.getTaskId()), TepEnvironment::instance().getHostName(),
                                                   property.getApplicationName(), decimal(task.getSessionId())});

    si::InvokeServiceResponse reply;
    if (receiveReplyOnly(trace, reply, si::OP_INVOKE_RESPONSE, timeout) != 0)
        raiseWithErrorText(SI_INVOKE_FAILED, taskArguments());
    const uint64_t elapsed = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    task.setTiming(taskTimingText(startTime, static_cast<int64_t>(time(nullptr)), elapsed).data());
    property.setControlCode(reply.getControlCode());
    ACE_Message_Block* output = reply.takeOutput();
    const size_t outputLength = chainLength(output);
    task.setOutput(output);
    if (workloadLines)
        logWorkload(MSG_TASK_DONE, vor::ArgList{decimal(task.getTaskId()), property.getApplicationName(),
                                                decimal(task.getSessionId()), decimal(outputLength)});
    return replyCode(reply, property, false);
}

int32_t InetSiHandler::interrupt(ServiceProperty& property, int32_t timeout) {
    const int32_t event = property.getInterruptEvent();
    si::InterruptServiceRequest request(event == 1 || event == 2 ? event : 0, static_cast<uint32_t>(timeout));
    sendOnly(request, si::OP_INTERRUPT, property, SI_INTERRUPT_FAILED, vor::ArgList{property.getServiceName()});
    return 0;
}

}  // namespace tep
