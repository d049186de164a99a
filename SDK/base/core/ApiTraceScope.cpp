#include "SDK/base/core/ApiTraceScope.h"

#include <cstdint>
#include <exception>

namespace kelo {

ApiTraceScope::ApiTraceScope(const char* method, const log4cxx::LoggerPtr& logger, const void* object)
    : method_(method),
      logger_(logger.get()),
      address_(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object))),
      // The logger's cached threshold answers first, as log4cxx's own macros ask:
      // every method of the library opens a scope, and the full look walks the
      // logger's hierarchy each time.
      active_(log4cxx::Logger::isDebugEnabledFor(logger)) {
    if (!active_) return;
    exceptionsAtEntry_ = std::uncaught_exceptions();
    if (logger_->isEnabledFor(log4cxx::Level::getAll()))
        LOG4CXX_LOG(logger_, log4cxx::Level::getAll(), method_ << "(this:" << address_ << ") ... [Entered]");
}

ApiTraceScope::~ApiTraceScope() {
    if (!active_ || !logger_->isEnabledFor(log4cxx::Level::getAll())) return;
    // The end is reached unless an exception is leaving the method.
    const bool endReached = std::uncaught_exceptions() <= exceptionsAtEntry_;
    try {
        LOG4CXX_LOG(logger_, log4cxx::Level::getAll(),
                    method_ << "(this:" << address_ << ") ... "
                            << (endReached ? "[Leaving]" : "[Leaving - before end reached]"));
    } catch (...) {
        // A destructor that may run during unwinding lets nothing out.
    }
}

std::string ApiTraceScope::prefix() const { return std::string(method_) + "(" + std::to_string(address_) + ") ... "; }

}  // namespace kelo
