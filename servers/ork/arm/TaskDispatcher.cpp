// The task road from a session to an instance manager, the policy's ways of
// it: the policy hears of new work, chooses the next task for an instance
// manager that has room, and takes back instance managers that a session no
// longer needs; and the two departures from one task per instance manager at
// a time, both off by default: a pipe deeper than one task, and an idle
// instance manager that stays with its session for a short linger so that
// the session's next task does not wait for the policy's scheduling thread.
#include "servers/ork/arm/TaskDispatcher.h"

#include "servers/ork/arm/ARM.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "servers/ork/contracts/TaskRoadSettings.h"
#include "servers/ork/sessions/OrkOutput.h"
#include "base/TextUtil.h"
#include "messaging/wire/VorActionsInfo.h"

#include <algorithm>
#include <memory>

using namespace armsupport;

namespace {

size_t tasksHeldBy(const Ref<IVorTep>& tep) {
    std::vector<Ref<ITask>> held;
    tep->getTaskList(held);
    return held.size();
}

void logAndDropLastError(log4cxx::LevelPtr level) {
    const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(armLogger(), level, *error);
}

}  // namespace

TaskDispatcher::TaskDispatcher(ARM& owner)
    : m_arm(owner), m_pipeDepth(taskroad::pipeDepth()), m_idleLingerMs(taskroad::idleLingerMs()) {}


void TaskDispatcher::onMoreWork(const Ref<ISSN>& session) {
    StateReadHold hold(m_arm.m_stateLock);
    m_arm.checkAvailable();
    m_arm.requireProfile();
    VOR_LOG_ALL(armLogger(), "ARM::onMoreWork" << " Entered: app name: <" << m_arm.getApplicationName().c_str() << ">");
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    if (!m_arm.m_policy) {
        ARM_ASSERT_FAILED("m_policy != 0");
        vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
    }
    VOR_LOG_ALL(armLogger(), "ARM::onMoreWork" << " Sessiond Id: <" << session->getId()
                                               << "> has more tasks submitted");
    m_arm.m_policy->onMoreTask(session);
    VOR_LOG_ALL(armLogger(), "ARM::onMoreWork" << " Finished: app name: <" << m_arm.getApplicationName().c_str() << ">");
}

void TaskDispatcher::sendNextTaskToTep(uint32_t pipeNum, const Ref<IVorTep>& tep, bool mayLinger) {
    // The connection's id is set as it is made and the caller holds the connection: no copy per task.
    static const ACE_CString noTep;
    const ACE_CString& tepId = tep ? tep->getTepId() : noTep;
    VOR_LOG_ALL(armLogger(), "ARM::sendNextTaskToTep" << " Entered, pipeNum: <" << pipeNum << ">, tep: <"
                                                      << tepId.c_str() << ">");
    uint32_t remaining = pipeNum;
    while (remaining > 0) {
        // Out of service, the policy goes with the clean-up: nothing more is sent.
        if (!m_arm.m_policy && m_arm.m_state == 1) break;
        if (!m_arm.m_policy) {
            ARM_ASSERT_FAILED("m_policy != 0");
            vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
        }
        Ref<ITask> task;
        Ref<ISSN> chosen;
        if (!nextTaskFor(tep, mayLinger, task, chosen)) break;
        const Ref<ISSN> owner = task ? task->getSession() : Ref<ISSN>();
        if (!owner) {
            ARM_ASSERT_FAILED("taskSsn != 0");
            vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
        }
        // The task's result can come back on another messaging thread before
        // the send returns (a worker reading the instance manager while this
        // thread is still in the send, or the linger thread), and must find
        // the task running: it is booked first, as the session's own dispatch
        // books it.
        const Ref<ISSN>& booking = chosen ? chosen : owner;
        booking->onTaskDispatched(task, tep);
        const int32_t sent = tep->enqueueTaskRequest(owner->getId(), task);
        if (sent >= 0) {
            --remaining;
            continue;
        }
        int32_t failure = sent;
        if (orkerrors::isFatalClass(sent)) {
            // The task fails in its session with the send's error, which
            // stays the thread's last error for the session to read.
            IVorErrorInfo* error = vor::takeLastError();
            failure = error ? error->getCode() : -1;
            vor::setLastError(error);
            task->setState(TaskRunning);
            Output holder(task, nullptr);
            VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_FAIL, METHOD_UNKNOWN, 0);
            m_arm.onResultInternal(failure, tep, task, owner, &holder, &decision);
        } else {
            const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error)
                vor::logError(armLogger(), orkerrors::leavesInstanceUnusable(sent) ? log4cxx::Level::getDebug() : log4cxx::Level::getWarn(),
                              *error);
            owner->requeueTask(task);
            bool suspendPending = false;
            owner->removeResource(tep, suspendPending, 0);
            if ((sent & 0xFFFFFF) == static_cast<int32_t>(orkerrors::INSTANCE_SUSPENDING)) m_arm.m_policy->returnResources(std::vector<Ref<IVorTep>>{tep});
        }
        // The instance manager takes no more tasks in this call.
        if (orkerrors::leavesInstanceUnusable(failure)) {
            VOR_LOG_ALL(armLogger(), "ARM::sendNextTaskToTep" << " TEP: <" << tepId.c_str()
                                                              << "> is unusable due to VOR_HRESULT_CODE: <"
                                                              << (failure & 0xFFFFFF) << ">");
            break;
        }
    }
    VOR_LOG_ALL(armLogger(), "ARM::sendNextTaskToTep" << " Finished, pipeNum: <" << remaining << ">");
}

