// Least form of the event-log writer: the system log (syslog) stands for the
// event log; the per-daemon sources come with the full form.
#include "eventlog.h"

#include "qrt_env.h"

#include <syslog.h>

#include <cstring>

namespace {

int logLevelFromName_(const char* name) {
    if (!name || std::strcmp(name, "LOG_ERR") == 0) return LOG_ERR;
    if (std::strcmp(name, "LOG_WARNING") == 0) return LOG_WARNING;
    if (std::strcmp(name, "LOG_INFO") == 0) return LOG_INFO;
    return 0;
}

}  // namespace

extern "C" void reportToEventLog_(int level, const char* message) {
    if (!message) return;
    if (logLevelFromName_(qrtParams[QRT_LOG_MASK_WIN_].paramValue) < level) return;
    if (level != LOG_ERR && level != LOG_WARNING && level != LOG_INFO) return;
    syslog(level, "%s", message);
}
