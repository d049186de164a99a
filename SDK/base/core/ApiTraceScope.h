#ifndef SDK_BASE_APITRACESCOPE_H
#define SDK_BASE_APITRACESCOPE_H

#include <log4cxx/logger.h>

#include <cstdint>
#include <string>

namespace kelo {

// The trace of one method. It is active when its logger is enabled for DEBUG;
// an active scope writes, when the logger is enabled for ALL, at ALL:
//   "<method>(this:<address>) ... [Entered]" at construction and
//   "<method>(this:<address>) ... [Leaving]" at the end, or
//   "... [Leaving - before end reached]" when an exception leaves the method.
// The address is the object's full address as an unsigned decimal number.
// Every method of the library opens one (a task's streams open dozens), so
// an inactive scope costs only the logger's cached threshold, read inline as
// log4cxx's own macros read it; the rest is out of line.
class ApiTraceScope {
public:
    ApiTraceScope(const char* method, const log4cxx::LoggerPtr& logger, const void* object)
        : method_(method),
          logger_(logger.get()),
          address_(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object))),
          active_(log4cxx::Logger::isDebugEnabledFor(logger)) {
        if (active_) enter();
    }
    ~ApiTraceScope() {
        if (active_) leave();
    }
    ApiTraceScope(const ApiTraceScope&) = delete;
    ApiTraceScope& operator=(const ApiTraceScope&) = delete;

    bool active() const { return active_; }
    // "<method>(<address>) ... ", the start of every line a method writes
    // about its own work.
    std::string prefix() const;

private:
    void enter();
    // Lets nothing out: it may run during unwinding.
    void leave() noexcept;

    const char* method_;
    // Not counted: the logger's hierarchy keeps it, and every method of the
    // library opens a scope.
    log4cxx::Logger* logger_;
    unsigned long address_;
    int exceptionsAtEntry_ = 0;  // read only when active
    bool active_;
};

}  // namespace kelo

#endif
