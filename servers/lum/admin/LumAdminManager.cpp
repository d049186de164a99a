/*
 * Configures and runs the administration service's worker pool and listener as one unit. init()
 * reads the settings and binds the port, startUp() opens the workers and then starts accepting,
 * shutDown() stops the listener, and stopWorkers() ends the pool afterwards. started_ ties the
 * last three together: a successful startUp() sets it and stopWorkers() clears it. The steps of
 * init() and startUp() run guarded, so an error thrown there becomes a negative result.
 */
#include "servers/lum/admin/LumAdminManager.h"

#include "servers/lum/admin/AnswerSoapVersion.h"
#include "servers/lum/registry/ConfigManager.h"
#include "messaging/core/FullHostName.h"
#include "servers/lum/admin/commands/AdminAppControlCommand.h"
#include "servers/lum/admin/LumAdminConnectionGate.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/orks/LumOrkManager.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <sys/socket.h>

#include <chrono>
#include <mutex>

namespace {
VOR_LOGGER(lumAdminManagerLogger, "lum.adminManager.LumAdminManager")
const int32_t DEFAULT_THREAD_COUNT = 4;
const int32_t DEFAULT_PORT = 8080;
// Room for a burst of connections while the accept thread hands the ones
// before on: a connection the full queue cannot take has its handshake
// dropped and waits a second or more for the retry, however soon the
// thread gets to it. The limits on open connections refuse the excess
// clearly once accepted; the system caps this at its own maximum.
const int32_t LISTEN_BACKLOG = SOMAXCONN;
// An idle connection between requests is closed after that many seconds.
const int32_t DEFAULT_IO_TIMEOUT = 5;
// In seconds, like the two below. It becomes the loop's requestDeadline, which the TLS bridge is
// also given.
const int32_t DEFAULT_REQUEST_DEADLINE = 10;
const int32_t DEFAULT_REQUEST_TIMEOUT = 300;
const int32_t DEFAULT_REGLOCK_WAIT = 10;

// An optional positive number (of seconds, mostly); the default when unset or not positive.
int32_t optionalPositive(ConfigManager* config, const char* key, int32_t fallback) {
    // With the fallback 10, a stored 25 gives 25, while 0, -3 or a failed read gives 10. Callers
    // that pass 0 can tell from it that no usable value was set.
    int32_t value = 0;
    if (VOR_GUARDED([&]() -> int32_t { return config->get(key, value); }) < 0) {
        // The failed read leaves an error that has to be freed here; taking it also keeps it from
        // being mistaken for a later failure.
        delete vor::takeLastError();
        return fallback;
    }
    return value > 0 ? value : fallback;
}
}  // namespace

LumAdminManager* LumAdminManager::instance() {
    static std::mutex lock;
    static LumAdminManager* manager = nullptr;
    if (!manager) {
        std::lock_guard<std::mutex> guard(lock);
        if (!manager) manager = new LumAdminManager();
    }
    return manager;
}

// workers_ is declared before listener_, so the pool exists when its address is passed here and is
// destroyed after the listener. init() replaces the default port and thread count.
LumAdminManager::LumAdminManager()
    : adminPort_(DEFAULT_PORT),
      threadCount_(DEFAULT_THREAD_COUNT),
      workers_(DEFAULT_THREAD_COUNT),
      listener_(DEFAULT_PORT, LISTEN_BACKLOG, &workers_) {}

