#include "AdminAppControlCommand.h"

#include "LumErrors.h"
#include "ResLog.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.adminManager.LumAdminAppControlCommand");
    return instance;
}

const int32_t DEFAULT_REGLOCK_WAIT = 10;
std::atomic<int32_t> regLockWait(DEFAULT_REGLOCK_WAIT);

// A semaphore with one permit: any thread may give it back.
class RegistrationLock {
public:
    bool acquire(int32_t seconds) {
        std::unique_lock<std::mutex> guard(lock_);
        if (seconds < 1) {
            freed_.wait(guard, [this] { return !taken_; });
        } else if (!freed_.wait_for(guard, std::chrono::seconds(seconds), [this] { return !taken_; })) {
            return false;
        }
        taken_ = true;
        return true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            taken_ = false;
        }
        freed_.notify_one();
    }

private:
    std::mutex lock_;
    std::condition_variable freed_;
    bool taken_ = false;
};

RegistrationLock& registrationLock() {
    static RegistrationLock instance;
    return instance;
}
}  // namespace

AdminAppControlCommand::AdminAppControlCommand(struct soap* context, const ACE_CString& appName)
    : LumAdminCommand(context, appName) {}

AdminAppControlCommand::~AdminAppControlCommand() = default;

void AdminAppControlCommand::setRegLockWait(int32_t seconds) { regLockWait = seconds; }

int32_t AdminAppControlCommand::getRegLockWait() { return regLockWait; }

bool AdminAppControlCommand::getRegLock() {
    LOG4CXX_DEBUG(logger(), "AdminAppControlCommand::getRegLock()" << ": " << " Entered...");
    if (m_regLockHeld) return true;
    if (!registrationLock().acquire(regLockWait)) return false;
    m_regLockHeld = true;
    return true;
}

int32_t AdminAppControlCommand::releaseRegLock() {
    if (!m_regLockHeld) return 0;
    m_regLockHeld = false;
    registrationLock().release();
    return 0;
}

void AdminAppControlCommand::releaseApplications() {
    for (auto& entry : m_applications)
        if (entry.second) entry.second->unlock();
    m_applications.clear();
}

bool AdminAppControlCommand::lockApplication(Ref<IApplication> application, int32_t reasonId) {
    const ACE_CString reason = resmngr::catalogueText(reasonId, {});
    if (application->lock(reason) < 0) {
        std::unique_ptr<IVorErrorInfo> refusal(vor::takeLastError());
        if (refusal) recordError(*refusal);
        m_errorCode = lum::MSG_APP_LOCKED;
        return false;
    }
    ACE_CString orkId;
    Ref<IOrk> ork = application->getOrk();
    if (ork) ork->getOrkId(orkId);
    ACE_CString name;
    application->getName(name);
    m_applications[orkId + "@" + name] = application;
    return true;
}

int32_t AdminAppControlCommand::sendError(struct soap* context, IVorErrorInfo* error, bool deferred) {
    releaseApplications();
    return LumAdminCommand::sendError(context, error, deferred);
}
