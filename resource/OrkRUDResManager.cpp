// The resource manager: initialisation, registration and removal of
// consumers, their lookups, the connection callbacks and the clean-up.
#include "resource/OrkRUDResManager.h"

#include "resource/DummyResConsumer.h"
#include "resource/OrkCallRUDAPI.h"
#include "common/sync/PeriodicManager.h"
#include "resource/ProcessEnvironment.h"
#include "resource/ProcessExit.h"
#include "resource/ResLog.h"
#include "resource/ResManagerSupport.h"
#include "resource/ResourceErrors.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"

#include <new>
#include <vector>

namespace {

using resmngr::raise;

log4cxx::LoggerPtr orkRUDResManagerLogger() { return resmngr::managerLogger(); }

// The end of the exit traces of registerConsumer and unregisterConsumer.
void traceExit(const char* operation, const ACE_CString& consumerId, int32_t result) {
    VOR_LOG_ALL(orkRUDResManagerLogger(), "Exit " << operation << " with parameters consumerId='" << consumerId << "' hr='" << result
                                  << "' severity='" << (result < 0 ? 1 : 0) << "' code='" << (result & 0xFFFFFF)
                                  << "'.");
}

}  // namespace

RUDResManager* RUDResManager::instance() {
    static RUDResManager* manager = new RUDResManager();
    return manager;
}

RUDResManager::RUDResManager()
    : m_houseKeepingTimerId(-1), ResourceBalanceInterval(0), m_refreshTimerId(-1), m_refreshRetrying(false) {}

// A manager other than the process's own goes before the process does: its
// timers must not run on without it.
RUDResManager::~RUDResManager() {
    std::lock_guard<std::mutex> guard(m_timerLock);
    if (m_houseKeepingTimerId >= 0) cancelTimer(m_houseKeepingTimerId);
    if (m_refreshTimerId >= 0) cancelTimer(m_refreshTimerId);
}

long RUDResManager::scheduleTimer(void (RUDResManager::*method)(), uint32_t seconds) {
    return PeriodicManagerSingleton::instance()->registerMethod(makeThreadInfo(this, method),
                                                                ACE_Time_Value(static_cast<time_t>(seconds)));
}

void RUDResManager::cancelTimer(long timerId) { PeriodicManagerSingleton::instance()->unregisterMethod(timerId); }

void RUDResManager::stopTimers() { PeriodicManagerSingleton::instance()->cleanup(); }

void RUDResManager::init(const ACE_CString& clientName, bool refreshCredentials, bool keepAlive) {
    const char* operation = "RUDResManager::init() : ";
    VOR_ASSERT(clientName.length() != 0);
    if (clientName.length() == 0) raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::emptyTextArguments("clientName", operation));
    m_clientName = clientName;
    LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " ResourceBalanceInterval=" << ResourceBalanceInterval << ".");
    setCredential(resmngr::getEnvironment("ANK_SERVICE_CREDENTIAL"));
    LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " REFRESH_CREDENTIAL_INTERVAL=" << REFRESH_CREDENTIAL_INTERVAL << " seconds .");
    if (!refreshCredentials) return;
    if (keepAlive) {
        m_keepAliveConsumer = new (std::nothrow) DummyResConsumer();
        if (m_keepAliveConsumer) registerConsumer(m_keepAliveConsumer, "/KeepAlive", "/KeepAlive", 5, 0, true);
    }
    std::lock_guard<std::mutex> guard(m_timerLock);
    m_refreshTimerId = scheduleTimer(&RUDResManager::refreshCredentials, REFRESH_CREDENTIAL_INTERVAL);
}

