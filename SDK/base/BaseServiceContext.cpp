#include "BaseServiceContext.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"

#include <ace/Guard_T.h>

namespace kelo {

namespace {
const char UNIT[] = "KeloBaseServiceContext";

const log4cxx::LoggerPtr& logger() {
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
    return answerQuery(iid, out, {{IID_IServiceContext, static_cast<IServiceContext*>(this)}}, UNIT);
}

int32_t BaseServiceContext::getServiceName(const char** name) {
    return runBoundary(UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseServiceContext::getServiceName", logger(), this);
        if (!name) raise(KELO_E_NULL_ARGUMENT, "serviceName", UNIT, __LINE__);
        *name = textOf(m_serviceName);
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

void BaseServiceContext::setControlCode(int32_t code) {
    ACE_Write_Guard<ACE_RW_Thread_Mutex> guard(m_controlCodeLock);
    m_controlCode = code;
}

int32_t BaseServiceContext::getControlCode() {
    ACE_Read_Guard<ACE_RW_Thread_Mutex> guard(m_controlCodeLock);
    return m_controlCode;
}

}  // namespace kelo
