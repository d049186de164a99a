/*
 * Runs one session from creation to close: its settings, its state, its task counters and the
 * instances working for it. A constructor only fills the object in. init() then either announces
 * the session to the client side at once or first queues a write of its common data or journal
 * record. Tasks that are given back return from running to the pending queue, and getSessionInfo()
 * and getTaskInfo() report on the same counters, queue and instance maps. Methods holding m_lock
 * call others that take it again, as close() does with changeState(), so the lock has to be
 * recursive.
 */
#include "servers/ork/sessions/OrkSession.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "common/filter/IVorFilter.h"
#include "base/KeloI18n.h"
#include "profile/SessionType.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"

#include <ace/OS_NS_strings.h>
#include <ace/OS_NS_sys_time.h>
#include <ace/OS_NS_time.h>
#include <log4cxx/logger.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace ssn_support;

namespace {

const char* const ORK_SESSION_COMMON_DATA_STORE = "PagingCommonData";
const char* const HISTORY_TABLE = "session";
// The selector of an instance's dump at level ALL.
constexpr int32_t DUMP_ALL = 6;

// Session records keep times as 32-bit seconds (they wrap in 2038).
int32_t orkSessionSeconds32(time_t seconds) { return static_cast<int32_t>(seconds); }

// A client's "sessionPriority" as a signed decimal number; 0 when it holds no digits.
long long priorityValue(const ACE_CString& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

// The table is indexed by the state number itself, so its order has to follow the enumeration from
// SessionOpen to SessionAborted. A number outside that range gives an empty string.
const char* sessionStateToString(int32_t state) {
    static const char* const names[] = {"Open", "Closed", "Suspended", "Aborted"};
    return state >= SessionOpen && state <= SessionAborted ? names[state] : "";
}

// Collects the settings in rising order of precedence without contacting the client side, which is
// left to init(). For the priority, with 500 from the session type, a client value of "20" gives
// 20, a client value of "0" falls back to 500, and a tag whose metadata says 900 gives 900 in
// either case.
SSN::SSN(uint32_t id, const Ref<IARM>& arm, const Ref<IVorCore2FrontEndSession>& frontEnd, int32_t pagingMode,
         const SessionRequest& request)
    : m_core2FEPtr(frontEnd),
      m_name(request.name),
      m_type(request.type),
      m_createTime(ACE_OS::time()),
      m_lastActivityTime(m_createTime),
      m_id(id),
      m_arm(arm),
      m_resultsAsync(request.sendAsap),
      m_pagingMode(pagingMode) {
    // Checked before anything else because the rest of the constructor, and logPrefix() too, goes
    // through m_arm. No common data has been taken over yet, so throwing here leaves no block
    // unreleased.
    if (!m_arm) {
        VOR_ASSERT(arm != 0);
        vor::throwError(SESSION_NOT_ARM, "", VOR_LOCATION);
    }
    Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
    m_taskRetryLimit = static_cast<int32_t>(profile->getTaskRetryLimit(m_type));
    m_abortSessionIfTaskFail = profile->isAbortSessionIfTaskFail(m_type);
    m_priority = static_cast<int32_t>(profile->getSessionPriority(m_type));
    m_recoverable = profile->isSessionRecoverable(m_type);
    m_taskHistory = taskHistoryOf(profile->getPersistTaskHistory(m_type));

    if (request.commonData.size() != 0) {
        // duplicate() shares the request's bytes and raises their reference count instead of
        // copying them. The session owns this one reference and gives it back in the destructor,
        // or earlier in getCommonData().
        m_commonData = const_cast<ACE_Message_Block&>(request.commonData).duplicate();
        m_hasCommonData = true;
        m_statistics.commonDataSize = request.commonData.total_length();
    }
    // Has to follow the profile reads above, since a client's priority overwrites the one from the
    // session type.
    applyAttributes(request.attributes);

    // Reached with an empty name when the client sent none or sent an empty one; the session
    // type's service is used in both cases.
    if (m_serviceName.length() == 0) {
        m_serviceName = profile->getSessionServiceName(m_type);
        LOG4CXX_DEBUG(ssn_support::logger(), logPrefix("SSN::SSN") << "service name got from app profile <"
                                                      << m_serviceName.c_str() << ">.");
    }
    // Zero stands for "no usable client priority": the client sent 0, a text without digits or a
    // value out of range. applyClientPriority() has then overwritten the value read above, so it
    // is fetched again.
    if (m_priority == 0) {
        m_priority = static_cast<int32_t>(profile->getSessionPriority(m_type));
        LOG4CXX_DEBUG(ssn_support::logger(), logPrefix("SSN::SSN") << "session priority got from app profile <"
                                                      << m_priority.load() << ">.");
    }
    // The tag's metadata wins over the client's attribute, which wins over the session type.
    Ref<SessionMetadataConfig> metadata;
    // A tag without metadata, without a priority or with priority 0 leaves the value chosen so far
    // in place.
    uint32_t tagPriority = 0;
    if (m_tag.length() != 0 && profile->findSessionMetadataConfig(m_tag, metadata) && metadata &&
        metadata->getPriority(tagPriority) && tagPriority != 0)
        m_priority = static_cast<int32_t>(tagPriority);
}

// Sets just the arm, the paging mode and the journal cookie. The profile's settings depend on the
// session type, which is not known here, so nothing is read from the profile and the remaining
// fields are left to their own initialization.
SSN::SSN(int64_t journalCookie, const Ref<IARM>& arm, int32_t pagingMode)
    : m_arm(arm), m_pagingMode(pagingMode), m_journalCookie(journalCookie) {
    if (!m_arm) {
        VOR_ASSERT(arm != 0);
        vor::throwError(SESSION_NOT_ARM, "", VOR_LOCATION);
    }
}

// Releasing the common data drops the session's own reference. Blocks handed out by
// getCommonData() hold references of their own, so their bytes outlive the session until those
// holders release them.
SSN::~SSN() {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::~SSN Entered ... m_id: <" << m_id << ">");
    m_arm = nullptr;
    m_core2FEPtr = nullptr;
    m_teps.m_activeTeps.clear();
    m_teps.m_idleTeps.clear();
    m_teps.m_waMap.clear();
    m_updates.clear();
    if (m_commonData) m_commonData->release();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::~SSN Finished ....");
}

// Reads the application name through m_arm, so it cannot be used once the destructor has cleared
// that reference.
ACE_CString SSN::logPrefix(const char* operation) {
    return ACE_CString(operation) + " application <" + getApplicationName() + " >," + "session id <" +
           toString(m_id) + ">,";
}

// Names and values are paired by position, and entries beyond the shorter list are ignored, as are
// names not tested here. When a name occurs twice, the later value wins.
void SSN::applyAttributes(const AttributeList& attributes) {
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i) {
        const ACE_CString& name = attributes.names[i];
        const ACE_CString& value = attributes.values[i];
        if (name == attributeNames::submissionUser) {
            m_submissionUser = value;
        } else if (name == attributeNames::sessionTag) {
            m_tag = value;
        } else if (name == attributeNames::sessionPriority) {
            applyClientPriority(value);
        } else if (name == attributeNames::serviceName) {
            // The flag makes init() check the service name against the profile. It is set even for
            // an empty value, in which case the name that init() checks is the one the constructor
            // took from the session type.
            m_serviceNameSetByClient = true;
            m_serviceName = value;
            LOG4CXX_DEBUG(ssn_support::logger(), logPrefix("SSN::SSN") << "client try to set service name as <" << value.c_str()
                                                          << ">");
        }
    }
}

// Priorities run from 1 to 10000 on every other path; a value outside them
// counts as none, so the session type's priority applies.
void SSN::applyClientPriority(const ACE_CString& text) {
    // The range is tested on the 64-bit value, before narrowing. "4294967301" would become 5 as a
    // 32-bit number and pass for a valid priority; here it is refused. A text too long even for 64
    // bits is clamped by strtoll and falls outside the range as well.
    const long long value = priorityValue(text);
    if (value != 0 && (value < LOWEST_PRIORITY || value > HIGHEST_PRIORITY)) {
        LOG4CXX_WARN(ssn_support::logger(), logPrefix("SSN::SSN") << "client priority <" << text.c_str() << "> is outside "
                                                     << LOWEST_PRIORITY << " to " << HIGHEST_PRIORITY
                                                     << "; the session type's priority applies.");
        // Zero is the mark on which the constructor falls back to the session type's priority.
        m_priority = 0;
        return;
    }
    m_priority = static_cast<int32_t>(value);
    LOG4CXX_DEBUG(ssn_support::logger(), logPrefix("SSN::SSN") << "service priority is override by the client with <"
                                                  << text.c_str() << ">.");
}

// Takes one of three roads. With common data, a recoverable or paging session has that data
// written first. A recoverable session without common data goes to the journal. Any other session
// is announced directly, including a paging one that has no common data to write. It passes
// references to this session to other objects, so it runs as a step after construction.
void SSN::init() {
    Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
    if (m_serviceNameSetByClient) {
        // Refused before anything is queued or announced, so an unknown service leaves no request
        // behind.
        if (!profile->hasService(m_serviceName))
            vor::throwError(SERVICE_UNKNOWN, "", VOR_LOCATION, {getApplicationName(), m_serviceName});
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::init application <" << getApplicationName().c_str() << " >,session id <"
                                                          << m_id << ">,serviceName is overridden by the client with <"
                                                          << m_serviceName.c_str() << ">.");
    }
    bool paging;
    {
        // Modes 1 and 2 both write the common data to its store; they differ later, in
        // getCommonData(), where mode 2 may also drop the copy in memory. The lock is let go
        // before the stores are called.
        std::lock_guard<SessionLock> guard(m_lock);
        paging = m_pagingMode == 1 || m_pagingMode == 2;
    }
    const bool withCommonData = hasCommonData();
    if ((m_recoverable || paging) && withCommonData) {
        // The common data goes to its store first; the session is announced once it is written.
        Ref<IPERequestAcceptor> pager = getPagingManager(ORK_SESSION_COMMON_DATA_STORE);
        // Starts as a failure, so that a missing pager takes the same logged path below as a
        // refused write.
        int32_t result = -1;
        if (pager) {
            bool fits = true;
            const uint32_t size = static_cast<uint32_t>(m_statistics.commonDataSize);
            // The size refuses the session only when the check itself succeeded and said no. If
            // the check fails, its answer is disregarded and the write is still attempted.
            if (pager->preValidatePagingRequest(ORK_SESSION_COMMON_DATA_STORE, size, fits) >= 0 && !fits)
                vor::throwError(COMMON_DATA_TOO_LARGE, "", VOR_LOCATION, {getApplicationName(), toString(m_id)});
            // Clears an error the size check may have left, so that the log below cannot report it
            // as the reason for a failed write. takeLastError() hands over ownership, hence the
            // delete.
            delete vor::takeLastError();
            int64_t requestId = 0;
            result = pager->requestWrite(Ref<IPagable>(this), requestId, true);
        }
        if (result < 0) {
            LOG4CXX_ERROR(ssn_support::logger(), "SSN::init session id <" << m_id << "> common data not queued for writing.");
            vor::logLastError(ssn_support::logger(), log4cxx::Level::getError());
            delete vor::takeLastError();
        }
    } else if (m_recoverable) {
        // Announced once the journal holds the session.
        Ref<IJERequestAcceptor> journal = getJournalingManager();
        // A missing journal counts as a refused request and is logged in the same way.
        int32_t result = journal ? journal->queueRequest(Ref<IJournalable>(this), true) : -1;
        if (result < 0) {
            LOG4CXX_ERROR(ssn_support::logger(), "SSN::init session id <" << m_id << "> not queued for journaling.");
            vor::logLastError(ssn_support::logger(), log4cxx::Level::getError());
            delete vor::takeLastError();
        }
    } else {
        // Nothing has to be stored first, so the client hears of the session before init()
        // returns. If the client side refuses, the exception from announce() leaves through
        // init().
        announce();
    }
}

