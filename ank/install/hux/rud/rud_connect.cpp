// Handles: the master search with its process-wide memory of the master
// that answered last, the plain or TLS channel, open, close and free.
#include "ank/base/conf/confscan.h"
#include "ank/base/containers/hash.h"
#include "ank/base/ns/nameservice.h"
#include "ank/install/hux/rud/rud_handle.h"
#include "ank/base/sock/sockets.h"
#include "ank/base/sock/stream.h"
#include "ank/base/sock/tls_params.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int rudReadSettings_(const char* path, RudConnSettings* settings);

namespace {

// Each lock is one process-wide mutex made once; the named mutexes that
// serialised their creation between processes have no use here.
volatile int g_cacheLockReady, g_resolverLockReady, g_secLockReady, g_libLockReady;
pthread_mutex_t g_cacheLock, g_resolverLock, g_secLock, g_libLock;

HashTab* g_masterCache;  // "<master list>:<port>" -> host name, under the cache lock

uint32_t g_apiVersion = 0x10000;

void freeSettings(RudConnSettings* settings) {
    if (!settings) return;
    std::free(settings->masterList);
    std::free(settings->description);
    std::free(settings->tsParams);
    std::free(settings);
}

std::string cacheKey(const RudConnSettings* settings) {
    return std::string(settings->masterList) + ":" + std::to_string(settings->port);
}

void setPort(sockaddr_storage* address, int port) {
    const uint16_t network = htons(static_cast<uint16_t>(port));
    if (address->ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = network;
    else
        reinterpret_cast<sockaddr_in*>(address)->sin_port = network;
}

std::string cachedMaster(const std::string& key) {
    std::string master;
    pthread_mutex_lock(rudCacheLock_());
    if (!g_masterCache) g_masterCache = hashTabCreate_(11);
    if (const char* value = static_cast<const char*>(hashTabLookup_(g_masterCache, key.c_str()))) master = value;
    pthread_mutex_unlock(rudCacheLock_());
    return master;
}

void storeMaster(const std::string& key, const char* host) {
    pthread_mutex_lock(rudCacheLock_());
    if (g_masterCache) {
        std::free(hashTabRemove_(g_masterCache, key.c_str()));
        if (host)
            if (char* copy = strdup(host)) hashTabInsert_(g_masterCache, key.c_str(), copy);
    }
    pthread_mutex_unlock(rudCacheLock_());
}

// Connects the handle's socket to the first candidate that answers; false
// when none does. The winner is remembered under key.
bool connectToMaster(RudHandle* handle) {
    const RudConnSettings* settings = handle->settings;
    const std::string key = cacheKey(settings);
    std::string cached = cachedMaster(key);
    std::string list(settings->masterList);
    char* cursor = &list[0];
    bool fromCache = !cached.empty();
    for (;;) {
        std::string candidate;
        if (fromCache) {
            candidate = cached;
        } else {
            const char* word = nextWord_(&cursor);
            if (!word) return false;
            candidate = word;
        }
        sockaddr_storage address{};
        if (rudResolve_(candidate.c_str(), &address)) {
            handle->sock = streamSocket_(address.ss_family, 0);
            if (handle->sock >= 0) {
                setPort(&address, settings->port);
                handle->peer = address;
                if (chanConnectSocket_(handle->sock, reinterpret_cast<sockaddr*>(&handle->peer),
                                       settings->connectTimeout * 1000) >= 0) {
                    if (!fromCache) storeMaster(key, candidate.c_str());
                    return true;
                }
                ::close(handle->sock);
                handle->sock = -1;
            }
        }
        // A cached master that failed is forgotten: the list decides next.
        if (fromCache) {
            storeMaster(key, nullptr);
            fromCache = false;
        }
    }
}

}  // namespace

pthread_mutex_t* rudCacheLock_() {
    initLibLock_(&g_cacheLockReady, &g_cacheLock);
    return &g_cacheLock;
}
pthread_mutex_t* rudResolverLock_() {
    initLibLock_(&g_resolverLockReady, &g_resolverLock);
    return &g_resolverLock;
}
pthread_mutex_t* rudSecLock_() {
    initLibLock_(&g_secLockReady, &g_secLock);
    return &g_secLock;
}
pthread_mutex_t* rudLibLock_() {
    initLibLock_(&g_libLockReady, &g_libLock);
    return &g_libLock;
}

bool rudResolve_(const char* name, sockaddr_storage* address) {
    bool found = false;
    pthread_mutex_lock(rudResolverLock_());
    if (addrinfo* list = ns_getAddrinfoByName_(name)) {
        if (list->ai_addr && list->ai_addrlen <= sizeof(*address)) {
            std::memset(address, 0, sizeof(*address));
            std::memcpy(address, list->ai_addr, list->ai_addrlen);
            found = true;
        }
        ns_freeAddrList_(list);
    }
    pthread_mutex_unlock(rudResolverLock_());
    return found;
}

void rudSetNoDelay_(int sock) {
    int on = 1;
    if (setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
        rud_logMessage(LOG_ERR, "setsockopt(TCP_NODELAY): %m");
}

void rudCloseChannel_(RudHandle* handle) {
    if (handle->ssl) {
        SSL_free(handle->ssl);
        handle->ssl = nullptr;
    }
    if (handle->sock >= 0) ::close(handle->sock);
    handle->sock = -1;
}

void rudFreeHandle_(RudHandle* handle) {
    if (!handle) return;
    rudCloseChannel_(handle);
    if (handle->sslContext) SSL_CTX_free(handle->sslContext);
    std::free(handle->tsParams);
    if (handle->openEntry) {
        std::free(handle->openEntry->confPath);
        std::free(handle->openEntry->value);
        std::free(handle->openEntry);
    }
    if (handle->registration) {
        std::free(handle->registration->handlers);
        handle->registration->handlers = nullptr;
        xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_clientreg_), handle->registration, nullptr);
        std::free(handle->registration);
    }
    freeSettings(handle->settings);
    if (handle->events) {
        while (rud_message_t* message = static_cast<rud_message_t*>(listPopFront_(handle->events))) {
            rudFreeEventRecord_(message->type, message->record);
            std::free(message);
        }
        listDestroy_(handle->events);
    }
    if (handle->queueSignal >= 0) ::close(handle->queueSignal);
    if (handle->backup) rudBackupFree_(handle->backup);
    if (handle->lockReady) pthread_mutex_destroy(&handle->lock);
    if (handle->secContext) rudFreeSecContext_(handle->secContext);
    delete handle;
}

