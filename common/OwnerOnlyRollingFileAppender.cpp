#include "OwnerOnlyRollingFileAppender.h"

#include <mutex>
#include <vector>
#include <sys/stat.h>

namespace vor {

namespace {

// log4cxx 1.0 deletes the private part of its fixed-window rolling policy (the
// one these appenders roll with) through the base part's type, whose
// destructor is not virtual: a delete of the wrong size, which the address
// sanitizer reports at the end of every process that logged. The library's
// fault, and its sanitizer has no suppression for this kind of report: the
// policies are kept to the end of the process instead, so that delete never
// runs. One small object for each log set up.
void keepToTheEnd(const log4cxx::rolling::RollingPolicyPtr& policy) {
    static std::mutex lock;
    static auto* kept = new std::vector<log4cxx::rolling::RollingPolicyPtr>;
    std::lock_guard<std::mutex> hold(lock);
    kept->push_back(policy);
}

}  // namespace

void OwnerOnlyRollingFileAppender::activateOptions(log4cxx::helpers::Pool& pool) {
    log4cxx::rolling::RollingFileAppender::activateOptions(pool);
    if (auto policy = getRollingPolicy()) keepToTheEnd(policy);
}

// Called with the file just opened and still empty, before any line is written.
log4cxx::helpers::WriterPtr OwnerOnlyRollingFileAppender::createWriter(log4cxx::helpers::OutputStreamPtr& os) {
    (void)::chmod(getFile().c_str(), 0600);
    return log4cxx::rolling::RollingFileAppender::createWriter(os);
}

}  // namespace vor
