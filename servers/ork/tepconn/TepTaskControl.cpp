// Task cancellation and suspension: the KillTask and SuspendTask requests
// for a session's work on the instance manager, and their answers, which
// take the stopped tasks out of the table and tell the resource manager.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "base/TextUtil.h"

using tepconn::logger;
using tepconn::nameOf;
using tepconn::textOf;

namespace {

typedef std::lock_guard<TepConnectionLock> Guard;

// What makes an answer without error unusable, as an error of its own.
enum class Missing { Nothing, ServiceId, SessionId, TaskIds };

Missing missingPart(const ACE_CString* serviceId, uint32_t sessionId, const TaskIdList* taskIds) {
    if (!serviceId) return Missing::ServiceId;
    if (sessionId == 0 || sessionId > 0x7fffffffu) return Missing::SessionId;
    if (!taskIds) return Missing::TaskIds;
    return Missing::Nothing;
}

}  // namespace

uint32_t TepConnectionObject::boundSessionId() {
    Guard guard(m_lock);
    return m_bond.sessionId();
}

Ref<ITask> TepConnectionObject::firstTaskOf(uint32_t sessionId, ACE_CString& serviceId, int32_t& servicePid) {
    for (const Ref<ITask>& task : m_tasks.all()) {
        const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
        if (!session) {
            TEP_ASSERT_FAILED("ssn != 0");
            vor::throwError(tepconn::NO_SESSION, "", TEP_LOCATION);
        }
        if (session->getId() != sessionId) continue;
        const ACE_CString serviceName = session->getServiceName();
        serviceId = getServiceId(serviceName);
        servicePid = getServicePid(serviceName);
        return task;
    }
    return Ref<ITask>();
}

std::vector<Ref<ITask>> TepConnectionObject::takeListedTasks(uint32_t sessionId, const TaskIdList& taskIds) {
    std::vector<Ref<ITask>> taken;
    for (const VorTaskId taskId : taskIds) {
        Guard guard(m_lock);
        const Ref<ITask>* held = m_tasks.held(sessionId, taskId);
        if (held == nullptr) continue;
        if (!*held) {
            TEP_ASSERT_FAILED("task != 0");
            vor::throwError(tepconn::NO_TASK, "", TEP_LOCATION);
        }
        taken.push_back(*held);
        m_tasks.erase(sessionId, taskId);
    }
    return taken;
}

int32_t TepConnectionObject::cancelTaskRequest(uint32_t sessionId, int32_t gracePeriod) {
    const char* scope = "TepConnectionObject::cancelTaskRequest() ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', gracePeriod='"
                                     << gracePeriod << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    ACE_CString serviceId;
    int32_t servicePid = 0;
    Ref<ITask> found;
    const int32_t hr = TEP_GUARDED([&] {
        {
            Guard guard(m_lock);
            found = firstTaskOf(sessionId, serviceId, servicePid);
        }
        // Nothing of the session is out: nothing to kill.
        if (!found) return 0;
        LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', taskId='"
                                         << found->getId() << "', Service id='" << serviceId.c_str()
                                         << "', gracePeriod='" << gracePeriod << "', m_tepToRepresent='"
                                         << m_tepToRepresent.c_str() << "'.");
        if (KillTask(&serviceId, sessionId, static_cast<uint32_t>(gracePeriod)) == 0) return 0;
        LOG4CXX_DEBUG(logger(), scope << "cancelTaskRequest submit failed. " << " VorSessionId='" << sessionId
                                      << "', Service id='" << serviceId.c_str() << "', gracePeriod='" << gracePeriod
                                      << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
        vor::ArgList arguments = tepArguments(serviceId, servicePid);
        arguments.push_back(toString(sessionId));
        vor::throwError(tepconn::KILL_NOT_SENT, "", TEP_LOCATION, arguments);
    });
    if (hr < 0 && vor::messageId(hr) == vor::messageId(tepconn::KILL_NOT_SENT))
        registerForCommLost(hr, found ? found->getSession() : Ref<ISSN>());
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "' VorSessionId='" << sessionId
                                          << "', Service id='" << serviceId.c_str() << "', gracePeriod='"
                                          << gracePeriod << "'.");
    return hr;
}