int32_t RUDResManager::registerConsumer(Ref<IResourceConsumer> resConsumer, const ACE_CString& consumerId,
                                        const ACE_CString& description, uint32_t scheduleInterval, int32_t value,
                                        bool useValue) {
    const char* operation = "RUDResManager::registerConsumer() : ";
    VOR_LOG_ALL(orkRUDResManagerLogger(), "Enter RUDResManager::registerConsumer with parameters consumerId='"
                              << consumerId << "' description='" << description << "' scheduleInterval='"
                              << scheduleInterval << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(resConsumer != 0);
        if (!resConsumer)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION,
                  resmngr::nullObjectArguments("resConsumer", operation));
        VOR_ASSERT(consumerId.length() != 0);
        if (consumerId.length() == 0)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::emptyTextArguments("consumerId", operation));
        {
            std::unique_lock<std::shared_mutex> guard(m_lock);
            rud_allocreply_list allocReplyList = {};
            rud_container_reply containerReply = {};
            rud_reclaim_reply_list reclaimReplyList = {};
            rud_handle* handle = nullptr;
            int outcome = 0;
            call_rud_register(m_clientName, consumerId, description, &allocReplyList, &containerReply,
                              &reclaimReplyList, handle, true, outcome, value, useValue);
            if (outcome != 0) {
                const int32_t error = resmngr::rudErrno();
                const ACE_CString errorText = resmngr::rudErrorText(error);
                if (error == resmngr::RUD_DAEMON_DOWN) {
                    LOG4CXX_WARN(orkRUDResManagerLogger(), operation << " Consumer Id='" << consumerId
                                                     << "' can not be registered. call_rud_register failed with ruderrno="
                                                     << error << ", the error message returned from RUD is: "
                                                     << errorText << "exiting now.");
                    resmngr::exitProcess();
                }
                LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " Consumer Id='" << consumerId
                                                  << "' can not be registered. call_rud_register failed with ruderrno="
                                                  << error << ", the error message returned from RUD is: " << errorText);
                if (outcome == -1) raise(resmngr::RES_NO_HANDLE, VOR_LOCATION, vor::ArgList{consumerId});
                if (outcome == -3) {
                    // The refused registration's handle would otherwise stay open for good.
                    call_rud_close(handle);
                    raise(resmngr::RES_REGISTER_REFUSED, VOR_LOCATION,
                          vor::ArgList{m_clientName, consumerId, description, "", errorText});
                }
                LOG4CXX_WARN(orkRUDResManagerLogger(), m_clientName << " failed to logon to ANK. Please check if ANK is available and "
                                                       "consumer is valid: consumer "
                                                    << consumerId << ", description (" << description
                                                    << "), reason : " << errorText << ". Exiting now.");
                resmngr::exitProcess();
            }
            m_rudConsumerMap[consumerId] =
                new RUDConsumer(resConsumer, handle, &allocReplyList, &containerReply, &reclaimReplyList);
        }
        houseKeeping();
        return 0;
    });
    lowerHousekeepingInterval(scheduleInterval);
    traceExit("RUDResManager::registerConsumer", consumerId, result);
    return result;
}

void RUDResManager::lowerHousekeepingInterval(uint32_t scheduleInterval) {
    const char* operation = "RUDResManager::registerConsumer() : ";
    std::lock_guard<std::mutex> guard(m_timerLock);
    if (scheduleInterval == 0 || (ResourceBalanceInterval != 0 && scheduleInterval >= ResourceBalanceInterval)) return;
    LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " Change ResourceBalanceInterval from '" << ResourceBalanceInterval
                                      << "' to '" << scheduleInterval << "'.");
    if (m_houseKeepingTimerId >= 0) cancelTimer(m_houseKeepingTimerId);
    ResourceBalanceInterval = scheduleInterval;
    m_houseKeepingTimerId = scheduleTimer(&RUDResManager::houseKeeping, scheduleInterval);
    if (m_houseKeepingTimerId < 0)
        LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " Failed to register housekeeping method to periodic manager with id -"
                                          << m_houseKeepingTimerId);
}

