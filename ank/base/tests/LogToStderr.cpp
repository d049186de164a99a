// These programs read the base library's log from standard error, at every
// level, as a daemon started in the foreground with a debug mask writes it.
#include "qrt_log.h"

namespace {

const bool g_logOnStderr = (openLog_("ankbase", nullptr, 1, "LOG_DEBUG3"), true);

}  // namespace
