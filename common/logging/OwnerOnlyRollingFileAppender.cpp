#include "common/logging/OwnerOnlyRollingFileAppender.h"

#include "common/logging/RollingPolicies.h"

#include <sys/stat.h>

namespace vor {

void OwnerOnlyRollingFileAppender::activateOptions(log4cxx::helpers::Pool& pool) {
    log4cxx::rolling::RollingFileAppender::activateOptions(pool);
    keepRollingPolicyToTheEnd(getRollingPolicy());
}

// Called with the file just opened and still empty, before any line is written.
log4cxx::helpers::WriterPtr OwnerOnlyRollingFileAppender::createWriter(log4cxx::helpers::OutputStreamPtr& os) {
    (void)::chmod(getFile().c_str(), 0600);
    return log4cxx::rolling::RollingFileAppender::createWriter(os);
}

}  // namespace vor
