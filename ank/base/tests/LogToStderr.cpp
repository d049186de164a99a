// These programs read the base library's log and the orchestration client's
// log from standard error, at every level, as a daemon started in the
// foreground with a debug mask writes them.
#include "ank/base/support/qrt_log.h"
#include "ank/base/support/rud_log.h"

namespace {

const bool g_logOnStderr = (openLog_("ankbase", nullptr, 1, "LOG_DEBUG3"), true);
const bool g_rudLogOnStderr = (rud_openlogFile("ankbase", nullptr, 1, "LOG_TRACE"), true);

}  // namespace
