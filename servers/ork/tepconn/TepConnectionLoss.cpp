// Connection loss and error reporting: the one report of a lost connection
// (from a failed channel or, after a one-shot timer, from a request that
// could not be sent), closing the channel, and the error objects of the
// connection's reports.
#include "servers/ork/tepconn/TepConnectionObject.h"

#include "messaging/core/Channel.h"
#include "messaging/core/DeadPeerTimeout.h"
#include "messaging/driver/DriverErrors.h"
#include "base/KeloI18n.h"
#include "common/sync/PeriodicManager.h"
#include "servers/ork/tepconn/TepConnectionSupport.h"
#include "servers/ork/tepconn/TepKeepAlive.h"
#include "base/TextUtil.h"
#include "common/sync/ThreadInfo.h"

#include <cerrno>

using tepconn::logger;

namespace {

typedef std::lock_guard<TepConnectionLock> Guard;

const char* const HOST_UNKNOWN = "'cannot get informantion about host nameIXrmResPtr object = 0'";
const char* const APPLICATION_UNKNOWN = "'cannot get application name. IArmPtr object = 0'";

// Why an instance manager's channel failed, as its loss line says.
ACE_CString lossReason(int32_t linkError) {
    if (linkError == -tranzodrv::systemError(ETIMEDOUT) || linkError == -ETIMEDOUT)
        return "link time-out: no answer within " + toString(tranzo::internalLinkTimeout()) + " s";
    if (linkError == tepconn::KEEPALIVE_UNANSWERED)
        return "no answer to the keep-alive within " + toString(tepconn::keepAliveSeconds()) + " s";
    if (linkError == 0) return "a request could not be sent";
    return "the connection ended (its container ended or its host closed it), code " + toString(linkError);
}

}  // namespace

ACE_CString tepconn::errorText(const IVorErrorInfo* error) {
    if (error == nullptr) return ACE_CString();
    ACE_CString text;
    if (KeloI18n::instance()->i18n(static_cast<int32_t>(vor::messageId(error->getCode())), error->getArguments(),
                                   text) >= 0)
        return text;
    delete vor::takeLastError();
    // A code without a catalogue text: the text the service gave is what the
    // user needs.
    if (error->getMessage().length() != 0) return error->getMessage();
    if (error->getName().length() != 0) return error->getName();
    return "ERROR";
}

vor::ArgList TepConnectionObject::tepArguments(const ACE_CString& serviceId, int32_t servicePid) {
    return vor::ArgList{m_tepToRepresent,         getTepPid(), serviceId, toString(servicePid), hostName(HOST_UNKNOWN),
                        applicationName(APPLICATION_UNKNOWN)};
}

ACE_CString TepConnectionObject::hostName(const char* missing) {
    Ref<IXrmRes> resource = getXrmRes();
    return resource ? resource->getName() : ACE_CString(missing);
}

ACE_CString TepConnectionObject::applicationName(const char* missing) {
    Ref<IARM> arm;
    {
        Guard guard(m_lock);
        arm = m_arm;
    }
    return arm ? arm->getApplicationName() : ACE_CString(missing);
}

void TepConnectionObject::logLoss() {
    int32_t linkError = 0;
    {
        Guard guard(m_lock);
        linkError = m_linkError;
    }
    LOG4CXX_WARN(logger(), "The instance manager " << m_tepToRepresent.c_str() << " (process " << getTepPid().c_str()
                                                   << ") on host " << hostName(HOST_UNKNOWN).c_str()
                                                   << " is lost: " << lossReason(linkError).c_str()
                                                   << "; its running tasks go back to their sessions.");
}

