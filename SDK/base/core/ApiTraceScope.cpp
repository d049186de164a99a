#include "SDK/base/core/ApiTraceScope.h"

#include <exception>

namespace kelo {

void ApiTraceScope::enter() {
    exceptionsAtEntry_ = std::uncaught_exceptions();
    if (logger_->isEnabledFor(log4cxx::Level::getAll()))
        LOG4CXX_LOG(logger_, log4cxx::Level::getAll(), method_ << "(this:" << address_ << ") ... [Entered]");
}

void ApiTraceScope::leave() noexcept {
    try {
        if (!logger_->isEnabledFor(log4cxx::Level::getAll())) return;
        // The end is reached unless an exception is leaving the method.
        const bool endReached = std::uncaught_exceptions() <= exceptionsAtEntry_;
        LOG4CXX_LOG(logger_, log4cxx::Level::getAll(),
                    method_ << "(this:" << address_ << ") ... "
                            << (endReached ? "[Leaving]" : "[Leaving - before end reached]"));
    } catch (...) {
        // A destructor that may run during unwinding lets nothing out.
    }
}

std::string ApiTraceScope::prefix() const { return std::string(method_) + "(" + std::to_string(address_) + ") ... "; }

}  // namespace kelo
