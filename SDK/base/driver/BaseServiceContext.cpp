#include "BaseServiceContext.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"

#include <ace/Guard_T.h>

namespace kelo {

namespace {
const char BASE_SERVICE_CONTEXT_UNIT[] = "KeloBaseServiceContext";

const log4cxx::LoggerPtr& baseServiceContextLogger() {
    static log4cxx::LoggerPtr contextLogger = log4cxx::Logger::getLogger("api.base.BaseServiceContext");
    return contextLogger;
}
}  // namespace

BaseServiceContext::BaseServiceContext() {
    setInitialized(true);
    AddRef();
}

BaseServiceContext::~BaseServiceContext() { Release(); }

int32_t BaseServiceContext::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IServiceContext, static_cast<IServiceContext*>(this)},
                        {IID_IServiceContext2, static_cast<IServiceContext2*>(this)}},
                       BASE_SERVICE_CONTEXT_UNIT);
}

int32_t BaseServiceContext::giveText(const OwnedText& text, const char** out, const char* method,
                                     const char* argument) {
    return runBoundary(BASE_SERVICE_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace(method, baseServiceContextLogger(), this);
        if (!out) raise(KELO_E_NULL_ARGUMENT, argument, BASE_SERVICE_CONTEXT_UNIT, __LINE__);
        *out = textOf(text);
        return 0;
    });
}

int32_t BaseServiceContext::getServiceName(const char** name) {
    return giveText(m_serviceName, name, "BaseServiceContext::getServiceName", "serviceName");
}

int32_t BaseServiceContext::getApplicationName(const char** name) {
    return giveText(m_applicationName, name, "BaseServiceContext::getApplicationName", "applicationName");
}

int32_t BaseServiceContext::getConsumerId(const char** id) {
    return giveText(m_consumerId, id, "BaseServiceContext::getConsumerId", "consumerId");
}

int32_t BaseServiceContext::getDeployDirectory(const char** directory) {
    return giveText(m_deployDirectory, directory, "BaseServiceContext::getDeployDirectory", "deployDirectory");
}

int32_t BaseServiceContext::getLogDirectory(const char** directory) {
    return giveText(m_logDirectory, directory, "BaseServiceContext::getLogDirectory", "logDirectory");
}

int32_t BaseServiceContext::getLastInterruptEvent(int32_t* event, int32_t* timeout) {
    return runBoundary(BASE_SERVICE_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseServiceContext::getLastInterruptEvent", baseServiceContextLogger(), this);
        if (!event) raise(KELO_E_NULL_ARGUMENT, "event", BASE_SERVICE_CONTEXT_UNIT, __LINE__);
        if (!timeout) raise(KELO_E_NULL_ARGUMENT, "timeout", BASE_SERVICE_CONTEXT_UNIT, __LINE__);
        interruptEvent(*event, *timeout);
        return 0;
    });
}

void BaseServiceContext::setInterruptEvent(int32_t type, int32_t value) {
    ACE_Write_Guard<ACE_RW_Thread_Mutex> guard(m_interruptLock);
    m_interruptEventType = type;
    m_interruptEventValue = value;
}

void BaseServiceContext::interruptEvent(int32_t& type, int32_t& value) {
    ACE_Read_Guard<ACE_RW_Thread_Mutex> guard(m_interruptLock);
    type = m_interruptEventType;
    value = m_interruptEventValue;
}

int32_t BaseServiceContext::setControlCode(int32_t code) {
    ACE_Write_Guard<ACE_RW_Thread_Mutex> guard(m_controlCodeLock);
    m_controlCode = code;
    return 0;
}

int32_t BaseServiceContext::getControlCode() {
    ACE_Read_Guard<ACE_RW_Thread_Mutex> guard(m_controlCodeLock);
    return m_controlCode;
}

}  // namespace kelo
