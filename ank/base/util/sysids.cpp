// The system calls of identity, ownership and sleeping. These are the real calls: a stand-in that reported success would
// claim a privilege or ownership change that never happened.
#include "ank/base/util/baseutil.h"

#include "ank/base/support/qrt_log.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

extern "C" int ntChown_(const char* path, uid_t owner, gid_t group) { return ::chown(path, owner, group); }

extern "C" int sleepSecs_(unsigned seconds) {
    struct timespec left = {static_cast<time_t>(seconds), 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return 0;
}

extern "C" void sleepMs_(int milliseconds) {
    if (milliseconds <= 0) return;
    struct timespec left = {milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

extern "C" int qrtSetXUid(uid_t uid, uid_t euid, int call) {
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG, "%s: entering...", "qrtSetXUid");
    switch (call) {
    case QRT_SETUID:
        return ::setuid(uid);
    case QRT_SETEUID:
        return ::seteuid(euid);
    case QRT_SETREUID:
        return ::setreuid(uid, euid);
    }
    errno = EINVAL;
    return -1;
}
