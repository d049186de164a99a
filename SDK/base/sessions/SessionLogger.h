#ifndef SDK_BASE_SESSIONLOGGER_H
#define SDK_BASE_SESSIONLOGGER_H

#include <log4cxx/logger.h>

namespace kelo {

// The logger of the session object ("api.base.BaseSession"), shared by the
// files that hold its parts.
const log4cxx::LoggerPtr& sessionLogger();

}  // namespace kelo

#endif