int32_t RUDResManager::unregisterConsumer(const ACE_CString& consumerId) {
    const char* operation = "RUDResManager::unregisterConsumer";
    VOR_LOG_ALL(orkRUDResManagerLogger(), "Enter " << operation << " with parameters consumerId='" << consumerId << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(consumerId.length() != 0);
        if (consumerId.length() == 0)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::emptyTextArguments("consumerId", operation));
        Ref<RUDConsumer> consumer;
        bool found = false;
        {
            // Out of the table before its handle closes: a housekeeping pass
            // uses the handles of the consumers it finds there (under the
            // shared lock, so a pass in progress ends before this one takes it).
            std::unique_lock<std::shared_mutex> guard(m_lock);
            auto entry = m_rudConsumerMap.find(consumerId);
            found = entry != m_rudConsumerMap.end();
            if (found) consumer = entry->second;
            if (consumer) m_rudConsumerMap.erase(entry);
        }
        if (!found) {
            LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " Consumer Id='" << consumerId
                                              << "' is not registered. Can not find it in a m_rudConsumerMap. ");
            const vor::ArgList arguments{consumerId, operation, consumerId};
            resmngr::logMessage(orkRUDResManagerLogger(), log4cxx::Level::getDebug(), resmngr::MSG_CONSUMER_UNKNOWN, arguments);
            raise(resmngr::RES_CONSUMER_UNKNOWN, VOR_LOCATION, arguments);
        }
        if (!consumer) raise(resmngr::RES_NO_CONSUMER_OBJECT, VOR_LOCATION, vor::ArgList{"RUDConsumerPtr", operation});
        if (call_rud_unregister(consumer) != 0) {
            const int32_t error = resmngr::rudErrno();
            {
                // Still registered: back in the table, unless the id was taken meanwhile.
                std::unique_lock<std::shared_mutex> guard(m_lock);
                m_rudConsumerMap.emplace(consumerId, consumer);
            }
            const ACE_CString errorText = resmngr::rudErrorText(error);
            LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " Consumer Id='" << consumerId
                                              << "' can not be unregistered. call_rud_register failed with ruderrno="
                                              << error << ", the error message returned from RUD is: " << errorText);
            const vor::ArgList arguments{consumerId, errorText};
            resmngr::logMessage(orkRUDResManagerLogger(), log4cxx::Level::getWarn(), resmngr::MSG_UNREGISTER_FAILED, arguments);
            raise(resmngr::RES_UNREGISTER_FAILED, VOR_LOCATION, arguments);
        }
        consumer->clearRequests();
        return 0;
    });
    traceExit(operation, consumerId, result);
    return result;
}

rud_handle* RUDResManager::findRudHandle(const ACE_CString& consumerId) {
    auto entry = m_rudConsumerMap.find(consumerId);
    if (entry == m_rudConsumerMap.end()) {
        LOG4CXX_DEBUG(orkRUDResManagerLogger(), "RUDResManager::getRudHandle() : " << "Consumer Id='" << consumerId
                                                                   << "' is not in the map m_rudConsumerMap. Can not "
                                                                      "find the RUD handle. Exit from function.");
        return nullptr;
    }
    const Ref<RUDConsumer>& conPtr = entry->second;
    VOR_ASSERT(conPtr != 0);
    if (!conPtr)
        raise(resmngr::RES_NO_CONSUMER_OBJECT, VOR_LOCATION,
              vor::ArgList{"RUDConsumerPtr", "RUDResManager::getRudHandle() : "});
    return conPtr->getRUDHandle();
}

rud_handle* RUDResManager::getRudHandle(ACE_CString consumerId) {
    rud_handle* handle = nullptr;
    vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        handle = findRudHandle(consumerId);
        return 0;
    });
    return handle;
}

void RUDResManager::storeConsumerState(const ACE_CString& consumerId, const Ref<RUDConsumer>& consumerState) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_rudConsumerMap[consumerId] = consumerState;
}