int32_t TepConnectionObject::suspendTaskRequest(uint32_t sessionId, int32_t gracePeriod) {
    const char* scope = "TepConnectionObject::suspendTaskRequest() ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', gracePeriod='"
                                     << gracePeriod << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    ACE_CString serviceId;
    int32_t servicePid = 0;
    Ref<ITask> found;
    const int32_t hr = TEP_GUARDED([&] {
        {
            Guard guard(m_lock);
            if (m_tasks.empty()) {
                const uint32_t boundId = boundSessionId();
                boundService(serviceId, servicePid);
                LOG4CXX_DEBUG(logger(), "Enter " << scope << ". VorSessionId='" << boundId << "'. Service id='"
                                                 << serviceId.c_str() << "', m_tepToRepresent='"
                                                 << m_tepToRepresent.c_str() << "'.");
                vor::ArgList arguments = tepArguments(serviceId, servicePid);
                arguments.insert(arguments.begin(), ACE_CString(scope));
                arguments.push_back(toString(boundId));
                vor::throwError(tepconn::NOTHING_TO_SUSPEND, "", TEP_LOCATION, arguments);
            }
            found = firstTaskOf(sessionId, serviceId, servicePid);
            if (found)
                LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId
                                                 << "', taskId='" << found->getId() << "', Service id='"
                                                 << serviceId.c_str() << "', gracePeriod='" << gracePeriod
                                                 << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
            // Tested and set under one holding: of two callers one sends.
            if (m_suspended) {
                LOG4CXX_DEBUG(logger(), "Enter " << scope << " already suspended VorSessionId='" << sessionId
                                                 << "', Service id='" << serviceId.c_str() << "', gracePeriod='"
                                                 << gracePeriod << "', m_tepToRepresent='"
                                                 << m_tepToRepresent.c_str() << "'.");
                vor::ArgList arguments = tepArguments(serviceId, servicePid);
                arguments.push_back(toString(sessionId));
                arguments.push_back(toString(found ? found->getId() : 0));
                vor::throwError(tepconn::ALREADY_SUSPENDED, "", TEP_LOCATION, arguments);
            }
            m_suspended = true;
        }
        // Sent also without a task of the session, with an empty service id.
        if (SuspendTask(&serviceId, sessionId, static_cast<uint32_t>(gracePeriod)) == 0) return 0;
        LOG4CXX_DEBUG(logger(), scope << "suspendTaskRequest submit failed. " << " VorSessionId='" << sessionId
                                      << "', Service id='" << serviceId.c_str() << "', gracePeriod='" << gracePeriod
                                      << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
        {
            Guard guard(m_lock);
            m_suspended = false;
        }
        vor::ArgList arguments = tepArguments(serviceId, servicePid);
        arguments.push_back(toString(sessionId));
        vor::throwError(tepconn::SUSPEND_NOT_SENT, "", TEP_LOCATION, arguments);
    });
    if (hr < 0 && vor::messageId(hr) == vor::messageId(tepconn::SUSPEND_NOT_SENT))
        registerForCommLost(hr, found ? found->getSession() : Ref<ISSN>());
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "' VorSessionId='" << sessionId
                                          << "', Service id='" << serviceId.c_str() << "', gracePeriod='"
                                          << gracePeriod << "'.");
    return hr;
}

namespace {

// The receivers' common checks: the answer's parts that did not arrive
// whole are missing, and an answer without error that misses a part gets an
// error made for it.
template <class Object>
IVorErrorInfo* checkedError(Object& object, int32_t state, corvCDRMarshal::Owned<IVorErrorInfo>& error,
                            corvCDRMarshal::Owned<ACE_CString>& serviceId, uint32_t& sessionId,
                            corvCDRMarshal::Owned<TaskIdList>& taskIds) {
    if (!tepconn::arrived(state, 1)) error.reset();
    if (!tepconn::arrived(state, 2)) serviceId.reset();
    if (!tepconn::arrived(state, 3)) sessionId = 0;
    if (!tepconn::arrived(state, 4)) taskIds.reset();
    if (error) return error.release();
    switch (missingPart(serviceId.get(), sessionId, taskIds.get())) {
        case Missing::ServiceId:
            return object.createServiceIdErrorObject();
        case Missing::SessionId:
            return object.createSessionIdErrorObject();
        case Missing::TaskIds:
            return object.createTaskIdListErrorObject();
        case Missing::Nothing:
            break;
    }
    return nullptr;
}

}  // namespace

void TepConnectionObject::KillTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                         uint32_t sessionId, Owned<TaskIdList> taskIds) {
    const char* scope = "TepConnectionObject::KillTaskResult() : ";
    LOG4CXX_DEBUG(logger(), scope << "Enter.");
    const int32_t state = getState();
    IVorErrorInfo* checked = checkedError(*this, state, error, serviceId, sessionId, taskIds);
    LOG4CXX_DEBUG(logger(), scope << " Got parameters: serviceId='" << textOf(serviceId.get())
                                  << ", errorDescription='" << nameOf(checked) << "', sessionId='" << sessionId
                                  << "'");
    // Unlike a result answer, a malformed one never closes the channel.
    notifyOnCancelTask(checked, serviceId.get(), sessionId, taskIds.get());
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}