void TaskDispatcher::returnTepToPolicy(const Ref<ISSN>& session, const Ref<IVorTep>& tep) {
    const ACE_CString label =
        session ? "Session Id: <" + toString(session->getId()) + "> " : ACE_CString("Session: <null> ");
    const Ref<IXrmRes> resource = tep->getXrmRes();
    const ACE_CString where = "hostName: <" + (resource ? resource->getName() : ACE_CString()) + "> tepId: <" +
                              tep->getTepId() + ">";
    LOG4CXX_DEBUG(armLogger(), "ARM::returnTepToPolicy" << " Entered: App Name: <" << m_arm.getApplicationName().c_str()
                                                        << "> " << label.c_str() << where.c_str());
    if (session) {
        bool suspendPending = false;
        session->removeResource(tep, suspendPending, 0);
    }
    // Out of service the policy may be gone: nothing takes the instance manager back.
    if (m_arm.m_policy) m_arm.m_policy->returnResources(std::vector<Ref<IVorTep>>{tep});
    LOG4CXX_DEBUG(armLogger(), "ARM::returnTepToPolicy" << " Finished: App Name: <" << m_arm.getApplicationName().c_str()
                                                        << "> " << label.c_str() << where.c_str());
}


uint32_t TaskDispatcher::roomOn(const Ref<IVorTep>& tep, uint32_t freed) {
    if (m_pipeDepth <= 1) return freed;
    const size_t held = tasksHeldBy(tep);
    return held < m_pipeDepth ? m_pipeDepth - static_cast<uint32_t>(held) : 0;
}

bool TaskDispatcher::nextTaskFor(const Ref<IVorTep>& tep, bool mayLinger, Ref<ITask>& task, Ref<ISSN>& chosen) {
    if (m_pipeDepth <= 1 && m_idleLingerMs == 0) return m_arm.m_policy->getNextTask(tep, task, chosen);
    const size_t held = m_pipeDepth > 1 ? tasksHeldBy(tep) : 0;
    const Ref<ISSN> session = tep->getSsn();
    if (held > 0) {
        if (!session || !session->takeQueuedTask(tep, task)) return false;
        chosen = session;
        return true;
    }
    if (m_idleLingerMs > 0 && mayLinger && session && session->parkIdleTep(tep)) {
        linger(tep, session);
        return false;
    }
    return m_arm.m_policy->getNextTask(tep, task, chosen);
}

void TaskDispatcher::linger(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
    const ACE_CString tepId = tep->getTepId();
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lingerLock);
        if (m_lingerStop) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_idleLingerMs);
        m_lingering[tepId] = Lingering{tep, session, until};
        if (!m_lingerThread.joinable()) m_lingerThread = std::thread([this] { lingerThread(); });
        // Every linger is as long: the thread is woken only when it sleeps
        // past this one's end, not once per task.
        wake = until < m_lingerWakeAt;
    }
    if (wake) m_lingerWake.notify_one();
    LOG4CXX_DEBUG(armLogger(), "ARM::linger" << " tep Id: <" << tepId.c_str() << "> stays with Session Id: <"
                                             << session->getId() << "> for " << m_idleLingerMs << " ms");
}

void TaskDispatcher::lingerThread() {
    std::unique_lock<std::mutex> lock(m_lingerLock);
    while (!m_lingerStop) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        std::vector<std::pair<Ref<IVorTep>, Ref<ISSN>>> due;
        for (auto entry = m_lingering.begin(); entry != m_lingering.end();) {
            if (entry->second.until <= now) {
                due.emplace_back(entry->second.tep, entry->second.session);
                entry = m_lingering.erase(entry);
            } else {
                next = std::min(next, entry->second.until);
                ++entry;
            }
        }
        if (due.empty()) {
            m_lingerWakeAt = next;
            if (next == std::chrono::steady_clock::time_point::max())
                m_lingerWake.wait(lock);
            else
                m_lingerWake.wait_until(lock, next);
            m_lingerWakeAt = std::chrono::steady_clock::time_point::min();
            continue;
        }
        lock.unlock();
        for (const auto& [tep, session] : due) endLinger(tep, session);
        lock.lock();
    }
}

void TaskDispatcher::endLinger(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
    LOG4CXX_DEBUG(armLogger(), "ARM::endLinger" << " tep Id: <" << tep->getTepId().c_str() << "> Session Id: <"
                                                << session->getId() << ">");
    // Still idle, the instance manager goes to the policy, which sends it
    // the next task or releases it; one that a task took meanwhile lingers
    // again after it, and one that the policy or the session's end took is
    // no longer the linger's.
    if (VOR_GUARDED([&]() -> int32_t {
            StateReadHold hold(m_arm.m_stateLock);
            if (m_arm.m_state == 0 && m_arm.m_policy && !tep->isReclaimed() && session->unparkIdleTep(tep))
                sendNextTaskToTep(roomOn(tep, 1), tep, false);
            return 0;
        }) < 0)
        logAndDropLastError(log4cxx::Level::getWarn());
}

void TaskDispatcher::stopLingerThread() {
    std::map<ACE_CString, Lingering> left;
    {
        std::lock_guard<std::mutex> guard(m_lingerLock);
        m_lingerStop = true;
        left.swap(m_lingering);
    }
    m_lingerWake.notify_all();
    if (!m_lingerThread.joinable()) return;
    // The last reference may be dropped on the linger thread itself.
    if (m_lingerThread.get_id() == std::this_thread::get_id())
        m_lingerThread.detach();
    else
        m_lingerThread.join();
}
