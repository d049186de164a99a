#include "LumAdminManager.h"

#include "ConfigManager.h"
#include "TextUtil.h"
#include "VorException.h"
#include "VorUtil.h"

#include <log4cxx/logger.h>

#include <mutex>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.adminManager.LumAdminManager");
    return instance;
}
const int32_t DEFAULT_THREAD_POOL_SIZE = 4;
}  // namespace

LumAdminManager* LumAdminManager::instance() {
    static std::mutex lock;
    static LumAdminManager* manager = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!manager) manager = new LumAdminManager();
    return manager;
}

int32_t LumAdminManager::init(ConfigManager* config, KeloSecurityManager*, OrkManager*) {
    return VOR_GUARDED([&]() -> int32_t {
        config->get("LUM_ADMIN_PORT", adminPort_);
        int32_t threads = 0;
        config->get("LUM_ADMIN_THREAD_POOL_SIZE", threads);
        threadPoolSize_ = threads < 1 ? DEFAULT_THREAD_POOL_SIZE : threads;
        return 0;
    });
}

ACE_CString LumAdminManager::getAdminAddress() const { return vor::getHostName() + ":" + toString(adminPort_); }

void LumAdminManager::orkGone(const ACE_CString& orkId) {
    LOG4CXX_DEBUG(logger(), "LumAdminManager::orkGone()" << ": " << "no administration request waits for ORK("
                                                         << orkId.c_str() << ")");
}

int32_t LumAdminManager::answerEntry(const ACE_CString& clientId, const ACE_CString& orkId, int32_t, const void*,
                                     const IVorErrorInfo*) {
    LOG4CXX_DEBUG(logger(), "LumAdminManager::answerEntry()" << ": " << "no administration request waits under client id "
                                                             << clientId.c_str() << "; answer of ORK(" << orkId.c_str()
                                                             << ") discarded");
    return 0;
}