// Tells the client side once that the session exists. On a refusal it detaches that side under the
// lock, ends it outside the lock and throws the refusal's error to the caller.
void SSN::announce() {
    AttributeList attributes;
    attributes.names.push_back(attributeNames::recoverable);
    attributes.values.push_back(m_recoverable ? "true" : "false");
    std::unique_ptr<IVorErrorInfo> error;
    Ref<IVorCore2FrontEndSession> refused;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        // A repeated call does nothing, and neither does a call after close() has dropped the
        // client side.
        if (m_sessionCreatedSent || !m_core2FEPtr) return;
        // The call and the flag share one hold of the lock, so two threads arriving together
        // cannot both announce the session.
        if (m_core2FEPtr->sessionCreated(Ref<ISSN>(this), attributes) >= 0) {
            VOR_LOG_ALL(ssn_support::logger(), "SSN::init Session Created sent to SDK: Session Id: <" << m_id << ">");
            m_sessionCreatedSent = true;
            return;
        }
        // Taken right after the refusal, before later calls can replace it. If the client side
        // left no error, a general one is made, because both endClientSide() and the rethrow below
        // need one.
        error.reset(vor::takeLastError());
        if (!error) error.reset(new VorErrorInfo(vor::UNKNOWN_EXCEPTION, VOR_LOCATION, "", "", vor::ArgList()));
        refused = takeClientSide();
    }
    // Ended, and let go of, without the session's lock: ending the client's
    // side waits for a call being handed to it, which may wait for this lock.
    endClientSide(refused, error.get());
    // Drops this reference before the exception starts on its way. The error stays owned by the
    // unique_ptr until release() passes it to rethrowError().
    refused = nullptr;
    vor::rethrowError(error.release());
}

