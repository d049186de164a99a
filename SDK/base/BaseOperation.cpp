/*
 * Gives deferred operations their identity, a name and a context id, and answers interface queries
 * for IOperation. Both texts are fixed in the constructor and logged there and again in the
 * destructor, so the trace shows an operation's lifetime.
 */
#include "BaseOperation.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"
#include "KeloAPI.h"

namespace kelo {

namespace {
const char UNIT[] = "KeloBaseOperations";

const log4cxx::LoggerPtr& logger() {
    static log4cxx::LoggerPtr operationLogger = log4cxx::Logger::getLogger("api.base.operations.BaseOperation");
    return operationLogger;
}
}  // namespace

BaseOperation::BaseOperation(const std::string& name, const char* context)
    : name_(name), context_(context ? std::string(context) : KeloAPI::generateUuid()) {
    ApiTraceScope trace("BaseOperation::BaseOperation", logger(), this);
    LOG4CXX_DEBUG(logger(), trace.prefix() << "name(" << name_ << ") context(" << context_ << ")");
}

BaseOperation::~BaseOperation() {
    ApiTraceScope trace("BaseOperation::~BaseOperation", logger(), this);
    LOG4CXX_DEBUG(logger(), trace.prefix() << "name(" << name_ << ") context(" << context_ << ")");
}

int32_t BaseOperation::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IOperation, static_cast<IOperation*>(this)}}, UNIT);
}

// Needs no lock, since name_ is const after construction; the same holds for context_.
std::string BaseOperation::getName() { return name_; }

std::string BaseOperation::getContext() { return context_; }

}  // namespace kelo
