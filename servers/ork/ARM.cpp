/*
 * Keeps one application's sessions in a table keyed by session id and makes its paging and
 * journaling managers on first request. Closing or reconnecting a session starts with getSession
 * and passes on its error when the id is unknown. The table, the managers, the lent instance and
 * the peak share one recursive lock_, which these methods release before they call a session's
 * init, close, connectionReestablished or addResource.
 */
#include "ARM.h"

#include "ErrorLog.h"
#include "JournalingManager.h"
#include "OrkSession.h"
#include "PagingManager.h"
#include "TextUtil.h"
#include "VorException.h"

#include <log4cxx/logger.h>

namespace {

// The high bit makes this negative as an int32_t, so callers that test for a result below 0 see a
// failure.
const int32_t SESSION_UNKNOWN = static_cast<int32_t>(0x89007d09);  // 32009
// New sessions page nothing until boundary events say otherwise.
constexpr int32_t NORMAL_PAGING = 0;

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.ARM");
    return instance;
}

}  // namespace

ARM::ARM(Ref<IApplicationProfile> profile) : profile_(profile), uid_(new UID(UID_KIND)) {}

ARM::~ARM() {
    if (taskPager_) taskPager_->cleanup(false);
    if (commonDataPager_) commonDataPager_->cleanup(false);
    if (journal_) journal_->cleanup(false);
}

void ARM::init() { uid_->init(profile_); }

int32_t ARM::createSession(SessionRequest* request, const Ref<IVorCore2FrontEndSession>& frontEnd,
                           Ref<ISSN>& session) {
    return VOR_GUARDED([&]() -> int32_t {
        Ref<ISSN> created(new SSN(uid_->getId(), Ref<IARM>(this), frontEnd, NORMAL_PAGING, *request));
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            // Entered before init, so the id can already be looked up while init runs without
            // lock_.
            sessions_[created->getId()] = created;
        }
        // A session that fails to start must not stay in the table; the rethrow hands the error on
        // to the guard.
        try {
            created->init();
        } catch (...) {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            sessions_.erase(created->getId());
            throw;
        }
        // Reached only on success: after a failure the request is not freed here and the caller's
        // session reference is unchanged.
        deleteSessionRequest(request);
        session = created;
        return 0;
    });
}

int32_t ARM::getSession(uint32_t sessionId, Ref<ISSN>& session) {
    return VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = sessions_.find(sessionId);
        if (found == sessions_.end()) vor::throwError(SESSION_UNKNOWN, "", VOR_LOCATION, {toString(sessionId)});
        session = found->second;
        return 0;
    });
}

int32_t ARM::closeSession(uint32_t sessionId) {
    Ref<ISSN> session;
    int32_t result = getSession(sessionId, session);
    if (result < 0) return result;
    return VOR_GUARDED([&]() -> int32_t {
        // Closed outside lock_ and erased afterwards, so a session whose close throws can still be
        // found. The local reference keeps it alive past the erase.
        session->close();
        std::lock_guard<std::recursive_mutex> guard(lock_);
        sessions_.erase(sessionId);
        return 0;
    });
}

void ARM::connectionBroken(uint32_t sessionId) {
    LOG4CXX_DEBUG(logger(), "ARM::connectionBroken application <" << profile_->getApplicationName().c_str()
                                                                  << ">: the client of session <" << sessionId
                                                                  << "> is gone; the session goes on.");
}

int32_t ARM::connectionReestablished(uint32_t sessionId, const Ref<IVorCore2FrontEndSession>& frontEnd) {
    Ref<ISSN> session;
    const int32_t found = getSession(sessionId, session);
    if (found < 0) return found;
    return VOR_GUARDED([&]() -> int32_t {
        session->connectionReestablished(frontEnd);
        return 0;
    });
}

void ARM::lendInstance(const Ref<IVorTep>& instance) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    lent_ = instance;
}

void ARM::onMoreWork(const Ref<ISSN>& session) {
    Ref<IVorTep> instance;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // The copied reference keeps the instance alive even if lendInstance replaces lent_ during
        // addResource.
        instance = lent_;
    }
    if (!instance || !session) return;
    if (VOR_GUARDED([&]() -> int32_t {
            session->addResource(instance, false);
            return 0;
        }) < 0) {
        vor::logLastError(logger(), log4cxx::Level::getWarn());
        delete vor::takeLastError();
    }
}

void ARM::onSessionReadyToAbort(const Ref<ISSN>& session, int32_t) {
    if (!session) return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Erasing an id that closeSession has already removed does nothing.
    sessions_.erase(session->getId());
}

void ARM::raisePeak(time_t lastErrorTime) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The peak only moves forward: at 100, a time of 90 changes nothing and 120 becomes the new
    // peak.
    if (lastErrorTime > peak_) peak_ = lastErrorTime;
}

Ref<IPERequestAcceptor> ARM::getPagingManager(const ACE_CString& storeName) {
    // Both task stores share taskPager_, so whichever name is asked for first starts the manager
    // for both.
    if (storeName == "PagingTasksInput" || storeName == "PagingTasksOutput")
        return pagingManager(taskPager_, {"PagingTasksInput", "PagingTasksOutput"});
    if (storeName == "PagingCommonData") return pagingManager(commonDataPager_, {"PagingCommonData"});
    return Ref<IPERequestAcceptor>();
}

Ref<IPERequestAcceptor> ARM::pagingManager(Ref<IPERequestAcceptor>& manager, const std::vector<ACE_CString>& stores) {
    // Held through creation and startup, so two threads asking at once get the same manager, not
    // one each.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (manager) return manager;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IPERequestAcceptor> made = createPagingManager(stores, profile_);
        made->init();
        if (made->startup() < 0) return -1;
        // Stored only once startup has succeeded; a failure leaves the member null, and the next
        // request tries again.
        manager = made;
        return 0;
    });
    if (result < 0) {
        LOG4CXX_ERROR(logger(), "ARM::getPagingManager application <" << profile_->getApplicationName().c_str()
                                                                      << ">: the paging manager of "
                                                                      << stores.front().c_str() << " cannot start.");
        vor::logLastError(logger(), log4cxx::Level::getError());
        delete vor::takeLastError();
    }
    return manager;
}

Ref<IJERequestAcceptor> ARM::getJournalingManager() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (journal_) return journal_;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IJERequestAcceptor> made =
            createJournalingManager({"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"}, profile_);
        made->init();
        made->startup();
        // Set only after init and startup return without throwing, so after an exception journal_
        // stays null and a later call starts afresh.
        journal_ = made;
        return 0;
    });
    if (result < 0) {
        LOG4CXX_ERROR(logger(), "ARM::getJournalingManager application <" << profile_->getApplicationName().c_str()
                                                                          << ">: the journaling manager cannot start.");
        vor::logLastError(logger(), log4cxx::Level::getError());
        delete vor::takeLastError();
    }
    return journal_;
}
