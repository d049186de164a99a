// The road of a task from its session to an instance manager: the policy
// hears of new work, chooses the next task for an instance manager that has
// room, and takes back instance managers that a session no longer needs.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"
#include "servers/ork/sessions/OrkOutput.h"
#include "base/TextUtil.h"
#include "messaging/VorActionsInfo.h"

#include <memory>

using namespace armsupport;

namespace {

// The send refusals after which the instance manager takes no more tasks in
// this call: not sent (34013), suspending (34024), reclaimed or cleaned up (34027).
const int32_t NOT_SENT = 34013;
const int32_t SUSPENDING = 34024;
const int32_t RECLAIMED = 34027;
const int32_t FATAL_CLASS = 0x40000000;

bool unusable(int32_t code) {
    const int32_t low = code & 0xFFFFFF;
    return low == NOT_SENT || low == SUSPENDING || low == RECLAIMED;
}

}  // namespace

void ARM::onMoreWork(const Ref<ISSN>& session) {
    StateReadHold hold(m_stateLock);
    checkAvailable();
    if (!m_app) {
        ARM_ASSERT_FAILED("m_app != 0");
        vor::throwError(ARM_NO_PROFILE, "", ARM_LOCATION);
    }
    VOR_LOG_ALL(armLogger(), "ARM::onMoreWork" << " Entered: app name: <" << getApplicationName().c_str() << ">");
    if (!session) {
        ARM_ASSERT_FAILED("ssn != 0");
        vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
    }
    if (!m_policy) {
        ARM_ASSERT_FAILED("m_policy != 0");
        vor::throwError(ARM_NO_POLICY, "", ARM_LOCATION);
    }
    VOR_LOG_ALL(armLogger(), "ARM::onMoreWork" << " Sessiond Id: <" << session->getId()
                                               << "> has more tasks submitted");
    m_policy->onMoreTask(session);
    VOR_LOG_ALL(armLogger(), "ARM::onMoreWork" << " Finished: app name: <" << getApplicationName().c_str() << ">");
}

void ARM::sendNextTaskToTep(uint32_t pipeNum, const Ref<IVorTep>& tep, bool mayLinger) {
    const ACE_CString tepId = tep ? tep->getTepId() : ACE_CString();
    VOR_LOG_ALL(armLogger(), "ARM::sendNextTaskToTep" << " Entered, pipeNum: <" << pipeNum << ">, tep: <"
                                                      << tepId.c_str() << ">");
    uint32_t remaining = pipeNum;
    while (remaining > 0) {
        // Out of service, the policy goes with the clean-up: nothing more is sent.
        if (!m_policy && m_state == 1) break;
        if (!m_policy) {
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
        const Ref<ISSN> booking = chosen ? chosen : owner;
        booking->onTaskDispatched(task, tep);
        const int32_t sent = tep->enqueueTaskRequest(owner->getId(), task);
        if (sent >= 0) {
            --remaining;
            continue;
        }
        int32_t failure = sent;
        if ((sent & FATAL_CLASS) != 0) {
            // The task fails in its session with the send's error, which
            // stays the thread's last error for the session to read.
            IVorErrorInfo* error = vor::takeLastError();
            failure = error ? error->getCode() : -1;
            vor::setLastError(error);
            task->setState(TaskRunning);
            Output holder(task, nullptr);
            VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_FAIL, METHOD_UNKNOWN, 0);
            onResultInternal(failure, tep, 1, &holder, &decision);
        } else {
            const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (error)
                vor::logError(armLogger(), unusable(sent) ? log4cxx::Level::getDebug() : log4cxx::Level::getWarn(),
                              *error);
            owner->requeueTask(task);
            bool suspendPending = false;
            owner->removeResource(tep, suspendPending, 0);
            if ((sent & 0xFFFFFF) == SUSPENDING) m_policy->returnResources(std::vector<Ref<IVorTep>>{tep});
        }
        if (unusable(failure)) {
            VOR_LOG_ALL(armLogger(), "ARM::sendNextTaskToTep" << " TEP: <" << tepId.c_str()
                                                              << "> is unusable due to VOR_HRESULT_CODE: <"
                                                              << (failure & 0xFFFFFF) << ">");
            break;
        }
    }
    VOR_LOG_ALL(armLogger(), "ARM::sendNextTaskToTep" << " Finished, pipeNum: <" << remaining << ">");
}

void ARM::returnTepToPolicy(const Ref<ISSN>& session, const Ref<IVorTep>& tep) {
    const ACE_CString label =
        session ? "Session Id: <" + toString(session->getId()) + "> " : ACE_CString("Session: <null> ");
    const Ref<IXrmRes> resource = tep->getXrmRes();
    const ACE_CString where = "hostName: <" + (resource ? resource->getName() : ACE_CString()) + "> tepId: <" +
                              tep->getTepId() + ">";
    LOG4CXX_DEBUG(armLogger(), "ARM::returnTepToPolicy" << " Entered: App Name: <" << getApplicationName().c_str()
                                                        << "> " << label.c_str() << where.c_str());
    if (session) {
        bool suspendPending = false;
        session->removeResource(tep, suspendPending, 0);
    }
    // Out of service the policy may be gone: nothing takes the instance manager back.
    if (m_policy) m_policy->returnResources(std::vector<Ref<IVorTep>>{tep});
    LOG4CXX_DEBUG(armLogger(), "ARM::returnTepToPolicy" << " Finished: App Name: <" << getApplicationName().c_str()
                                                        << "> " << label.c_str() << where.c_str());
}
