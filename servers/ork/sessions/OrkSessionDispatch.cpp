// Instance binding and task dispatch of the session object: the instances
// lent to the session in its active, idle and waiting maps, handing tasks to
// them, and giving them back.
#include "servers/ork/sessions/OrkSession.h"

#include "servers/ork/sessions/OrkOutput.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"
#include "base/VorLog.h"

using namespace ssn_support;

namespace {

// The failed-instance list keeps the newest pairs, this many.
constexpr size_t FAILED_TEPS_KEPT = 5;

}  // namespace

void SSN::missingTep(long line) {
    vor::assertFailed("tep != 0", "OrkSession", line);
    vor::throwError(INSTANCE_MISSING, "", vor::location(__FILE__, line));
}

void SSN::missingTaskSession(long line) {
    vor::assertFailed("ssn != 0", "OrkSession", line);
    vor::throwError(TASK_SESSION_MISSING, "", vor::location(__FILE__, line));
}

bool SSN::getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, bool& tepRemoved, bool removeTepIfIdle) {
    if (!tep) missingTep(__LINE__);
    const ACE_CString& tepId = tep->getTepId();
    std::lock_guard<SessionLock> guard(m_lock);
    tepRemoved = false;
    if (m_state == SessionOpen) {
        // An instance two or more updates behind is sent the next one first.
        const int64_t next = static_cast<int64_t>(tep->getContextSeqNum()) + 1;
        bool waitForAck = false;
        if (next < static_cast<int64_t>(m_updates.nextNumber()) &&
            dispatchSessionUpdate(tep, static_cast<uint32_t>(next), waitForAck) && waitForAck) {
            m_teps.removeActive(tep);
            m_teps.addWaiting(tep);
        }
        if (waitForAck) {
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::getNextTask Session id: <" << m_id << "> tepId: <" << tepId.c_str()
                                                                     << "> with false because of common data update.");
            return false;
        }
        if (m_pendQ.takeFront(task)) {
            if (!task) missingTask(__LINE__);
            m_teps.addActive(tep);
            ++m_numRunning;
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::getNextTask Session id: <" << m_id << "> tepId: <" << tepId.c_str()
                                                                     << "> taskId: <" << task->getId()
                                                                     << "> with true");
            return true;
        }
    }
    if (removeTepIfIdle) {
        tepRemoved = m_teps.removeActive(tep);
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::getNextTask Session id: <" << m_id << "> tepId: <" << tepId.c_str()
                                                                 << "> with false removed from ssn");
    } else {
        moveActiveResourceToIdle(tep);
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::getNextTask Session id: <" << m_id << "> tepId: <" << tepId.c_str()
                                                                 << "> with false, moved to Idle");
    }
    return false;
}

bool SSN::takeQueuedTask(const Ref<IVorTep>& tep, Ref<ITask>& task) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    // One behind on the session's updates is sent them by getNextTask, once
    // it has run what it holds.
    if (m_state != SessionOpen || static_cast<int64_t>(tep->getContextSeqNum()) + 1 <
                                      static_cast<int64_t>(m_updates.nextNumber()))
        return false;
    if (!m_pendQ.takeFront(task)) return false;
    if (!task) missingTask(__LINE__);
    m_teps.addActive(tep);
    ++m_numRunning;
    return true;
}

bool SSN::parkIdleTep(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    // Under the lock that every submission queues its task under: a task
    // queued after this finds the instance manager idle.
    std::lock_guard<SessionLock> guard(m_lock);
    if (m_state != SessionOpen || !m_pendQ.isEmpty() || m_teps.m_activeTeps.count(tep->getTepId()) == 0)
        return false;
    moveActiveResourceToIdle(tep);
    return true;
}

bool SSN::unparkIdleTep(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    if (!m_teps.removeIdle(tep)) return false;
    m_teps.addActive(tep);
    return true;
}

bool SSN::findAndExecuteTask(const Ref<IVorTep>& tep, bool& tepRemoved, bool removeTepIfIdle) {
    Ref<ITask> task;
    if (!getNextTask(tep, task, tepRemoved, removeTepIfIdle)) return false;
    return executeTask(tep, task, tepRemoved, removeTepIfIdle);
}

