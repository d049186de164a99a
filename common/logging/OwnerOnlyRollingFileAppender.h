#ifndef COMMON_OWNER_ONLY_ROLLING_FILE_APPENDER_H
#define COMMON_OWNER_ONLY_ROLLING_FILE_APPENDER_H

#include <log4cxx/rolling/rollingfileappender.h>

namespace vor {

// A rolling log whose every file, the first and each one a roll-over opens,
// is for its owner only (0600), whatever the process umask: logs name users,
// hosts and what they did, like the stack's other files.
class OwnerOnlyRollingFileAppender : public log4cxx::rolling::RollingFileAppender {
public:
    void activateOptions(log4cxx::helpers::Pool& pool) override;

protected:
    log4cxx::helpers::WriterPtr createWriter(log4cxx::helpers::OutputStreamPtr& os) override;
};

}  // namespace vor

#endif
