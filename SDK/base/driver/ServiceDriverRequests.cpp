// The worker's side of the service driver: one request at a time through
// the container, then its answer; and the interrupt, served at once on the
// reading thread.
#include "SDK/base/driver/ServiceDriver.h"

#include "SDK/base/core/ExceptionTranslation.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "base/VorLogger.h"

#include <memory>

namespace kelo {

namespace {
const char SERVICE_DRIVER_REQUESTS_UNIT[] = "KeloServiceDriver";

VOR_LOGGER_REF(serviceDriverRequestsLogger, "api.base.ServiceDriver")

// A failure as the thread's last exception; its code is the result.
int32_t failWith(int32_t code, const std::string& description) {
    return runBoundary(SERVICE_DRIVER_REQUESTS_UNIT, __LINE__, [&]() -> int32_t { raise(code, description, SERVICE_DRIVER_REQUESTS_UNIT, __LINE__); });
}

// Nothing a call left behind is taken for the next call's failure.
void clearLastException() {
    IException* left = KeloAPI::getTLS()->take();
    if (left) left->Release();
}

// The answer's error record: for a failure the thread's last exception (a
// bare record of the code when there is none), for a positive code with a
// message id a record of the code with empty texts, else none.
std::unique_ptr<IVorErrorInfo> errorRecordFor(int32_t result) {
    if (result < 0) {
        IException* taken = KeloAPI::getTLS()->take();
        IVorErrorInfo* record = nullptr;
        if (taken) {
            ikeloTranslateException(taken, &record);
            taken->Release();
        }
        if (record) return std::unique_ptr<IVorErrorInfo>(record);
    } else if (messageIdOf(result) == 0) {
        return nullptr;
    }
    return std::unique_ptr<IVorErrorInfo>(new VorErrorInfo(result, "", "", "", vor::ArgList()));
}
}  // namespace

bool ServiceDriver::serveRequest(uint32_t opCode, si::BasicServiceRequest* request) {
    std::unique_ptr<si::BasicServiceRequest> owned(request);
    serviceContext_.setControlCode(0);
    try {
        handleRequest(opCode, *owned);
    } catch (...) {
        LOG4CXX_ERROR(serviceDriverRequestsLogger(), "ServiceDriver::svc: request " << opCode << " failed in the driver");
    }
    owned.reset();
    serviceContext_.setInterruptEvent(0, 0);
    return opCode == si::OP_DEREGISTER;
}

void ServiceDriver::handleRequest(uint32_t opCode, si::BasicServiceRequest& request) {
    clearLastException();
    switch (opCode) {
        case si::OP_DEREGISTER:
            if (container_.isSet()) container_.deregister();
            clearLastException();
            return;
        case si::OP_LOAD: {
            const auto& load = static_cast<si::LoadServiceRequest&>(request);
            answer(si::OP_LOAD_RESPONSE, container_.loadService(load.getModuleUrl().c_str()), nullptr, 0);
            return;
        }
        case si::OP_UNLOAD: answer(si::OP_UNLOAD_RESPONSE, container_.unloadService(), nullptr, 0); return;
        case si::OP_CREATE: {
            auto& create = static_cast<si::CreateServiceRequest&>(request);
            serviceContext_.setServiceName(create.getServiceName().c_str());
            std::unique_ptr<VorApplicationAttributes> attributes = create.takeAttributes();
            // A Create without the application's texts leaves them unset, not as the last one had them.
            serviceContext_.setApplicationName(attributes ? attributes->applicationName.c_str() : nullptr);
            serviceContext_.setConsumerId(attributes ? attributes->consumerId.c_str() : nullptr);
            serviceContext_.setDeployDirectory(attributes ? attributes->deployDirectory.c_str() : nullptr);
            serviceContext_.setLogDirectory(attributes ? attributes->logDirectory.c_str() : nullptr);
            answer(si::OP_CREATE_RESPONSE, container_.createService(&serviceContext_), nullptr, 0);
            return;
        }
        case si::OP_DESTROY: answer(si::OP_DESTROY_RESPONSE, container_.destroyService(), nullptr, 0); return;
        case si::OP_BIND: {
            auto& bind = static_cast<si::BindServiceRequest&>(request);
            sessionContext_.setSessionId(bind.getSessionId());
            sessionContext_.setCommonData(bind.takeCommonData());
            answer(si::OP_BIND_RESPONSE, container_.sessionEnter(&sessionContext_), nullptr, 0);
            return;
        }
        case si::OP_UNBIND: {
            answer(si::OP_UNBIND_RESPONSE, container_.sessionLeave(&sessionContext_), nullptr, 0);
            sessionContext_.setCommonData(nullptr);
            return;
        }
        case si::OP_INVOKE: {
            auto& invoke = static_cast<si::InvokeServiceRequest&>(request);
            taskContext_.setSessionId(invoke.getSessionId());
            taskContext_.setTaskId(invoke.getTaskId());
            // Each task starts without output: a call that sets none answers with none.
            taskContext_.beginTask(invoke.takeInput());
            const int32_t result = container_.invoke(&taskContext_);
            // The answer sends the output's body from the stream itself, which
            // goes, with a succeeded task's input, once the answer is written:
            // while its blocks are still in this processor's cache, and not at
            // the start of the next task, where letting it go would delay that
            // task's answer. A failed task's input stays until the next task.
            const BaseTaskContext::FinishedTask finished = taskContext_.finishTask(result >= 0);
            answer(si::OP_INVOKE_RESPONSE, result, result >= 0 ? finished.outputBody() : nullptr, 0);
            return;
        }
        case si::OP_UPDATE_SESSION: {
            auto& update = static_cast<si::UpdateSessionRequest&>(request);
            int32_t result = 0;
            if (update.getSessionId() != sessionContext_.sessionId()) {
                // An update of another session changes nothing here.
                result = failWith(KELO_E_ASSERTION, "Update for session " + std::to_string(update.getSessionId()) +
                                                        " while session " +
                                                        std::to_string(sessionContext_.sessionId()) + " is bound");
            } else if (container_.isVersioned() && !container_.supports(IID_IVersionedServiceContainer)) {
                result = failWith(KELO_E_NO_INTERFACE,
                                  std::string("Interface not supported - ") + IID_IVersionedServiceContainer);
            } else {
                // An unversioned container refuses the update before anything is applied.
                if (container_.isVersioned()) sessionContext_.applyUpdate(update.takeUpdateData());
                result = container_.sessionUpdate(&sessionContext_);
            }
            answer(si::OP_UPDATE_SESSION_RESPONSE, result, nullptr, update.getUpdateSeqNum());
            return;
        }
        default: return;
    }
}

void ServiceDriver::serveInterrupt(const si::InterruptServiceRequest& request) {
    const int32_t event = request.getKeloEvent();
    if (event != 1 && event != 2) {
        serviceContext_.setInterruptEvent(0, 0);
        return;
    }
    serviceContext_.setInterruptEvent(event, static_cast<int32_t>(request.getTimeout()));
    if (container_.interruptService(&serviceContext_) < 0) {
        // An interrupt has no answer to carry the failure; it is logged and
        // does not stay on the reading thread to be taken for run's own.
        LOG4CXX_WARN(serviceDriverRequestsLogger(), "ServiceDriver::interrupt: interruptService failed");
    }
    clearLastException();
}

void ServiceDriver::answer(uint16_t opCode, int32_t result, ACE_Message_Block* output, uint32_t updateSeqNum) {
    std::unique_ptr<IVorErrorInfo> error = errorRecordFor(result);
    const int32_t controlCode = serviceContext_.getControlCode();
    // The answered request's interrupt ends before the next request can come.
    serviceContext_.setInterruptEvent(0, 0);
    // The answer is made on this thread's stack and written before it goes.
    auto sendAnswer = [&](const si::ICdrAble& message) {
        if (send(message, opCode, false) != 0) {
            LOG4CXX_ERROR(serviceDriverRequestsLogger(), "ServiceDriver::answer: answer " << opCode << " could not be sent");
            handler_.wake();
        }
    };
    switch (opCode) {
        case si::OP_LOAD_RESPONSE:
        case si::OP_UNLOAD_RESPONSE:
        case si::OP_CREATE_RESPONSE:
        case si::OP_DESTROY_RESPONSE:
            sendAnswer(si::BasicServiceResponse(siId_, error.get(), controlCode));
            return;
        case si::OP_BIND_RESPONSE:
        case si::OP_UNBIND_RESPONSE:
            sendAnswer(si::ServiceSessionResponse(siId_, error.get(), controlCode, sessionContext_.sessionId()));
            return;
        case si::OP_INVOKE_RESPONSE:
            sendAnswer(si::InvokeServiceResponse(siId_, error.get(), controlCode, taskContext_.sessionId(),
                                                 taskContext_.taskId(), output));
            return;
        case si::OP_UPDATE_SESSION_RESPONSE:
            sendAnswer(si::UpdateSessionResponse(siId_, error.get(), controlCode, sessionContext_.sessionId(),
                                                 updateSeqNum));
            return;
        default: return;
    }
}

}  // namespace kelo
