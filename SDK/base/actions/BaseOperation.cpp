#include "BaseOperation.h"

#include "ApiRaise.h"
#include "ApiTraceScope.h"
#include "InterfaceIds.h"
#include "KeloAPI.h"
#include "KeloErrors.h"
#include "KeloTLS.h"

namespace kelo {

namespace {
const char BASE_OPERATION_UNIT[] = "KeloBaseOperations";
const int32_t KELO_E_CALLBACK_FAILED = static_cast<int32_t>(0x86004E6F);

std::string contextText(const char* context) {
    std::string made = context ? std::string(context) : KeloAPI::generateUuid();
    if (made.empty()) raise(KELO_E_ALLOCATION, "BaseAction.Context", BASE_OPERATION_UNIT, __LINE__);
    return made;
}

const log4cxx::LoggerPtr& baseOperationLogger() {
    static log4cxx::LoggerPtr operationLogger = log4cxx::Logger::getLogger("api.base.operations.BaseOperation");
    return operationLogger;
}
}  // namespace

BaseOperation::BaseOperation(const std::string& name, const char* context)
    : name_(name), context_(contextText(context)) {
    ApiTraceScope trace("BaseOperation::BaseOperation", baseOperationLogger(), this);
    LOG4CXX_DEBUG(baseOperationLogger(), trace.prefix() << "name(" << name_ << ") context(" << context_ << ")");
}

BaseOperation::~BaseOperation() {
    ApiTraceScope trace("BaseOperation::~BaseOperation", baseOperationLogger(), this);
    LOG4CXX_DEBUG(baseOperationLogger(), trace.prefix() << "name(" << name_ << ") context(" << context_ << ")");
}

int32_t BaseOperation::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IOperation, static_cast<IOperation*>(this)}}, BASE_OPERATION_UNIT);
}

std::string BaseOperation::getName() { return name_; }

void BaseOperation::raiseCallbackFailure(const log4cxx::LoggerPtr& baseOperationLogger, const char* eventWord,
                                         const char* fallback, const char* unit, long line) {
    std::string details = "No details available ...";
    if (IException* last = KeloAPI::getTLS()->get()) {
        const char* description = nullptr;
        if (last->getDescription(&description) >= 0 && description) details = description;
    }
    const std::string text = catalogueText(messageIdOf(KELO_E_CALLBACK_FAILED),
                                           vor::ArgList{ACE_CString(eventWord), ACE_CString(details.c_str())}, fallback);
    raiseLogged(baseOperationLogger, KELO_E_CALLBACK_FAILED, text, unit, line);
}

std::string BaseOperation::getContext() { return context_; }

}  // namespace kelo