// The total covers running and finished tasks but not pending ones. With 2 running, 5 done, 1
// error, none canceled and 4 pending the text is 'total=8;done=5;pending=4;error=1;cancelled=0',
// quotes included. The finished counts are read once into locals, so the printed parts agree with
// the total. changeState() calls this with the lock held.
ACE_CString SSN::statisticsText() {
    const int32_t done = m_numDone, error = m_numError, canceled = m_numCanceled;
    const int32_t total = m_numRunning + error + canceled + done;
    return ACE_CString("'total=") + toString(total) + ";done=" + toString(done) + ";pending=" +
           toString(m_pendQ.size()) + ";error=" + toString(error) + ";cancelled=" + toString(canceled) + "'";
}

// An open session may be suspended, closed or aborted; a suspended one may be reopened, closed or
// aborted. Closed and aborted are final, and a change to the state already held is refused too, so
// a second suspend throws.
void SSN::changeState(int32_t newState) {
    std::lock_guard<SessionLock> guard(m_lock);
    const bool allowed =
        (m_state == SessionOpen && (newState == SessionClosed || newState == SessionSuspended ||
                                    newState == SessionAborted)) ||
        (m_state == SessionSuspended && (newState == SessionOpen || newState == SessionClosed ||
                                         newState == SessionAborted));
    if (!allowed)
        vor::throwError(STATE_CHANGE_REFUSED, "", VOR_LOCATION,
                        {sessionStateToString(m_state), sessionStateToString(newState)});
    // Written before the assignment below, because the record names both the old state and the new
    // one.
    audit(AUDIT_STATE_CHANGED, [&] { return vor::ArgList{toString(m_id), sessionStateToString(m_state), sessionStateToString(newState),
                                m_reason, statisticsText(), toString(getNumTeps())}; });
    m_state = newState;
}