void TepConnectionObject::notifyOnTepCommLost(IVorErrorInfo* error) {
    const char* scope = "TepConnectionObject::notifyOnTepCommLost(...) ";
    LOG4CXX_DEBUG(logger(), "Enter " << scope << " with parameters m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "'.");
    Ref<ISSN> session;
    ACE_CString serviceId, serviceName;
    {
        Guard guard(m_lock);
        session = m_bond.session;
        if (session) {
            serviceName = session->getServiceName();
            serviceId = getServiceId(serviceName);
        }
    }
    int32_t hr = 0;
    if (error) {
        hr = TEP_GUARDED([&] {
            const int32_t code = error->getCode();
            IVorErrorInfo* replacement = getCommunicationLostError(*error);
            LOG4CXX_DEBUG(logger(), scope << " recieved error ='" << error->getName().c_str() << "', hr='" << code
                                          << "', Service id='" << serviceId.c_str() << "', m_tepToRepresent='"
                                          << m_tepToRepresent.c_str() << "'.");
            vor::setLastError(replacement);
            return code;
        });
        delete error;
    }
    Ref<IARM> arm;
    bool cleaning = false;
    {
        Guard guard(m_lock);
        arm = m_arm;
        cleaning = m_cleanUp;
    }
    if (!arm) return;
    if (!cleaning) {
        if (registerForCommLost()) {
            logLoss();
            arm->OnTepCommLost(hr, session, Ref<IVorTep>(this), serviceName);
        }
        return;
    }
    // Every channel failure during clean-up is reported again.
    arm->OnTepCleanup(hr, Ref<IVorTep>(this));
}

void TepConnectionObject::registerForCommLost(int32_t hr, const Ref<ISSN>& session) {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::registerForCommLost" << " enter.");
    {
        Guard guard(m_lock);
        m_commLostPending = true;
    }
    TepCommLostInfo info;
    info.ssn = session;
    info.hr = hr;
    // A one-shot run as soon as the timer thread gets to it; the start and
    // end callbacks keep this object alive until the report has run.
    PeriodicManagerSingleton::instance()->registerMethod(
        makeThreadInfo(this, &TepConnectionObject::commLost, info), ACE_Time_Value::zero, ACE_Time_Value::zero,
        makeThreadInfo(this, &TepConnectionObject::holdForTimer),
        makeThreadInfo(this, &TepConnectionObject::releaseFromTimer));
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::registerForCommLost" << " exit.");
}

void TepConnectionObject::holdForTimer() { addReference(); }

void TepConnectionObject::releaseFromTimer() { dropReference(); }

void TepConnectionObject::commLost(TepCommLostInfo info) {
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::commLost" << " enter. TEP<" << m_tepToRepresent.c_str() << ">, SSN<"
                                                            << (info.ssn ? info.ssn->getId() : 0) << "> hr<"
                                                            << info.hr << ">");
    if (registerForCommLost()) {
        logLoss();
        Ref<ISSN> bound;
        Ref<IARM> arm;
        {
            Guard guard(m_lock);
            bound = m_bond.session;
            arm = m_arm;
        }
        const ACE_CString serviceName = bound ? bound->getServiceName() : ACE_CString();
        if (arm) arm->OnTepCommLost(info.hr, info.ssn, Ref<IVorTep>(this), serviceName);
    }
    LOG4CXX_DEBUG(logger(), "TepConnectionObject::commLost" << " exit.");
}

void TepConnectionObject::brakeConnectionToTep(const IVorErrorInfo* error, uint32_t sessionId) {
    const char* scope = "TepConnectionObject::brakeConnectionToTep(...) : ";
    const ACE_CString host = hostName("'Cannot get information about host name IXrmResPtr object = 0.'");
    LOG4CXX_DEBUG(logger(), "Error happened on host m_xrmRes->getName()='" << host.c_str() << "'.");
    const ACE_CString application = applicationName("'Cannot get application name. IArmPtr object = 0'");
    LOG4CXX_DEBUG(logger(), "Retrieved application name m_arm->getAppName()='" << application.c_str() << "'.");
    const ACE_CString description =
        error ? tepconn::errorText(error) : ACE_CString("Cannot get error description. VorErrorInfo object = 0'");
    ACE_CString serviceId;
    int32_t servicePid = 0;
    boundService(serviceId, servicePid);
    LOG4CXX_ERROR(logger(), scope << vor::formatMessage(tepconn::MSG_CONNECTION_BROKEN, toString(sessionId),
                                                        m_tepToRepresent, getTepPid(), serviceId,
                                                        toString(servicePid), host, application, description)
                                         .c_str());
    tranzo::Channel* channel = nullptr;
    {
        Guard guard(m_lock);
        channel = m_channel;
        m_channel = nullptr;
    }
    if (channel)
        channel->destroy();
    else
        LOG4CXX_DEBUG(logger(), scope << "no channel to close, m_tepToRepresent='" << m_tepToRepresent.c_str()
                                      << "'.");
}