bool SSN::executeTask(const Ref<IVorTep>& tep, const Ref<ITask>& task, bool& tepRemoved, bool removeTepIfIdle) {
    if (!tep) missingTep(__LINE__);
    if (!task) missingTask(__LINE__);
    // The task is Running before the instance has it: a result may come back
    // before enqueueTaskRequest returns, and must find it so.
    onTaskDispatched(task, tep);
    int32_t result = 0;
    bool thrown = false;
    vor::setLastError(nullptr);
    try {
        result = tep->enqueueTaskRequest(m_id, task);
    } catch (VorException* exception) {
        result = vor::storeCaught(exception);
        thrown = true;
    } catch (const std::exception& exception) {
        result = vor::storeCaught(exception, VOR_LOCATION);
        thrown = true;
    } catch (...) {
        result = vor::storeCaughtUnknown(VOR_LOCATION);
        thrown = true;
    }
    if (result >= 0) return true;

    if (!thrown && !orkerrors::isFatalClass(result)) {
        // The instance takes no more tasks: the task waits for another one.
        logAndDropLastError(orkerrors::leavesInstanceUnusable(result) ? log4cxx::Level::getDebug() : log4cxx::Level::getWarn());
        requeueTask(task);
        m_teps.removeActive(tep);
        tepRemoved = true;
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::executeTask Finished, enqueue task failed, Session id: <"
                                    << m_id << "> taskId: <" << task->getId() << "> tepId: <" << tep->getTepId().c_str()
                                    << ">");
        return false;
    }

    // The task fails through the retry rules, with the error as the thread's last error.
    Output output(task, nullptr);
    VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_FAIL, METHOD_UNKNOWN, 0);
    onResult(result, tep, task, &output, &decision);
    if (removeTepIfIdle) {
        m_teps.removeActive(tep);
        tepRemoved = true;
    } else {
        moveActiveResourceToIdle(tep);
    }
    return false;
}

bool SSN::addResource(const Ref<IVorTep>& tep, bool removeTepIfIdle) {
    if (!tep) missingTep(__LINE__);
    const ACE_CString tepId = tep->getTepId();
    std::unique_lock<SessionLock> lock(m_lock);
    auto refused = [&](const char* why) {
        LOG4CXX_DEBUG(ssn_support::logger(),
                      "SSN::addResource Session id: <" << m_id << "> tepId: <" << tepId.c_str() << "> " << why);
        return false;
    };
    if (isComplete()) return refused("with false, session completed already");
    if (m_state == SessionSuspended) return refused("with false, session suspended");

    // The count keeps the paging code from dropping the common data while the
    // instance is bound; this binding leaves it however the binding ends.
    ++m_binding;
    struct BindingEnd {
        SSN& session;
        bool counted = true;
        void end() {
            std::lock_guard<SessionLock> guard(session.m_lock);
            if (counted) --session.m_binding;
            counted = false;
        }
        ~BindingEnd() { end(); }
    } bindingEnd{*this};

    const bool withCommonData = m_hasCommonData;
    const bool contextFlushed = isCommonDataPagedOut();
    if (withCommonData && contextFlushed && !readCommonDataForBinding(lock))
        return refused("with false, common data not read back");

    if (isComplete()) return refused("with false, session completed already");
    if (m_state == SessionSuspended) return refused("with false, session suspended");
    if (m_commonDataReadFailed) return refused("with false, failed to read common data from disk");
    ACE_Message_Block* commonData = nullptr;
    if (withCommonData) {
        commonData = getCommonData();
        if (!commonData) {
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::addResource Session id: <"
                                        << m_id << "> tepId: <" << tepId.c_str() << "> context set and contextFlushed="
                                        << contextFlushed << ", but NULL after reading from disk.");
            return false;
        }
    }
    bindingEnd.end();
    if (tep->setContext(Ref<ISSN>(this), commonData) < 0) {
        logAndDropLastError(log4cxx::Level::getWarn());
        return refused("with false, setContext failed");
    }
    bool result = true;
    if (withCommonData) {
        // The instance gets work once it acknowledged the context.
        m_teps.addWaiting(tep);
    } else {
        bool removed = false;
        const bool started = findAndExecuteTask(tep, removed, removeTepIfIdle);
        result = removeTepIfIdle ? started : !removed;
    }
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::addResource Session id: <" << m_id << "> tepId: <" << tepId.c_str()
                                                             << "> with result: <" << result << ">");
    return result;
}

bool SSN::findAndUseIdleTep() {
    std::lock_guard<SessionLock> guard(m_lock);
    if (m_teps.m_idleTeps.empty()) {
        LOG4CXX_DEBUG(ssn_support::logger(),
                      "SSN::findAndUseIdleTep Finished, No idle tep: Session id: <" << m_id << "> no idle resource");
        return false;
    }
    if (m_pendQ.isEmpty()) {
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findAndUseIdleTep Session id: <" << m_id << "> no pending task");
        return false;
    }
    Ref<IVorTep> tep;
    while (m_teps.takeIdle(tep)) {
        bool removed = false;
        if (findAndExecuteTask(tep, removed, false)) {
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findAndUseIdleTep Finished, findAndExecuteTask succeeded: Session id: <"
                                        << m_id << ">");
            return true;
        }
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findAndUseIdleTep findAndExecuteTask failed: Session id: <" << m_id << ">");
        if (m_pendQ.isEmpty()) {
            LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findAndUseIdleTep Session id: <" << m_id << "> no pending task left");
            return false;
        }
    }
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::findAndUseIdleTep Finished, No pending task can run successfully: Session id: <"
                                << m_id << ">");
    return false;
}