// Ends an open or suspended session. The state check and change come first and may throw, so a
// refused close leaves the client side, the end time and the tasks as they were.
void SSN::close() {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::close Entered:  Session id: <" << m_id << ">");
    std::lock_guard<SessionLock> guard(m_lock);
    // Tested here although changeState() would refuse as well, so that closing a finished session
    // reports SESSION_COMPLETE with its id and not a refused state change.
    if (m_state == SessionClosed || m_state == SessionAborted)
        vor::throwError(SESSION_COMPLETE, "", VOR_LOCATION, {toString(m_id), sessionStateToString(m_state)});
    changeState(SessionClosed);
    // From here on getFrontEnd() returns null and a late announce() returns without sending.
    m_core2FEPtr = nullptr;
    m_endTime = ACE_OS::time();
    cleanup(true);
    if (log4cxx::Logger::isDebugEnabledFor(ssn_support::logger())) dump();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::close Finished:  Session id: <" << m_id << ">");
}

// Returns a reference of its own that the caller has to release. Null means either that the
// session has no common data or that the copy in memory was dropped; hasCommonData() tells the two
// apart, since it stays true in the second case.
ACE_Message_Block* SSN::getCommonData() {
    std::lock_guard<SessionLock> guard(m_lock);
    if (!m_hasCommonData || !m_commonData) return nullptr;
    ACE_Message_Block* copy = m_commonData->duplicate();
    // In the most sparing paging mode a stored copy is read back when needed;
    // it stays while other bindings than the asking one still need it.
    if (m_pagingMode == 2 && m_commonDataCookie != NO_COOKIE && m_binding <= 1) {
        // The duplicate has to be made before this release, or the last reference could go and
        // take the bytes with it. In mode 2 with a stored copy and one binding, the first call
        // returns the block and the next one returns null.
        m_commonData->release();
        m_commonData = nullptr;
    }
    return copy;
}

// Returns a reference taken under the lock, so the client side stays alive for the caller even if
// close() drops the session's own reference meanwhile.
Ref<IVorCore2FrontEndSession> SSN::getFrontEnd() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_core2FEPtr;
}

int64_t SSN::getCommonDataCookie() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_commonDataCookie;
}

int32_t SSN::getPriority() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_priority;
}

// Looked up in the profile at each call, unlike the priority, which the session keeps. A session
// type the profile does not know counts as 0.
int32_t SSN::getMinServices() {
    std::lock_guard<SessionLock> guard(m_lock);
    const SessionType* type = m_arm->getApplicationProfile()->getSessionType(m_type);
    return type ? static_cast<int32_t>(type->getMinServices()) : 0;
}

Ref<IPERequestAcceptor> SSN::getPagingManager(const ACE_CString& storeName) {
    return m_arm->getPagingManager(storeName);
}

