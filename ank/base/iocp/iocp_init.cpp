// The channel pool and the start of the completion-port layer.
#include "ank/base/iocp/iocp_internal.h"

#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include <errno.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

DList* g_iocpDormant = nullptr;
DList* g_iocpActive = nullptr;
int g_iocpListenFamily = AF_INET;

namespace {

IocpChannel* g_iocpPool = nullptr;
IocpOptions g_options;

// Records cost no descriptor until used, but every channel in use holds
// one: let the process have as many as the pool can use.
void raiseDescriptorLimit() {
    const rlim_t wanted = IOCP_MAX_CHANNELS + 64;
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted ? wanted : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

IocpChannel* takeDormant_(void) {
    IocpChannel* channel = static_cast<IocpChannel*>(listPop_(g_iocpDormant));
    return channel;
}

// Put back where it is taken next.
void returnDormant_(IocpChannel* channel) {
    channel->state = CHAN_DORMANT;
    channel->events = 0;
    channel->context = nullptr;
    listPutBack_(g_iocpDormant, channel);
}

void openOnContext_(IocpChannel* channel, PER_SOCKET_CONTEXT* context, int kind, int sslMode) {
    context->channel = channel;
    channel->context = context;
    channel->state = CHAN_OPEN;
    channel->kind = kind;
    channel->events = 0;
    channel->sslMode = sslMode;
    channel->sslFlags = 0;
}

extern "C" int _chanInit_(const IocpOptions* options) {
    if (g_iocpPool) return 0;
    if (g_iocpDormant) return -1;  // an earlier start failed half-way
    if (queuesInit_() != 0) {
        rud_logMessage(LOG_ERR, "CreateEvent failed (%d)", errno);
        return -1;
    }
    if (options) std::memcpy(&g_options, options, sizeof(g_options));
    IocpChannel* pool =
        static_cast<IocpChannel*>(memCalloc_(IOCP_MAX_CHANNELS, sizeof(IocpChannel), "_chanInit_"));
    if (!pool) return -1;
    g_iocpDormant = listCreate_("inactive");
    g_iocpActive = listCreate_("active");
    for (int i = 0; i < IOCP_MAX_CHANNELS; ++i) {
        pool[i].chanNo = i;
        pool[i].recv = listCreate_("recv");
        listPush_(g_iocpDormant, &pool[i]);
    }
    raiseDescriptorLimit();
    if (winsockStartup_() != 0) {
        rud_logMessage(LOG_ERR, "WSAStartup failed: %d", errno);
        return -1;
    }
    if (cpCreate_() != 0) {
        rud_logMessage(LOG_ERR, "CreateIoCompletionPort failed to create I/O completion port: %d", errno);
        return -1;
    }
    pthread_t worker;
    const int rc = threadCreate_(&worker, WorkerThread, nullptr);
    if (rc != 0) {
        rud_logMessage(LOG_ERR, "CreateThread failed to create worker thread: %d", rc);
        return -1;
    }
    // The worker runs for the life of the process.
    pthread_detach(worker);
    g_iocpPool = pool;
    return 0;
}

extern "C" int _chanIsSSL_(IocpChannel* channel) { return channel ? channel->sslMode : 0; }
