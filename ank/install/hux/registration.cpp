#include "ank/install/hux/registration.h"

#include "ank/install/hux/HuxSettings.h"
#include "ank/install/hux/lifecycle.h"
#include "ank/install/hux/rud/rud_api.h"
#include "ank/base/support/rud_log.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace {

void registrationSleepMs(int ms) {
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

int registerGuiUrl(const char* key, const char* url, int extraFlags) {
    // The client copies the table.
    RudCallbacks* handlers = static_cast<RudCallbacks*>(std::calloc(1, sizeof(RudCallbacks)));
    if (!handlers) {
        rud_logMessage(3, "no memory.");
        return -1;
    }
    handlers->connectionLost = onConnectionLost;
    handlers->recovered = onRecovered;
    handlers->recoveryFailed = onRecoveryFailed;
    rud_clientreg_t reg{const_cast<char*>(key), const_cast<char*>(url), handlers, extraFlags | 2, 0};
    rud_allocinfolist_t allocs{};
    rud_containerinfolist_t containers{};
    const int result = rud_register(huxSettings.currentHandle, &reg, &allocs, &containers);
    std::free(handlers);
    if (result < 0) {
        rud_logMessage(3, "failed to register %s, %s", key, rud_strerror(rud_errno));
        return -1;
    }
    rud_logMessage(6, "client register OK.");
    rud_destroy_allocinfolist(&allocs);
    rud_destroy_containerinfolist(&containers);
    return 0;
}

void onConnectionLost(const char*) {}

void onRecovered(const char*) {}

void onRecoveryFailed(const char*, int) {
    HuxSettings& s = huxSettings;
    pthread_mutex_lock(&huxHandleLock);
    if (s.stopping) {
        pthread_mutex_unlock(&huxHandleLock);
        return;
    }
    // The failed handle's event thread is this one: it is closed at the
    // next recovery, not now.
    if (s.previousHandle) rud_close(s.previousHandle);
    s.previousHandle = s.currentHandle;
    s.currentHandle = nullptr;
    pthread_mutex_unlock(&huxHandleLock);

    RudHandle* handle = nullptr;
    while (!handle) {
        registrationSleepMs(1000);
        pthread_mutex_lock(&huxHandleLock);
        const bool stopping = s.stopping;
        pthread_mutex_unlock(&huxHandleLock);
        if (stopping) return;
        handle = rud_open(nullptr);
    }
    pthread_mutex_lock(&huxHandleLock);
    if (s.stopping) {
        pthread_mutex_unlock(&huxHandleLock);
        rud_close(handle);
        return;
    }
    s.currentHandle = handle;
    pthread_mutex_unlock(&huxHandleLock);
    if (registerGuiUrl(s.registrationKey.c_str(), s.consoleUrl.c_str(), 0) != 0) stopSequence();
}