int32_t LumAdminManager::init(ConfigManager* config, ISecurity* security, OrkManager* orkManager) {
    const char* scope = "LumAdminManager::init()";
    LOG4CXX_DEBUG(lumAdminManagerLogger(), scope << ": " << " Entered:...");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        // The thread count and the port are required: a failed read is thrown again and ends
        // init() before the port is bound.
        if (config->get("LUM_ADMIN_THREAD_POOL_SIZE", threadCount_) < 0) vor::rethrowError(vor::takeLastError());
        if (threadCount_ < 1) threadCount_ = DEFAULT_THREAD_COUNT;
        workers_.setThreadCount(threadCount_);
        if (config->get("LUM_ADMIN_PORT", adminPort_) < 0) vor::rethrowError(vor::takeLastError());
        workers_.setIoTimeout(optionalPositive(config, "LUM_ADMIN_IO_TIMEOUT", DEFAULT_IO_TIMEOUT));
        LumAdminConnectionLoop::Settings reading;
        reading.idle = std::chrono::seconds(workers_.getIoTimeout());
        reading.requestDeadline =
            std::chrono::seconds(optionalPositive(config, "LUM_ADMIN_REQUEST_DEADLINE", DEFAULT_REQUEST_DEADLINE));
        const int32_t maxBody = optionalPositive(config, "LUM_ADMIN_MAX_REQUEST_BYTES", 0);
        // Without a usable setting, the limit that Settings starts with stays in place.
        if (maxBody > 0) reading.limits.maxBodyBytes = static_cast<size_t>(maxBody);
        // Has to precede listener_.init(), which builds the TLS bridge with this deadline.
        listener_.connectionLoop().setSettings(reading);
        listener_.connectionLoop().gate().setLimits(optionalPositive(config, "LUM_ADMIN_MAX_CONNECTIONS", 0),
                                                    optionalPositive(config, "LUM_ADMIN_MAX_PEER_CONNECTIONS", 0));
        lum::setSoap12Answers(optionalPositive(config, "LUM_ADMIN_SOAP12_ANSWERS", 0) > 0);
        const int32_t requestTimeout = optionalPositive(config, "LUM_ADMIN_REQUEST_TIMEOUT", DEFAULT_REQUEST_TIMEOUT);
        AdminAppControlCommand::setRegLockWait(
            optionalPositive(config, "LUM_ADMIN_REGLOCK_WAIT", DEFAULT_REGLOCK_WAIT));
        LumAdminExec::instance()->init(config, security, orkManager, &workers_, requestTimeout);
        // Bound last, once the parts behind the port are configured. A configured 0 is replaced by
        // the port the system chose, which getAdminAddress() then reports.
        adminPort_ = listener_.init(adminPort_, &workers_);
        return 0;
    });
    LOG4CXX_DEBUG(lumAdminManagerLogger(), scope << ": " << " Finished:...");
    return result;
}

int32_t LumAdminManager::startUp() {
    const char* scope = "LumAdminManager::startUp()";
    LOG4CXX_DEBUG(lumAdminManagerLogger(), scope << ": " << " Entered:...");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        // The workers come first, so that the first accepted request finds the pool already
        // opened.
        workers_.open();
        listener_.acceptConnections();
        return 0;
    });
    started_ = result >= 0;
    LOG4CXX_DEBUG(lumAdminManagerLogger(), scope << ": " << " Finished:...");
    return result;
}

int32_t LumAdminManager::shutDown() {
    LOG4CXX_DEBUG(lumAdminManagerLogger(), "LumAdminManager::shutDown()" << ": " << " Entered:...");
    // started_ stays true here, since stopWorkers() still needs it.
    if (started_) listener_.stop();
    LOG4CXX_DEBUG(lumAdminManagerLogger(), "LumAdminManager::shutDown()" << ": " << " Finished:...");
    return 0;
}

void LumAdminManager::stopWorkers() {
    if (!started_) return;
    // From here on shutDown() would skip the listener, so it has to be called before
    // stopWorkers().
    started_ = false;
    workers_.stop();
}

int32_t LumAdminManager::orkTimedOut(const ACE_CString& orkId) {
    LumAdminExec::instance()->orkTimedOut(orkId);
    return 0;
}

int32_t LumAdminManager::handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                           const void* answer, const IVorErrorInfo* error) {
    return LumAdminExec::instance()->handleAppInfoResp(clientId, orkId, count, answer, error);
}

void LumAdminManager::getAdminAddress(ACE_CString& address) {
    // A null full host name falls back to vor::getHostName(); the port follows a colon, as in
    // "myhost:8080".
    const char* host = tranzo::getFullHostName();
    address = host ? ACE_CString(host) : vor::getHostName();
    address += ":";
    address += toString(adminPort_);
}