extern "C" RudHandle* rud_open2(RudConnSettings* settings) {
    if (!settings || !settings->masterList) {
        freeSettings(settings);
        rud_errno = 1;
        return nullptr;
    }
    RudHandle* handle = new (std::nothrow) RudHandle;
    if (!handle) {
        freeSettings(settings);
        rud_errno = 2;
        return nullptr;
    }
    handle->settings = settings;
    handle->channelKind = settings->ssl ? 1 : 0;
    if (handle->channelKind == 1) {
        if (settings->tsParams && !(handle->tsParams = strdup(settings->tsParams))) {
            rudFreeHandle_(handle);
            rud_errno = 2;
            return nullptr;
        }
        handle->sslContext = parseTransportSecurityParams_(handle->tsParams, 0);
        if (!handle->sslContext) {
            const int error = rud_errno;
            rudFreeHandle_(handle);
            rud_errno = error;
            return nullptr;
        }
    }
    if (!connectToMaster(handle)) {
        rudFreeHandle_(handle);
        rud_errno = 25;
        return nullptr;
    }
    pthread_mutex_lock(rudLibLock_());
    handle->events = ulistCreate_();
    pthread_mutex_unlock(rudLibLock_());
    handle->queueSignal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!handle->events || handle->queueSignal < 0) {
        rudFreeHandle_(handle);
        rud_errno = 2;
        return nullptr;
    }
    rudSetNoDelay_(handle->sock);
    if (handle->channelKind == 1 &&
        chanSSLConnect(handle->sslContext, &handle->ssl, handle->tsParams, "rudkd", settings->masterList,
                       handle->sock, settings->readTimeout * 1000) < 0) {
        const int error = rud_errno;
        rudFreeHandle_(handle);
        rud_errno = error;
        return nullptr;
    }
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&handle->lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    handle->lockReady = true;
    handle->backup = rudBackupNew_();
    if (!handle->backup) {
        rudFreeHandle_(handle);
        rud_errno = 2;
        return nullptr;
    }
    return handle;
}

