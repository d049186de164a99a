// The platform layer's start-up: the channel table and the process table,
// once. (The socket library and the object layer need no start on Linux,
// and there is no system version to check.)
#include "ank/base/chan/channel.h"
#include "ank/base/proc/procutil.h"
#include "ank/base/proc/proctable.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <mutex>

extern "C" int initWinEnv_(void) {
    static std::mutex lock;
    static bool done = false;
    std::lock_guard<std::mutex> guard(lock);
    if (done) return 0;
    chanInit_();
    int rc = procTableInit_(nullptr);
    if (rc != 0) {
        qserrno = rc;
        return -1;
    }
    done = true;
    return 0;
}