Ref<IJERequestAcceptor> SSN::getJournalingManager() { return m_arm->getJournalingManager(); }

HistoryManager* SSN::getHistoryManager() { return m_arm->getHistoryManager(); }

const ACE_CString& SSN::getApplicationName() { return m_arm->getApplicationName(); }

int32_t SSN::getHistoryTableName(ACE_CString& tableName) {
    tableName = HISTORY_TABLE;
    return 0;
}

int32_t SSN::getNumQueued() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_pendQ.size();
}

// The count takes the session's lock itself: the policy asks on every submission.
int32_t SSN::getNumTeps() { return static_cast<int32_t>(m_teps.count()); }

time_t SSN::getCreateTime() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_createTime;
}

int32_t SSN::getState() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_state;
}

// Adds numJournaledPendingTasks to the tasks in the queue, while getNumQueued() counts the queue
// alone: with 3 queued and 40 journaled this gives 43 and the other 3.
int32_t SSN::getNumPending() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_pendQ.size() + static_cast<int32_t>(numJournaledPendingTasks);
}

time_t SSN::getLastErrorTime() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_lastErrorTime;
}

time_t SSN::getAbortTime() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_abortTime;
}

bool SSN::hasCommonData() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_hasCommonData;
}

bool SSN::isComplete() {
    std::lock_guard<SessionLock> guard(m_lock);
    return isCompleteLocked();
}

bool SSN::isSuspended() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_state == SessionSuspended;
}

bool SSN::isAborted() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_state == SessionAborted;
}

bool SSN::isClosed() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_state == SessionClosed;
}

bool SSN::isOpen() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_state == SessionOpen;
}

// Puts a task that was counted as running back among the pending ones. The caller has to pass a
// task that is not null and is included in m_numRunning, as neither is checked here.
void SSN::requeueTask(const Ref<ITask>& task) {
    std::lock_guard<SessionLock> guard(m_lock);
    // Not a failure: no rerun mark, and the time it ran is run time.
    const ACE_Time_Value started = task->getStartTime();
    // A zero start means the task has not begun to run. Without the test, the whole time since the
    // clock's epoch would be added as run time.
    if (started != ACE_Time_Value::zero) m_statistics.runTime += ACE_OS::gettimeofday() - started;
    task->resetForRerun();
    // The count and the queue change under one hold of the lock, so code reading both under it
    // does not find the task in neither place or in both.
    --m_numRunning;
    enqueuePendingTask(task, true);
}

// Takes the line from its caller, so that the assertion and the exception point to the check that
// failed. It ends by throwing, which is why callers go on to use the task without another test.
void SSN::missingTask(long line) {
    // The assertion names this unit, as every caller of the session reads it.
    vor::assertFailed("task != 0", "OrkSession", line);
    vor::throwError(TASK_MISSING, "", vor::location(__FILE__, line));
}

