// The resource manager's service credential: kept from the environment,
// renewed through the consumers' handles and refreshed periodically.
#include "resource/OrkRUDResManager.h"

#include "common/logging/ErrorLog.h"
#include "resource/OrkCallRUDAPI.h"
#include "resource/ProcessExit.h"
#include "resource/ResLog.h"
#include "resource/ResManagerSupport.h"
#include "resource/ResourceErrors.h"
#include "base/VorAssert.h"
#include "base/VorException.h"

#include <memory>

namespace {
log4cxx::LoggerPtr orkRUDResManagerCredentialLogger() { return resmngr::managerLogger(); }
}  // namespace

ACE_CString RUDResManager::credential() {
    std::lock_guard<std::mutex> guard(m_credentialLock);
    return m_credential;
}

void RUDResManager::setCredential(const ACE_CString& credential) {
    std::lock_guard<std::mutex> guard(m_credentialLock);
    m_credential = credential;
}

int32_t RUDResManager::refreshCredential(const ACE_CString& consumerId, ACE_CString& credential) {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return refreshCredentialHeld(consumerId, credential);
}

int32_t RUDResManager::refreshCredentialHeld(const ACE_CString& consumerId, ACE_CString& credential) {
    const char* operation = "RUDResManager::refreshCredential";
    vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(consumerId.length() != 0);
        if (consumerId.length() == 0)
            resmngr::raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION,
                           resmngr::emptyTextArguments("consumerId", operation));
        rud_handle* handle = findRudHandle(consumerId);
        if (!handle) return 0;
        char* renewed = nullptr;
        if (rud_refreshcredential(handle, &renewed) != 0) {
            const int32_t error = resmngr::rudErrno();
            const ACE_CString errorText = resmngr::rudErrorText(error);
            LOG4CXX_DEBUG(orkRUDResManagerCredentialLogger(), operation << " consumer ='" << consumerId
                                              << "' call rud_refreshcredential failed with ruderrno=" << error
                                              << ", the error message returned from RUD is: " << errorText);
            vor::throwError(resmngr::RES_REFRESH_FAILED, ACE_CString(), VOR_LOCATION,
                            vor::ArgList{operation, errorText});
        }
        // A refresh that succeeds without a text leaves the credential valid:
        // emptying it would wipe the one the process logs on with.
        if (renewed) {
            credential = renewed;
            rud_free_string(&renewed);
        }
        return 0;
    });
    return 0;
}

// With m_lock held: renews the credential through the first consumer, or every one.
void RUDResManager::renewCredentials(bool firstOnly) {
    std::lock_guard<std::mutex> renewing(m_renewLock);
    ACE_CString renewed = credential();
    for (const auto& entry : m_rudConsumerMap) {
        refreshCredentialHeld(entry.first, renewed);
        LOG4CXX_DEBUG(orkRUDResManagerCredentialLogger(), "RUDResManager::refreshCredentials consumer ='" << entry.first
                                                                              << "' credential renewed.");
        if (firstOnly) break;
    }
    setCredential(renewed);
}

ACE_CString RUDResManager::getCredential() {
    {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        renewCredentials(true);
    }
    vor::logLastError(orkRUDResManagerCredentialLogger(), log4cxx::Level::getWarn());
    return credential();
}

void RUDResManager::checkLogon() {
    rud_handle* handle = nullptr;
    if (call_rud_open(handle) != 0) return;
    int result = call_rud_logon(handle);
    rud_close(handle);
    if (result != 0)
        vor::throwError(resmngr::RES_LOGON_CHECK_FAILED, ACE_CString(), VOR_LOCATION, vor::ArgList{""});
}

void RUDResManager::setRefreshRetrying(bool retrying) {
    std::lock_guard<std::mutex> guard(m_timerLock);
    if (m_refreshRetrying == retrying) return;
    m_refreshRetrying = retrying;
    if (m_refreshTimerId >= 0) cancelTimer(m_refreshTimerId);
    m_refreshTimerId = scheduleTimer(&RUDResManager::refreshCredentials,
                                     retrying ? REFRESH_RETRY_INTERVAL : REFRESH_CREDENTIAL_INTERVAL);
}

void RUDResManager::refreshCredentials() {
    const char* operation = "RUDResManager::refreshCredentials";
    int32_t raised = 0;
    {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        rud_handle* handle = nullptr;
        raised = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
            if (call_rud_open(handle) != 0) {
                LOG4CXX_WARN(orkRUDResManagerCredentialLogger(), operation << ": Can not open commuication handle to ANK when refreshing "
                                                    "credentilals(call rud_open failed).");
            } else if (call_rud_logon(handle) != 0) {
                LOG4CXX_WARN(orkRUDResManagerCredentialLogger(), operation << ": Can not logon to ANK when refreshing credentilals(call "
                                                    "rud_logon failed).");
            } else {
                setRefreshRetrying(false);
                renewCredentials(false);
                checkLogon();
                return 0;
            }
            setRefreshRetrying(true);
            return 0;
        });
        call_rud_close(handle);
    }
    if (raised == 0) return;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(orkRUDResManagerCredentialLogger(), log4cxx::Level::getWarn(), *error);
    resmngr::exitProcess();
}