extern "C" RudHandle* rud_open(const rud_openentry_t* entry) {
    RudConnSettings* settings = static_cast<RudConnSettings*>(std::calloc(1, sizeof(RudConnSettings)));
    if (!settings) {
        rud_errno = 2;
        return nullptr;
    }
    if (rudReadSettings_(entry ? entry->confPath : nullptr, settings) < 0) {
        std::free(settings);
        return nullptr;
    }
    RudHandle* handle = rud_open2(settings);
    if (!handle || !entry) return handle;
    handle->openEntry = static_cast<rud_openentry_t*>(std::calloc(1, sizeof(rud_openentry_t)));
    if (!handle->openEntry || (entry->confPath && !(handle->openEntry->confPath = strdup(entry->confPath))) ||
        (entry->value && !(handle->openEntry->value = strdup(entry->value)))) {
        rudFreeHandle_(handle);
        rud_errno = 2;
        return nullptr;
    }
    return handle;
}

extern "C" RudHandle* rud_openlist(int count, const RudConnSettings* entries) {
    if (count <= 0 || !entries) {
        rud_errno = 1;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        const RudConnSettings& entry = entries[i];
        if (!entry.masterList || entry.port <= 0) {
            rud_errno = 1;
            return nullptr;
        }
        RudConnSettings* copy = static_cast<RudConnSettings*>(std::calloc(1, sizeof(RudConnSettings)));
        if (!copy) {
            rud_errno = 2;
            return nullptr;
        }
        copy->port = entry.port;
        copy->connectTimeout = entry.connectTimeout > 0 ? entry.connectTimeout : 5;
        copy->readTimeout = entry.readTimeout > 0 ? entry.readTimeout : 60;
        bool copied = (copy->masterList = strdup(entry.masterList)) != nullptr &&
                      (!entry.description || (copy->description = strdup(entry.description)) != nullptr);
        if (copied && g_apiVersion >= 0x10200) {
            copy->ssl = entry.ssl;
            copied = !entry.tsParams || (copy->tsParams = strdup(entry.tsParams)) != nullptr;
        }
        if (!copied) {
            freeSettings(copy);
            rud_errno = 2;
            return nullptr;
        }
        if (RudHandle* handle = rud_open2(copy)) return handle;
    }
    return nullptr;
}

extern "C" void rud_close(RudHandle* handle) {
    if (!handle) return;
    if (handle->secContext) rud_logoff(handle);
    {
        HandleLock lock(handle);
        handle->closing = 1;
    }
    if (handle->hasThread) pthread_join(handle->thread, nullptr);
    rudFreeHandle_(handle);
}

extern "C" int rud_setversion_(uint32_t version) {
    g_apiVersion = version;
    return 0;
}

void rudFreeMasterCache_() {
    pthread_mutex_lock(rudCacheLock_());
    if (g_masterCache) hashTabFree_(g_masterCache, nullptr);
    g_masterCache = nullptr;
    pthread_mutex_unlock(rudCacheLock_());
}

extern "C" uint32_t gethostaddr(const char* name, uint32_t* buffer) {
    uint32_t address = htonl(INADDR_LOOPBACK);
    if (name) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* list = nullptr;
        pthread_mutex_lock(rudResolverLock_());
        if (getaddrinfo(name, nullptr, &hints, &list) == 0 && list) {
            address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(list);
        }
        pthread_mutex_unlock(rudResolverLock_());
    }
    if (buffer) *buffer = address;
    return address;
}

extern "C" int gethostaddrex(void* address, const char* name) {
    if (!address) return -1;
    sockaddr_storage* storage = static_cast<sockaddr_storage*>(address);
    if (name && rudResolve_(name, storage)) return 0;
    std::memset(storage, 0, sizeof(*storage));
    int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (probe >= 0) {
        ::close(probe);
        sockaddr_in6* six = reinterpret_cast<sockaddr_in6*>(storage);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_loopback;
    } else {
        sockaddr_in* four = reinterpret_cast<sockaddr_in*>(storage);
        four->sin_family = AF_INET;
        four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    return 0;
}