// Fills the record under one hold of the lock, so that state, counts and times belong together.
// Returns false, with the record untouched, when the filter rejects the session; a null filter
// accepts it.
bool SSN::getSessionInfo(IVorFilter* filter, SessionInfo& info) {
    std::lock_guard<SessionLock> guard(m_lock);
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::getSessionInfo Entered:  Session id: <" << m_id << ">");
    if (filter) {
        // The filter judges the values it is given here, so they have to be set before evaluate()
        // runs.
        filter->setString("appName", getApplicationName().c_str());
        filter->setString("state", sessionStateToString(m_state));
        filter->setString("sessionId", toString(m_id).c_str());
        filter->setString("userName", m_submissionUser.c_str());
        filter->setString("sessionTag", m_tag.c_str());
        // A tag compares with its case.
        filter->setNumber("sessionTag", 0);
        if (!filter->evaluate()) return false;
    }
    Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
    // The running time counts the runs still going on.
    ACE_Time_Value runTime = m_statistics.runTime;
    // One reading of the clock serves every running task. The sum is built in a local copy, so
    // asking twice does not count a run twice. With 100 seconds recorded and two tasks running for
    // 5 and 7 seconds, 112 is reported and 100 stays recorded.
    const ACE_Time_Value now = ACE_OS::gettimeofday();
    for (const auto& entry : m_teps.m_activeTeps) {
        std::vector<Ref<ITask>> tasks;
        entry.second->getTaskList(tasks);
        for (const Ref<ITask>& task : tasks) {
            if (!task) missingTask(__LINE__);
            if (task->getState() == TaskRunning) runTime += now - task->getStartTime();
        }
    }
    info.sessionId = m_id;
    info.state = sessionStateToString(m_state);
    info.priority = static_cast<uint32_t>(m_priority.load());
    info.pendTasks = static_cast<uint32_t>(getNumPending());
    info.runTasks = static_cast<uint32_t>(m_numRunning.load());
    info.doneTasks = static_cast<uint32_t>(m_numDone.load());
    info.errTasks = static_cast<uint32_t>(m_numError.load());
    info.cancelTasks = static_cast<uint32_t>(m_numCanceled.load());
    info.createTime = orkSessionSeconds32(m_createTime);
    info.endTime = orkSessionSeconds32(m_endTime);
    info.numInstances = getNumTeps();
    info.sessionName = m_name;
    info.appName = getApplicationName();
    info.consumer = profile->getConsumerId();
    info.userName = m_submissionUser;
    info.service = m_serviceName;
    info.comment = m_reason;
    // The retry limit and the abort setting come from the profile at the time of asking, not from
    // the copies the constructor kept in m_taskRetryLimit and m_abortSessionIfTaskFail.
    info.retryLimit = static_cast<int32_t>(profile->getTaskRetryLimit(m_type));
    info.failIfTaskFail = profile->isAbortSessionIfTaskFail(m_type);
    info.recoverable = m_recoverable;
    info.persistSessionHistory = profile->getPersistSessionHistory(m_type);
    info.persistTaskHistory = profile->getPersistTaskHistory(m_type);
    info.sessionType = m_type;
    info.lastTaskErrorTime = orkSessionSeconds32(m_lastErrorTime);
    info.sessionTag = m_tag;
    info.sessionRetryLimit = static_cast<int32_t>(profile->getSessionRetryLimit(m_type));
    info.totNumRerunTask = m_statistics.reruns;
    // sec() drops the fraction, so 12.9 seconds are reported as 12; the same holds for the run and
    // wait times below.
    info.totTaskRerunTime = static_cast<int64_t>(m_statistics.rerunTime.sec());
    info.totRunTime = static_cast<int64_t>(runTime.sec());
    info.totInputMsgSize = m_statistics.inputBytes;
    info.totOutputMsgSize = m_statistics.outputBytes;
    info.commonDataSize = m_statistics.commonDataSize;
    info.totTaskWaitTime = static_cast<int64_t>(m_statistics.pendingTime.sec());
    info.hostPidPairs = hostPidPairsText();
    info.instanceHosts = instanceHostsText();
    dump();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::getSessionInfo Finished:  Session id: <" << m_id << ">  with true");
    return true;
}

// Picks the tasks by the filter's literals: a task id comes first, then a state, and without
// either the whole session is walked. maxCount limits the walks but not the lookup by id.
void SSN::getTaskInfo(IVorFilter* filter, int32_t maxCount, TaskInfoList& records) {
    const char* taskIdText = filter ? filter->findLiteral("taskId") : nullptr;
    const char* stateText = filter ? filter->findLiteral("state") : nullptr;
    const ACE_CString taskId(taskIdText ? taskIdText : "");
    const ACE_CString state(stateText ? stateText : "");
    int32_t remaining = maxCount;
    std::lock_guard<SessionLock> guard(m_lock);
    if (taskId.length() != 0) {
        Ref<ITask> task;
        findTask(toUnsigned(taskId), task);
        // An id that finds no task raises the missing-task error instead of returning an empty
        // list.
        if (!task) missingTask(__LINE__);
        task->getTaskInfo(filter, records);
        return;
    }
    if (state.length() != 0) {
        // A state that names none of the others lists the canceled tasks.
        Walk walk = CanceledWalk;
        if (ACE_OS::strcasecmp(state.c_str(), "Pending") == 0)
            walk = PendingWalk;
        else if (ACE_OS::strcasecmp(state.c_str(), "Running") == 0)
            walk = RunningWalk;
        else if (ACE_OS::strcasecmp(state.c_str(), "Done") == 0)
            walk = DoneWalk;
        else if (ACE_OS::strcasecmp(state.c_str(), "Error") == 0)
            walk = ErrorWalk;
        walkTasks(walk, filter, remaining, records);
        return;
    }
    // The walks share one remaining count, finished tasks first and pending ones last. With a
    // limit of 3, 2 done and 4 failed tasks, both done tasks and one failed task are asked for
    // their records; the next failed one finds the count used up and ends the loop.
    for (Walk walk : {DoneWalk, ErrorWalk, CanceledWalk, RunningWalk, PendingWalk})
        if (remaining <= 0 || !walkTasks(walk, filter, remaining, records)) break;
}