void TepConnectionObject::SuspendTaskResult(Owned<IVorErrorInfo> error, Owned<ACE_CString> serviceId,
                                            uint32_t sessionId, Owned<TaskIdList> taskIds) {
    const char* scope = "TepConnectionObject::SuspendTaskResult() : ";
    LOG4CXX_DEBUG(logger(), scope << "Enter.");
    const int32_t state = getState();
    IVorErrorInfo* checked = checkedError(*this, state, error, serviceId, sessionId, taskIds);
    LOG4CXX_DEBUG(logger(), scope << " Got parameters: serviceId='" << textOf(serviceId.get())
                                  << ", errorDescription='" << nameOf(checked) << "', sessionId='" << sessionId
                                  << "'");
    notifyOnSuspendTask(checked, serviceId.get(), sessionId, taskIds.get());
    {
        Guard guard(m_lock);
        m_suspended = false;
    }
    LOG4CXX_DEBUG(logger(), scope << "Exit.");
}

void TepConnectionObject::notifyOnCancelTask(IVorErrorInfo* error, const ACE_CString* serviceId, uint32_t sessionId,
                                             const TaskIdList* taskIds) {
    const char* scope = "TepConnectionObject::notifyOnCancelTask(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', Service id='"
                                     << textOf(serviceId) << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "'.");
    const int32_t hr = TEP_GUARDED([&] {
        if (error) {
            LOG4CXX_DEBUG(logger(), scope << " recieved error ='" << error->getName().c_str() << "', hr='"
                                          << error->getCode() << "'. VorSessionId='" << sessionId
                                          << "', Service id='" << textOf(serviceId) << "', m_tepToRepresent='"
                                          << m_tepToRepresent.c_str() << "'.");
            // The instance manager's own outcome reaches the resource manager this way only.
            vor::setLastError(error);
        }
        const std::vector<Ref<ITask>> cancelled =
            taskIds ? takeListedTasks(sessionId, *taskIds) : std::vector<Ref<ITask>>();
        Ref<IARM> arm;
        Ref<ISSN> bound;
        {
            Guard guard(m_lock);
            arm = m_arm;
            bound = m_bond.session;
        }
        if (!arm) return 0;
        if (!cancelled.empty()) {
            for (const Ref<ITask>& task : cancelled) {
                arm->OnCancelTask(0, Ref<IVorTep>(this), task);
                notifyArmIfReclaimed(Ref<ISSN>());
            }
            return 0;
        }
        const uint32_t boundId = bound ? bound->getId() : 0;
        if (boundId != sessionId) {
            LOG4CXX_DEBUG(logger(), scope << " VorSessionId='" << sessionId << "', Service id='" << textOf(serviceId)
                                          << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                          << "' does not match current ssn id: '" << boundId << "'.");
            return 0;
        }
        if (!bound) return 0;
        arm->OnCancelTask(0, Ref<IVorTep>(this), Ref<ITask>());
        notifyArmIfReclaimed(Ref<ISSN>());
        return 0;
    });
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "' VorSessionId='" << sessionId << "'.");
}

void TepConnectionObject::notifyOnSuspendTask(IVorErrorInfo* error, const ACE_CString* serviceId,
                                              uint32_t sessionId, const TaskIdList* taskIds) {
    const char* scope = "TepConnectionObject::notifyOnSuspendTask(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters VorSessionId='" << sessionId << "', Service id='"
                                     << textOf(serviceId) << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "'.");
    const int32_t hr = TEP_GUARDED([&] {
        if (error) {
            // A failed suspension tells nobody.
            LOG4CXX_ERROR(logger(), scope << " recieved error ='" << error->getName().c_str() << "', hr='"
                                          << error->getCode() << "'. VorSessionId='" << sessionId
                                          << "', Service id='" << textOf(serviceId) << "', m_tepToRepresent='"
                                          << m_tepToRepresent.c_str() << "'.");
            delete error;
            return 0;
        }
        const std::vector<Ref<ITask>> suspended =
            taskIds ? takeListedTasks(sessionId, *taskIds) : std::vector<Ref<ITask>>();
        Ref<IARM> arm;
        Ref<ISSN> bound;
        {
            Guard guard(m_lock);
            arm = m_arm;
            bound = m_bond.session;
        }
        if (!arm) return 0;
        if (!suspended.empty()) {
            for (const Ref<ITask>& task : suspended) {
                const Ref<ISSN> session = task->getSession();
                arm->OnSuspendTask(0, Ref<IVorTep>(this), session, task);
                notifyArmIfReclaimed(session);
            }
            return 0;
        }
        const uint32_t boundId = bound ? bound->getId() : 0;
        if (boundId != sessionId) {
            LOG4CXX_DEBUG(logger(), scope << " VorSessionId='" << sessionId << "', Service id='" << textOf(serviceId)
                                          << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                          << "' does not match current ssn id: '" << boundId << "'.");
            return 0;
        }
        if (!bound) return 0;
        arm->OnSuspendTask(0, Ref<IVorTep>(this), bound, Ref<ITask>());
        notifyArmIfReclaimed(bound);
        return 0;
    });
    LOG4CXX_DEBUG(logger(), " Finished: " << scope << TEP_RESULT(hr) << "' VorSessionId='" << sessionId << "'.");
}