bool SSN::moveActiveResourceToIdle(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    if (!m_arm) {
        vor::assertFailed("m_arm != 0", "OrkSession", __LINE__);
        vor::throwError(SESSION_NOT_ARM, "", VOR_LOCATION);
    }
    std::lock_guard<SessionLock> guard(m_lock);
    const bool wasActive = m_teps.m_activeTeps.erase(tep->getTepId()) != 0;
    m_teps.addIdle(tep);
    return wasActive;
}

bool SSN::contextAck(const Ref<IVorTep>& tep) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (!tep) missingTep(__LINE__);
        std::lock_guard<SessionLock> guard(m_lock);
        const char* outcome = isComplete()                  ? "session already complete"
                              : m_state == SessionSuspended ? "session suspended"
                                                            : "return with true";
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::contextAck Session id: <" << m_id << "> tepId: <" << tep->getTepId().c_str()
                                                                << "> " << outcome);
        return 0;
    });
    if (result >= 0) return true;
    delete vor::takeLastError();
    return false;
}

bool SSN::removeResource(const Ref<IVorTep>& tep, bool& suspendPending, int32_t gracePeriod) {
    if (!tep) missingTep(__LINE__);
    suspendPending = false;
    const ACE_CString tepId = tep->getTepId();
    std::lock_guard<SessionLock> guard(m_lock);
    auto found = [&](const char* where) {
        LOG4CXX_DEBUG(ssn_support::logger(),
                      "SSN::removeResource Session id: <" << m_id << "> tepId: <" << tepId.c_str() << "> " << where);
        return true;
    };
    if (m_teps.removeWaiting(tep)) return found("found in waiting ack map");
    if (m_teps.removeIdle(tep)) return found("found in idle map");
    if (m_teps.m_activeTeps.count(tepId) == 0) {
        LOG4CXX_DEBUG(ssn_support::logger(),
                      "SSN::removeResource Session id: <" << m_id << "> tepId: <" << tepId.c_str() << "> not found");
        return false;
    }
    std::vector<Ref<ITask>> tasks;
    tep->getTaskList(tasks);
    if (tasks.empty()) {
        m_teps.removeActive(tep);
        return found("found in active map, no running task");
    }
    for (const Ref<ITask>& task : tasks) {
        if (!task) missingTask(__LINE__);
        const int32_t result = tep->suspendTaskRequest(m_id, gracePeriod);
        if (result >= 0 && gracePeriod != 0) {
            // The instance suspends the task within the grace period and stays until then.
            suspendPending = true;
            continue;
        }
        if (result < 0) logAndDropLastError(log4cxx::Level::getDebug());
        // Every task the instance manager still holds goes back, the first
        // taken ending at the front: with a deeper pipe it holds several.
        std::vector<Ref<ITask>> taken;
        tep->dequeueTasks(taken);
        for (auto back = taken.rbegin(); back != taken.rend(); ++back) {
            Ref<ISSN> owner = (*back)->getSession();
            if (!owner) missingTaskSession(__LINE__);
            owner->requeueTask(*back);
        }
        m_teps.removeActive(tep);
    }
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::removeResource Session id: <" << m_id << "> tepId: <" << tepId.c_str()
                                                                << "> found in active map");
    return !suspendPending;
}

void SSN::onTepReclaim(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::vector<Ref<ITask>> tasks;
    tep->dequeueTasks(tasks);
    // Back to the front in reverse, so that they keep their order.
    for (auto back = tasks.rbegin(); back != tasks.rend(); ++back) {
        if (!*back) missingTask(__LINE__);
        Ref<ISSN> owner = (*back)->getSession();
        if (!owner) missingTaskSession(__LINE__);
        owner->requeueTask(*back);
    }
    std::lock_guard<SessionLock> guard(m_lock);
    m_teps.removeActive(tep);
}

void SSN::onFailedTep(int32_t code, const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    if (code >= 0) return;
    const ACE_CString pid = toString(tep->getServicePid(m_serviceName));
    Ref<IXrmRes> lease = tep->getXrmRes();
    const ACE_CString host = lease ? lease->getName() : ACE_CString();
    if (m_failedTeps.size() >= FAILED_TEPS_KEPT) m_failedTeps.pop_front();
    const std::pair<ACE_CString, ACE_CString> failed(host, pid);
    for (const auto& known : m_failedTeps)
        if (known == failed) return;
    m_failedTeps.push_back(failed);
}

void SSN::returnIdleTeps(std::vector<Ref<IVorTep>>& teps, uint32_t wanted) {
    m_teps.takeIdle(teps, wanted);
}

void SSN::returnWaitingAckTeps(std::vector<Ref<IVorTep>>& teps) {
    m_teps.takeWaiting(teps);
}

void SSN::returnAllTeps(std::vector<Ref<IVorTep>>& teps) {
    std::lock_guard<SessionLock> guard(m_lock);
    m_teps.takeAll(teps);
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::returnAllTeps Session id: <" << m_id << "> numReturned: <" << teps.size() << ">");
}