// Visits the tasks of one kind and returns false once the count runs out, which tells the caller
// to stop. The caller has to hold the session's lock, as the maps and the queue are read directly.
bool SSN::walkTasks(Walk walk, IVorFilter* filter, int32_t& remaining, TaskInfoList& records) {
    // Takes one from the count; false when none was left.
    auto take = [&remaining]() { return remaining-- >= 1; };
    if (walk == DoneWalk || walk == ErrorWalk || walk == CanceledWalk) {
        const TaskState wanted = walk == DoneWalk ? TaskDone : walk == ErrorWalk ? TaskError : TaskCanceled;
        for (const auto& entry : m_doneTasks) {
            const Ref<ITask>& task = entry.second;
            if (!task) missingTask(__LINE__);
            // Tasks that ended in another state share this map; they are passed over before the
            // count is touched, so they use none of it.
            if (task->getState() != wanted) continue;
            if (!take()) return false;
            task->getTaskInfo(filter, records);
        }
    } else if (walk == RunningWalk) {
        for (const auto& entry : m_teps.m_activeTeps) {
            std::vector<Ref<ITask>> tasks;
            entry.second->getTaskList(tasks);
            for (const Ref<ITask>& task : tasks) {
                if (!task) missingTask(__LINE__);
                if (!take()) return false;
                if (task->getState() == TaskRunning) task->getTaskInfo(filter, records);
            }
        }
    } else {
        // Lists the tasks in the queue alone, so getNumPending(), which adds the journaled ones,
        // can be higher than the number of records.
        std::vector<Ref<ITask>> tasks;
        m_pendQ.copyAll(tasks);
        for (const Ref<ITask>& task : tasks) {
            if (!task) missingTask(__LINE__);
            if (!take()) return false;
            task->getTaskInfo(filter, records);
        }
    }
    return true;
}

ACE_CString SSN::hostPidPairsText() {
    std::lock_guard<SessionLock> guard(m_lock);
    ACE_CString pairs;
    // Each entry is put in front of the text so far, which reverses the order: the entries h1 with
    // 12 and then h2 with 34 give "h2|34;h1|12;".
    for (const auto& failed : m_failedTeps) pairs = failed.first + "|" + failed.second + ";" + pairs;
    return pairs;
}

// Writes host, busy count and idle count for each host. Two active and one idle instance on a,
// plus one waiting on b, give "a|2|1;b|0|1;". An instance without a lease is counted under an
// empty host name.
ACE_CString SSN::instanceHostsText() {
    std::lock_guard<SessionLock> guard(m_lock);
    // Busy and idle instances by host, in host order.
    std::map<std::string, std::pair<uint32_t, uint32_t>> byHost;
    const auto count = [&](const SessionTeps::TepMap& teps, bool busy) {
        for (const auto& entry : teps) {
            Ref<IXrmRes> lease = entry.second ? entry.second->getXrmRes() : Ref<IXrmRes>();
            std::pair<uint32_t, uint32_t>& counts = byHost[lease ? lease->getName().c_str() : ""];
            ++(busy ? counts.first : counts.second);
        }
    };
    count(m_teps.m_activeTeps, true);
    count(m_teps.m_idleTeps, false);
    // Waiting instances go into the idle figure, as the text has no column for them.
    count(m_teps.m_waMap, false);
    ACE_CString text;
    for (const auto& [host, counts] : byHost)
        text += (host + "|" + std::to_string(counts.first) + "|" + std::to_string(counts.second) + ";").c_str();
    return text;
}

void SSN::dump() {
    std::lock_guard<SessionLock> guard(m_lock);
    const size_t idle = m_teps.m_idleTeps.size();
    const size_t active = m_teps.m_activeTeps.size();
    const size_t waiting = m_teps.m_waMap.size();
    LOG4CXX_DEBUG(ssn_support::logger(), "");
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::dump stats: SSN Id: <"
                                << m_id << "> state: <" << sessionStateToString(m_state) << "> numPendig: <"
                                << getNumPending() << "> numRunning: <" << m_numRunning.load()
                                << "> numDoneNotConfirmed:  <" << m_doneTasks.size() << "> numDone:  <"
                                << m_numDone.load() << "> numCancel: <" << m_numCanceled.load() << "> numError: <"
                                << m_numError.load() << "> Idle: <" << idle << "> Active: <" << active
                                << "> Waiting: <" << waiting << "> Total: <" << idle + active + waiting << ">");
    // The instances write their own dumps at the most detailed log level alone; otherwise their
    // three counts in the line above have to do.
    if (vor::allEnabled(ssn_support::logger())) {
        for (const SessionTeps::TepMap* teps :
             {&m_teps.m_activeTeps, &m_teps.m_idleTeps, &m_teps.m_waMap})
            for (const auto& entry : *teps) entry.second->dump(DUMP_ALL);
    }
    LOG4CXX_DEBUG(ssn_support::logger(), "");
}

