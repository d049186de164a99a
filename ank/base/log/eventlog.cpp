// The event-log writer. Linux adaptation: the system log stands for the
// event log (see eventlog.h).
#include "ank/base/log/eventlog.h"

#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/winreg_client.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Daemon {
    const char* executable;  // Linux adaptation: no ".exe"
    const char* displayName;
};
const Daemon kDaemons[] = {{"mox", "Corvane MOX"},
                           {"zeb", "Corvane ZEB"},
                           {"dru", "Corvane DRU"},
                           {"yot", "Corvane YOT"}};

EventLogWriter g_writer = nullptr;

void writeToSyslog(const char* source, int priority, const char* message) {
    openlog(source, LOG_PID, LOG_DAEMON);
    syslog(priority, "%s", message);
    closelog();
}

}  // namespace

extern "C" int logLevelFromName_(const char* name) {
    if (!name || std::strcmp(name, "LOG_ERR") == 0) return LOG_ERR;
    if (std::strcmp(name, "LOG_WARNING") == 0) return LOG_WARNING;
    if (std::strcmp(name, "LOG_INFO") == 0) return LOG_INFO;
    return 0;
}

extern "C" void setEventLogWriter_(EventLogWriter writer) { g_writer = writer; }

extern "C" int reportEvent_(const char* message, unsigned long /*eventId*/, int type,
                            const char* source) {
    (g_writer ? g_writer : writeToSyslog)(source, type, message);
    return 1;
}

extern "C" int setupEventSource(void* /*root*/, const char* /*text*/, int /*doRegister*/,
                                const char* /*messageFile*/) {
    return 1;
}

extern "C" void reportToEventLog_(int level, const char* message) {
    if (!message) return;
    if (logLevelFromName_(qrtParams[QRT_LOG_MASK_WIN_].paramValue) < level) return;
    unsigned long eventId;
    switch (level) {
        case LOG_ERR: eventId = 0xC0000003ul; break;
        case LOG_WARNING: eventId = 0x80000004ul; break;
        case LOG_INFO: eventId = 0x40000005ul; break;
        default: return;
    }
    char name[1024];
    if (!getBinaryNameByPid_(getpid(), name)) return;
    syncClusterIds_();
    const char* cluster = qrtParams[ANK_CLUSTER_ID_].paramValue;
    for (const Daemon& daemon : kDaemons) {
        if (std::strcmp(daemon.executable, name) != 0) continue;
        if (std::getenv("QS_JOBPID") || std::getenv("QRB_JOBID")) return;
        char source[256];
        std::snprintf(source, sizeof(source), "%s %s", daemon.displayName, cluster ? cluster : "");
        reportEvent_(message, eventId, level, source);
        return;
    }
}
