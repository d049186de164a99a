#include "SDK/base/actions/BaseOperation.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/core/KeloTLS.h"
#include "SDK/base/core/ObjectLock.h"
#include "base/VorLogger.h"


namespace kelo {

namespace {
const char BASE_OPERATION_UNIT[] = "KeloBaseOperations";
const int32_t KELO_E_CALLBACK_FAILED = static_cast<int32_t>(0x86004E6F);

std::string newContextText() {
    std::string made = KeloAPI::generateUuid();
    if (made.empty()) raise(KELO_E_ALLOCATION, "BaseAction.Context", BASE_OPERATION_UNIT, __LINE__);
    return made;
}

VOR_LOGGER_REF(baseOperationLogger, "api.base.operations.BaseOperation")
}  // namespace

BaseOperation::BaseOperation(const char* name, const char* context)
    : name_(name), context_(context ? context : "") {
    ApiTraceScope trace("BaseOperation::BaseOperation", baseOperationLogger(), this);
    LOG4CXX_DEBUG(baseOperationLogger(), trace.prefix() << "name(" << name_ << ") context(" << getContext() << ")");
}

BaseOperation::~BaseOperation() {
    ApiTraceScope trace("BaseOperation::~BaseOperation", baseOperationLogger(), this);
    LOG4CXX_DEBUG(baseOperationLogger(), trace.prefix() << "name(" << name_ << ") context(" << getContext() << ")");
}

int32_t BaseOperation::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IOperation, static_cast<IOperation*>(this)}}, BASE_OPERATION_UNIT);
}

std::string BaseOperation::getName() { return std::string(name_); }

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

// A fresh context is made when it is first asked for: an operation is made
// for every result delivered, and nothing on that road asks for its context.
std::string BaseOperation::getContext() {
    ObjectLock lock(objectLock(), BASE_OPERATION_UNIT, __LINE__);
    if (context_.empty()) context_ = newContextText();
    return context_;
}

}  // namespace kelo