uint32_t RUDResManager::balanceInterval() {
    std::lock_guard<std::mutex> guard(m_timerLock);
    return ResourceBalanceInterval;
}

int32_t RUDResManager::getResConsumer(const ACE_CString& consumerId, Ref<RUDConsumer>& consumerState) {
    const char* operation = "RUDResManager::getResConsumer() : ";
    consumerState = nullptr;
    return vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(consumerId.length() != 0);
        if (consumerId.length() == 0)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::emptyTextArguments("consumerId", operation));
        std::shared_lock<std::shared_mutex> guard(m_lock);
        auto entry = m_rudConsumerMap.find(consumerId);
        if (entry == m_rudConsumerMap.end()) {
            LOG4CXX_DEBUG(orkRUDResManagerLogger(), operation << " Consumer Id='" << consumerId << "' is not found in a m_rudConsumerMap.");
            raise(resmngr::RES_CONSUMER_UNKNOWN, VOR_LOCATION, vor::ArgList{consumerId, operation, consumerId});
        }
        consumerState = entry->second;
        return 0;
    });
}

int32_t RUDResManager::notifyAboutShutdown(bool& ready) {
    ready = true;
    return 0;
}

int32_t RUDResManager::shutdownRollBack() { return 0; }

void RUDResManager::cleanup() {
    VOR_LOG_ALL(orkRUDResManagerLogger(), "Enter RUDResManager::cleanup");
    vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        std::vector<ACE_CString> ids;
        {
            std::shared_lock<std::shared_mutex> guard(m_lock);
            for (const auto& entry : m_rudConsumerMap) ids.push_back(entry.first);
        }
        for (const ACE_CString& id : ids) unregisterConsumer(id);
        // Consumers whose unregistration failed are dropped as well.
        std::unique_lock<std::shared_mutex> guard(m_lock);
        m_rudConsumerMap.clear();
        return 0;
    });
    bool registered = false;
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        if (m_houseKeepingTimerId >= 0) {
            cancelTimer(m_houseKeepingTimerId);
            m_houseKeepingTimerId = -1;
            registered = true;
        }
        // Without its timer the period would hold releases for a pass that
        // never comes, and keep a later consumer's longer period from
        // starting one.
        ResourceBalanceInterval = 0;
        if (m_refreshTimerId >= 0) {
            cancelTimer(m_refreshTimerId);
            m_refreshTimerId = -1;
            registered = true;
        }
    }
    // Outside the timer lock: a refresh pass waiting for it would keep the
    // timer thread from ending.
    if (registered) stopTimers();
    VOR_LOG_ALL(orkRUDResManagerLogger(), "Exit RUDResManager::cleanup");
}

const char* RUDResManager::hostStateName(int32_t state) {
    static const char* const names[] = {"HOST_OK", "HOST_UNAVAIL", "HOST_CLOSE", "HOST_REMOVED", "HOST_INACTIVE"};
    return state >= 0 && state < 5 ? names[state] : "UNKNOWN";
}

int RUDResManager::connectionLost(char* clientName) {
    if (clientName)
        resmngr::logMessage(orkRUDResManagerLogger(), log4cxx::Level::getWarn(), resmngr::MSG_CONNECTION_LOST, vor::ArgList{clientName});
    return 0;
}

int RUDResManager::connectionOk(char* clientName) {
    if (clientName)
        resmngr::logMessage(orkRUDResManagerLogger(), log4cxx::Level::getInfo(), resmngr::MSG_CONNECTION_OK, vor::ArgList{clientName});
    instance()->checkAllocations();
    return 0;
}

// The process ends here, so it says why even without a client name.
int RUDResManager::connectionFailed(char* clientName, int number) {
    resmngr::logMessage(orkRUDResManagerLogger(), log4cxx::Level::getWarn(), resmngr::MSG_CONNECTION_FAILED,
                        vor::ArgList{clientName ? clientName : "", toString(number)});
    resmngr::exitProcess();
}
