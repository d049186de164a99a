#include "SDK/base/contracts/ReconnectDescriptor.h"

#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/core/ObjectLock.h"

#include <new>

namespace kelo {

namespace {
const char RECONNECT_DESCRIPTOR_UNIT[] = "ReconnectDescriptor";

// Hands the held interface to an out pointer with a reference of its own.
template <class T>
void handOut(const InterfaceSmartPtr<T>& held, T** out) {
    if (!out) return;
    *out = held.get();
    if (*out) (*out)->AddRef();
}
}  // namespace

ReconnectDescriptor::ReconnectDescriptor(IReconnectSync* sync, IPhysicalConnection* connection) {
    WaitHandle* completion = new (std::nothrow) WaitHandle();
    if (!completion) raise(KELO_E_ALLOCATION, "ReconnectDescriptor::ReconnectDescriptor.create wait handle", RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    const int32_t queried = completion->QueryInterface(IID_IWaitHandle, reinterpret_cast<void**>(&completion_));
    completion->Release();
    if (queried < 0) raiseLastOr(queried, "WaitHandle.QI.IWaitHandle", RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    reportAssertion(sync != nullptr, "sync != KELO_NULL_PTR [ReconnectDescriptor::ReconnectDescriptor]", RECONNECT_DESCRIPTOR_UNIT,
                    __LINE__);
    sync_ = sync;
    reportAssertion(connection != nullptr,
                    "physicalConnection != KELO_NULL_PTR [ReconnectDescriptor::ReconnectDescriptor]", RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    connection_ = connection;
}

ReconnectDescriptor::~ReconnectDescriptor() = default;

int32_t ReconnectDescriptor::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IReconnectDescriptor, static_cast<IReconnectDescriptor*>(this)}}, RECONNECT_DESCRIPTOR_UNIT);
}

int32_t ReconnectDescriptor::getType() {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    return type_;
}

void ReconnectDescriptor::setType(int32_t type) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    type_ = type;
}

void ReconnectDescriptor::getPhysicalConnection(IPhysicalConnection** out) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    handOut(connection_, out);
}

void ReconnectDescriptor::setPhysicalConnection(IPhysicalConnection* connection) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    connection_ = connection;
}

void ReconnectDescriptor::AddContext(const std::string& name, const std::string& value) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    contexts_[name] = value;
}

std::string ReconnectDescriptor::getContext(const std::string& name) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    return contexts_[name];
}

void ReconnectDescriptor::getSync(IReconnectSync** out) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    handOut(sync_, out);
}

void ReconnectDescriptor::setLastException(IException* exception) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    lastException_ = exception;
}

void ReconnectDescriptor::getLastException(IException** out) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    handOut(lastException_, out);
}

InterfaceSmartPtr<IException> credentialRefusalOf(IReconnectDescriptor* descriptor) {
    InterfaceSmartPtr<IException> last;
    if (descriptor) descriptor->getLastException(&last);
    int32_t code = 0;
    if (last) last->getCode(&code);
    return isCredentialRefusal(code) ? last : InterfaceSmartPtr<IException>();
}

int32_t ReconnectDescriptor::getPeriodicID() {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    return periodicId_;
}

void ReconnectDescriptor::setPeriodicID(int32_t id) {
    ObjectLock lock(objectLock(), RECONNECT_DESCRIPTOR_UNIT, __LINE__);
    periodicId_ = id;
}

// No lock: a thread blocked here must never hold the descriptor.
void ReconnectDescriptor::waitForComplete() { completion_->wait(-1); }

void ReconnectDescriptor::signalComplete() { completion_->signal(); }

}  // namespace kelo