void TepConnectionObject::checkErrorCode(uint32_t sessionId, const Ref<ITask>& task, int32_t sendResult,
                                         int32_t& hr, const ACE_CString& serviceId) {
    if (sendResult == 0) return;
    const char* scope = "TepConnectionObject::checkErrorCode() ";
    const VorTaskId taskId = task ? task->getId() : 0;
    {
        Guard guard(m_lock);
        if (!m_tasks.erase(sessionId, taskId))
            LOG4CXX_DEBUG(logger(), scope << " Task with id='" << taskId
                                          << "' is not found. Can not find it in a m_submitedTasks. VorSessionId='"
                                          << sessionId << "', Service id='" << serviceId.c_str()
                                          << "', m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    }
    hr = tepconn::TASK_NOT_SENT;
    LOG4CXX_DEBUG(logger(), "Enter " << scope << "enqueueTaskRequest submit failed. VorSessionId='" << sessionId
                                     << "', taskid='" << taskId << "'. Service id='" << serviceId.c_str()
                                     << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "', Communication error: '" << sendResult << "'.");
    ACE_CString boundId;
    int32_t servicePid = 0;
    boundService(boundId, servicePid);
    vor::throwError(tepconn::TASK_NOT_SENT, "", TEP_LOCATION,
                    vor::ArgList{toString(taskId), toString(sessionId), m_tepToRepresent, getTepPid(), serviceId,
                                 toString(servicePid), hostName(HOST_UNKNOWN), applicationName(APPLICATION_UNKNOWN),
                                 toString(sendResult)});
}

void TepConnectionObject::checkErrorCode(uint32_t sessionId, int32_t sendResult, int32_t& hr,
                                         const ACE_CString& serviceId) {
    if (sendResult == 0) return;
    hr = tepconn::COMMUNICATION_LOST;
    LOG4CXX_DEBUG(logger(), "Enter " << "TepConnectionObject::checkErrorCode() "
                                     << "updateSession failed. VorSessionId='" << sessionId << "'. Service id='"
                                     << serviceId.c_str() << "', m_tepToRepresent='" << m_tepToRepresent.c_str()
                                     << "', Communication error: '" << sendResult << "'.");
    ACE_CString boundId;
    int32_t servicePid = 0;
    boundService(boundId, servicePid);
    vor::throwError(tepconn::COMMUNICATION_LOST, "", TEP_LOCATION,
                    vor::ArgList{m_tepToRepresent, getTepPid(), serviceId, toString(servicePid),
                                 hostName(HOST_UNKNOWN), applicationName(APPLICATION_UNKNOWN)});
}

IVorErrorInfo* TepConnectionObject::getTaskFailedError(const IVorErrorInfo* error, uint32_t sessionId,
                                                       VorTaskId taskId, const ACE_CString& serviceId) {
    ACE_CString boundId;
    int32_t servicePid = 0;
    boundService(boundId, servicePid);
    const ACE_CString host = hostName(HOST_UNKNOWN);
    LOG4CXX_DEBUG(logger(), "Added to error map getXrmRes()->getName()='" << host.c_str() << "'.");
    const ACE_CString application = applicationName(APPLICATION_UNKNOWN);
    LOG4CXX_DEBUG(logger(), "Added to error map m_arm->getAppName()='" << application.c_str() << "'.");
    VorErrorInfo* failed =
        new VorErrorInfo(tepconn::TASK_FAILED, TEP_LOCATION, "", "",
                         vor::ArgList{toString(sessionId), toString(taskId), m_tepToRepresent, getTepPid(), serviceId,
                                      toString(servicePid), host, application, tepconn::errorText(error)});
    // The service's own failure (its code, text and type, attached by its
    // container) travels on to the client with the task's result.
    if (error) {
        failed->setMessage(error->getMessage());
        if (const ACE_Message_Block* data = error->getData()) failed->setData(data);
    }
    return failed;
}

IVorErrorInfo* TepConnectionObject::getCommunicationLostError(const IVorErrorInfo& error) {
    const char* scope = "TepConnectionObject::getCommunicationLostError(...) : ";
    ACE_CString serviceId;
    int32_t servicePid = 0;
    Ref<ISSN> session = getSsn();
    if (session) {
        boundService(serviceId, servicePid);
    } else {
        Ref<IARM> arm;
        {
            Guard guard(m_lock);
            arm = m_arm;
        }
        // Unbound: the first service of the profile (in name order) that runs a process.
        // A manager whose profile is not (yet) there names no service.
        const Ref<IApplicationProfile> profile = arm ? arm->getApplicationProfile() : Ref<IApplicationProfile>();
        if (profile) {
            for (const auto& service : profile->getServices()) {
                serviceId = getServiceId(service.first);
                servicePid = getServicePid(service.first);
                if (servicePid != 0) break;
            }
        }
    }
    const ACE_CString pid = getTepPid();
    const ACE_CString host = hostName(HOST_UNKNOWN);
    const ACE_CString application = applicationName(APPLICATION_UNKNOWN);
    LOG4CXX_DEBUG(logger(), scope << "Added to error map m_tepToRepresent='" << m_tepToRepresent.c_str() << "'.");
    LOG4CXX_DEBUG(logger(), scope << "Added to error map m_tepPid='" << pid.c_str() << "'.");
    LOG4CXX_DEBUG(logger(), scope << "Added to error map service id='" << serviceId.c_str() << "'.");
    LOG4CXX_DEBUG(logger(), scope << "Added to error map servicePid='" << servicePid << "'.");
    LOG4CXX_DEBUG(logger(), scope << "Added to error map getXrmRes()->getName()='" << host.c_str() << "'.");
    LOG4CXX_DEBUG(logger(), scope << "Added to error map m_arm->getAppName()='" << application.c_str() << "'.");
    return new VorErrorInfo(error.getCode(), error.getLocation(), "", "",
                            vor::ArgList{m_tepToRepresent, pid, serviceId, toString(servicePid), host, application});
}

namespace {

IVorErrorInfo* namedError(int32_t code, int32_t messageId, const char* scope) {
    const ACE_CString text = vor::messageText(messageId);
    LOG4CXX_ERROR(logger(), scope << text.c_str());
    return new VorErrorInfo(code, TEP_LOCATION, "", text, vor::ArgList());
}

}  // namespace

IVorErrorInfo* TepConnectionObject::createServiceIdErrorObject() {
    return namedError(tepconn::SERVICE_ID_MISSING, vor::messageId(tepconn::SERVICE_ID_MISSING),
                      "TepConnectionObject::createServiceIdErrorObject() : ");
}

IVorErrorInfo* TepConnectionObject::createSessionIdErrorObject() {
    return namedError(tepconn::SESSION_ID_MISSING, vor::messageId(tepconn::SESSION_ID_MISSING),
                      "TepConnectionObject::createSessionIdErrorObject() : ");
}

IVorErrorInfo* TepConnectionObject::createTaskIdListErrorObject() {
    return namedError(tepconn::TASK_ID_LIST_MISSING, tepconn::MSG_TASK_ID_LIST_MISSING,
                      "TepConnectionObject::createTaskIdListErrorObject() : ");
}
