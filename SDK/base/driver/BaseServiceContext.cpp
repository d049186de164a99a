/*
 * Answers a service's questions about its own process: names, directories, the last interrupt
 * event and the control code. The driver fills in the values through the setters, and the service
 * reads them through the interface methods. Texts are handed out as pointers into the context's
 * own strings, while the event and the control code pass through atomics.
 */
#include "SDK/base/driver/BaseServiceContext.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "base/VorLogger.h"

namespace kelo {

namespace {
const char BASE_SERVICE_CONTEXT_UNIT[] = "KeloBaseServiceContext";

VOR_LOGGER_REF(baseServiceContextLogger, "api.base.BaseServiceContext")
}  // namespace

BaseServiceContext::BaseServiceContext() {
    setInitialized(true);
    // The context's reference to itself, given back in the destructor.
    AddRef();
}

// Has to happen in this destructor: here the empty destroy() still applies, which it would no
// longer do in the base's.
BaseServiceContext::~BaseServiceContext() { Release(); }

int32_t BaseServiceContext::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IServiceContext, static_cast<IServiceContext*>(this)},
                        {IID_IServiceContext2, static_cast<IServiceContext2*>(this)}},
                       BASE_SERVICE_CONTEXT_UNIT);
}

// Shared by the text getters; method names the trace and argument the null-pointer error. The
// caller gets no copy: the pointer holds until the setter of that text is called again or the
// context ends. A text not set gives null with result 0.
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
        // Both pointers are checked before either is written, so a failed call changes nothing.
        if (!event) raise(KELO_E_NULL_ARGUMENT, "event", BASE_SERVICE_CONTEXT_UNIT, __LINE__);
        if (!timeout) raise(KELO_E_NULL_ARGUMENT, "timeout", BASE_SERVICE_CONTEXT_UNIT, __LINE__);
        interruptEvent(*event, *timeout);
        return 0;
    });
}

void BaseServiceContext::setInterruptEvent(int32_t type, int32_t value) {
    // Type 1 with value -1 packs to 0x00000001FFFFFFFF. Casting the value to uint32_t first
    // matters: widened directly, -1 would fill the high half with ones and wipe out the type.
    const uint64_t word = static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32 | static_cast<uint32_t>(value);
    m_interruptEvent.store(word, std::memory_order_release);
}

void BaseServiceContext::interruptEvent(int32_t& type, int32_t& value) {
    const uint64_t word = m_interruptEvent.load(std::memory_order_acquire);
    type = static_cast<int32_t>(static_cast<uint32_t>(word >> 32));
    // The cast drops the high half, so 0x00000001FFFFFFFF gives -1 again. Before the first event
    // both results are 0.
    value = static_cast<int32_t>(static_cast<uint32_t>(word));
}

int32_t BaseServiceContext::setControlCode(int32_t code) {
    // The release store pairs with the acquire load in getControlCode, so its reader also sees
    // what was written before the code was set.
    m_controlCode.store(code, std::memory_order_release);
    return 0;
}

int32_t BaseServiceContext::getControlCode() { return m_controlCode.load(std::memory_order_acquire); }

}  // namespace kelo
