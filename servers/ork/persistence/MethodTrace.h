#ifndef ORK_PERSISTENCE_METHODTRACE_H
#define ORK_PERSISTENCE_METHODTRACE_H

#include <log4cxx/logger.h>

#include <string>

// Traces a method of the persistence classes: "<name> enter" when made and
// "<name> exit" (plus any text added on the way) when it goes, at one level.
// The name is not copied: pass a literal.
class MethodTrace {
public:
    MethodTrace(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const char* name,
                const char* enterText = " enter")
        : logger_(logger), level_(level), name_(name), enabled_(logger->isEnabledFor(level)) {
        if (enabled_) logger_->forcedLog(level_, std::string(name_) + enterText, LOG4CXX_LOCATION);
    }
    ~MethodTrace() {
        if (enabled_) logger_->forcedLog(level_, std::string(name_) + " exit" + exitText_, LOG4CXX_LOCATION);
    }
    MethodTrace(const MethodTrace&) = delete;
    MethodTrace& operator=(const MethodTrace&) = delete;

    // Text written after " exit".
    void setExitText(const std::string& text) { exitText_ = text; }
    bool enabled() const { return enabled_; }

private:
    log4cxx::LoggerPtr logger_;
    log4cxx::LevelPtr level_;
    const char* name_;
    bool enabled_;
    std::string exitText_;
};

#endif