// Records the start of a run. Both arguments are checked first, before the instance is asked
// anything or a statistic changes.
void SSN::onTaskDispatched(const Ref<ITask>& task, const Ref<IVorTep>& tep) {
    if (!task) missingTask(__LINE__);
    if (!tep) {
        VOR_ASSERT(tep != 0);
        vor::throwError(INSTANCE_MISSING, "", VOR_LOCATION);
    }
    // Asked of the instance before the session's lock, which every other
    // dispatch and result of the session waits for: the instance's answers
    // take its own lock.
    const int32_t servicePid = tep->getServicePid(m_serviceName);
    // Held until the method returns, because host may refer to a name inside the lease and is
    // still read for the audit record.
    const Ref<IXrmRes> lease = tep->getXrmRes();
    // Static, so that host can refer to an empty name that outlives the expression when there is
    // no lease.
    static const ACE_CString noHost;
    const ACE_CString& host = lease ? lease->getName() : noHost;
    std::lock_guard<SessionLock> guard(m_lock);
    // The start is recorded under the lock together with the rerun count and the waiting time, so
    // getSessionInfo() sees them change as one.
    const TaskRunStart start = task->beginRun(servicePid, host, ACE_OS::gettimeofday());
    if (start.rerun) ++m_statistics.reruns;
    // A task waits only until its first start.
    m_statistics.pendingTime += start.waited;
    audit(AUDIT_TASK_STARTED, [&] { return vor::ArgList{toString(task->getId()), host, getApplicationName(), toString(m_id)}; });
}

// Compares without regard to case. Any text other than "none" and "all", an empty one included,
// means that just the errors are kept.
SSN::TaskHistory SSN::taskHistoryOf(const ACE_CString& setting) {
    if (ACE_OS::strcasecmp(setting.c_str(), "none") == 0) return TaskHistory::None;
    return ACE_OS::strcasecmp(setting.c_str(), "all") == 0 ? TaskHistory::All : TaskHistory::ErrorsOnly;
}

// A task in error is logged unless the history is switched off; other tasks, and a null one, need
// the setting "all".
bool SSN::isTaskHistoryLogged(const Ref<ITask>& task) {
    if (m_taskHistory == TaskHistory::None) return false;
    if (task && task->isError()) return true;
    return m_taskHistory == TaskHistory::All;
}

// Takes the instance off the active ones and puts its unfinished task back among the pending. If
// the session is already complete, nothing changes. If there is no task, or the task has finished,
// the instance is still removed but the counters and the queue stay as they are.
void SSN::onSuspendTask(const Ref<IVorTep>& tep, const Ref<ITask>& task) {
    if (!tep) missingTep(__LINE__);
    const ACE_CString tepId = tep->getTepId();
    const ACE_CString taskPart = task ? ACE_CString("> taskId: <") + toString(task->getId()) : ACE_CString();
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onSuspendTask Entered, Session id: <" << m_id << taskPart.c_str() << "> tepId: "
                                                                        << tepId.c_str() << "> numRunning: <"
                                                                        << m_numRunning << ">");
    std::lock_guard<SessionLock> guard(m_lock);
    if (isComplete()) {
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onSuspendTask Finished:  Session id: <" << m_id << "> completed.");
        return;
    }
    // Comes before the checks of the task, because the instance stops being active whether or not
    // it has something to give back.
    m_teps.removeActive(tep);
    if (!task) {
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onSuspendTask Finished:  Session id: <" << m_id << "> no task running");
        return;
    }
    // A finished task must not go back to the queue, where it would be run a second time.
    if (task->isComplete()) {
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onSuspendTask Finished:  Session id: <" << m_id << "> already complete");
        return;
    }
    // Not a failure: no rerun mark, and the time it ran is run time.
    const ACE_Time_Value started = task->getStartTime();
    // A run from 10:00:05 to a suspension at 10:00:12 adds 7 seconds. A task with no start time
    // adds nothing.
    if (started != ACE_Time_Value::zero) m_statistics.runTime += ACE_OS::gettimeofday() - started;
    task->resetForRerun();
    enqueuePendingTask(task, true);
    // Lowered just for a task that was put back; the early returns above leave the count alone.
    --m_numRunning;
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onSuspendTask Finished, Session id: <"
                                << m_id << "> taskId: <" << task->getId() << "> tepId: " << tepId.c_str()
                                << "> numRunning: <" << m_numRunning << ">");
}
