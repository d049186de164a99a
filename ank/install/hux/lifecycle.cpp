#include "ank/install/hux/lifecycle.h"

#include "ank/install/hux/HuxSettings.h"
#include "ank/install/hux/eventplug.h"
#include "ank/install/hux/procwatch.h"
#include "ank/install/hux/registration.h"
#include "ank/install/hux/rud/rud_api.h"
#include "ank/base/support/rud_log.h"
#include "ank/install/hux/server_child.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

void sleepSeconds(int seconds) {
    struct timespec pause = {seconds, 0};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// One watch pass's high-water events: raised in every pass at or above
// their mark, no memory between passes.
void raiseHighWaterEvents(float megabytes, float percent) {
    const HuxSettings& s = huxSettings;
    if (!s.eventsOn) return;
    char text[512];
    if (megabytes >= s.memHighMark) {
        char used[64];
        std::snprintf(used, sizeof used, "%.2f", megabytes);
        std::snprintf(text, sizeof text,
                      "Web server memory usage <%sM> reached its high water mark <%sM> on host <%s> in cluster <%s>", used,
                      s.memHighMarkText.c_str(), s.hostName.c_str(), s.clusterName.c_str());
        if (event_trigger("GUI", GUI_MEM_HIGH, 1, text) != 0)
            rud_logMessage(3, "event_trigger() for SYS_GUI_MEMORY_HI_WATER_MARK failed");
        else
            rud_logMessage(6, "Generate Event: SYS_GUI_MEMORY_HI_WATER_MARK <memory usage=%f M; memory high mark=%f M>",
                           megabytes, s.memHighMark);
    }
    if (percent >= s.cpuHighMark) {
        std::snprintf(text, sizeof text,
                      "Web server CPU usage <%.1f> reached its high water mark <%.1f> on host <%s> in cluster <%s>", percent,
                      s.cpuHighMark, s.hostName.c_str(), s.clusterName.c_str());
        if (event_trigger("GUI", GUI_CPU_HIGH, 1, text) != 0)
            rud_logMessage(3, "event_trigger() for SYS_GUI_CPU_HI_WATER_MARK failed");
        else
            rud_logMessage(6, "Generate Event: SYS_GUI_CPU_HI_WATER_MARK <CPU usage=%.1f; CPU high mark=%.1f>", percent,
                           s.cpuHighMark);
    }
}

void raiseServerUp() {
    const HuxSettings& s = huxSettings;
    if (!s.eventsOn) return;
    char text[512];
    std::snprintf(text, sizeof text, "Web server start up on host: <%s> with port: <%d> in cluster <%s>",
                  s.hostName.c_str(), s.webPort, s.clusterName.c_str());
    if (event_trigger("GUI", GUI_STARTED, 1, text) != 0)
        rud_logMessage(3, "event_trigger() for SYS_GUI_SERVER_UP failed");
    else
        rud_logMessage(6, "trigger Event SYS_GUI_SERVER_UP");
}

}  // namespace

void reportServerDown() {
    HuxSettings& s = huxSettings;
    if (s.eventsOn) {
        char text[512];
        std::snprintf(text, sizeof text, "Web Server on host <%s> in cluster <%s> is Down.", s.hostName.c_str(),
                      s.clusterName.c_str());
        if (event_trigger("GUI", GUI_EXIT, 1, text) != 0)
            rud_logMessage(3, "event_trigger() for SYS_GUI_SERVER_DOWN failed");
        else
            rud_logMessage(6, "Trigger Event SYS_GUI_SERVER_DOWN");
    }
    // The handle is taken under the lock but used outside it: closing it
    // joins its event thread, which may be waiting for the lock in
    // onRecoveryFailed (and then sees the stop and returns).
    pthread_mutex_lock(&huxHandleLock);
    RudHandle* handle = s.currentHandle;
    s.currentHandle = nullptr;
    s.stopping = true;
    pthread_mutex_unlock(&huxHandleLock);
    if (handle) {
        if (rud_unregister(handle) < 0) rud_logMessage(3, "Failed to unregister %s", "GUIURL");
        rud_close(handle);
        rud_logMessage(6, "%s is unregistered from ANK", "GUIURL");
    }
}

void stopSequence() {
    // The main thread and the orchestration event thread may both get here;
    // the first one ends the process, the other waits for that.
    static std::mutex once;
    once.lock();
    terminateChild();
    reportServerDown();
    // The other thread may still be running: the process ends without
    // running static destructors under it (the log and event files are
    // written through at each line).
    std::fflush(nullptr);
    _exit(1);
}

void runLifecycle() {
    HuxSettings& s = huxSettings;
    if (childHeartbeat()) {
        rud_logMessage(6, "HTTP listen port :%d is occupied, please clean up this port or change Tomcat port setting ",
                       s.webPort);
        std::exit(1);
    }
    if (start_child() < 0) std::exit(1);
    sleepSeconds(s.checkInterval);

    RudHandle* handle = rud_open(nullptr);
    if (!handle) {
        rud_logMessage(3, "rud_open failed, cannot contact rudkd");
        stopSequence();
    }
    pthread_mutex_lock(&huxHandleLock);
    s.currentHandle = handle;
    pthread_mutex_unlock(&huxHandleLock);
    rud_uname_t* uname = rud_uname(handle);
    if (!uname) {
        rud_logMessage(3, "rud_uname failed: %s", rud_strerror(rud_errno));
        stopSequence();
    }
    s.clusterName = uname->clusterName ? uname->clusterName : "";
    rud_free_uname(uname);
    rud_logMessage(7, "get cluster name: %s", s.clusterName.c_str());

    const char* seqno = std::getenv("ANKSC_INSTANCE_SEQNO");
    s.registrationKey = std::string("GUIURL") + "_" + (seqno ? seqno : "");
    char url[1024];
    std::snprintf(url, sizeof url, "http://%s:%d/corvane", s.hostName.c_str(), s.webPort);
    s.consoleUrl = url;
    if (registerGuiUrl(s.registrationKey.c_str(), s.consoleUrl.c_str(), 4) != 0) {
        rud_logMessage(3, "Failed to register %s: %s", "GUIURL", rud_strerror(rud_errno));
        stopSequence();
    }

    rud_logMessage(6, "WEB service is started.");
    raiseServerUp();
    procWatchInit();
    for (;;) {
        pumpServerOutput(1);
        if (!childHeartbeat()) stopSequence();
        float kilobytes = 0, percent = 0;
        tablesGrow(s.childPid, &kilobytes, &percent);
        float megabytes = kilobytes / 1024.0f;
        rud_logMessage(7, "child_pid is %d, memory used is %f MB, cpu is %f%%", static_cast<int>(s.childPid), megabytes,
                       percent);
        raiseHighWaterEvents(megabytes, percent);
    }
}
