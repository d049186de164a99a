#include "SDK/base/sessions/OutstandingFetchRequest.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/BaseEnumItems.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/contracts/IAction.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"
#include "base/VorLogger.h"

#include <algorithm>
#include <new>

namespace kelo {

namespace {
const char* const OUTSTANDING_FETCH_REQUEST_UNIT = OutstandingFetchRequest::SOURCE_NAME;

VOR_LOGGER_REF(outstandingFetchRequestLogger, "api.base.OutstandingFetchRequest")

// Replies a request has room for before its first one; more grow the lists.
constexpr size_t ROOM_AT_INIT = 64;
}  // namespace

OutstandingFetchRequest::OutstandingFetchRequest(uint32_t wanted, IEnumItems* enumerator, int32_t timeoutInSeconds)
    : wanted_(wanted), enumerator_(enumerator), timeout_(timeoutInSeconds), getAllAvailable_(timeoutInSeconds == 0) {
    reportAssertion(enumerator != nullptr, "enumerator != KELO_NULL_PTR [OutstandingFetchRequest]", OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
}

OutstandingFetchRequest::~OutstandingFetchRequest() {
    reportAssertion(enumerator_.get() != nullptr, "m_enumerator != KELO_NULL_PTR [~OutstandingFetchRequest]", OUTSTANDING_FETCH_REQUEST_UNIT,
                    __LINE__);
}

int32_t OutstandingFetchRequest::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IFetchRequest, static_cast<IFetchRequest*>(this)},
                        {IID_IReconnectSync, static_cast<IReconnectSync*>(this)}},
                       OUTSTANDING_FETCH_REQUEST_UNIT);
}

void OutstandingFetchRequest::init() {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "OutstandingFetchRequest.Already Init", OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    // Room for the common fetch, one result or a few, at once: growing from
    // nothing cost more than the list nodes did.
    const size_t room = std::min<size_t>(wanted_, ROOM_AT_INIT);
    outputs_.reserve(room);
    ids_.reserve(room);
    setInitialized(true);
}

void OutstandingFetchRequest::wait() {
    ApiTraceScope trace("OutstandingFetchRequest::wait", outstandingFetchRequestLogger(), this);
    if (!answered_.waitSeconds(timeout_ != 0 ? timeout_ : TIMEOUT_INFINITE)) cancel();
    InterfaceSmartPtr<IException> failure;
    BaseEnumItems::Items items;
    {
        ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
        failure = lastException_;
        // Taken, not copied: the waiter is their only reader.
        items.swap(outputs_);
    }
    if (failure) {
        logException(outstandingFetchRequestLogger(), failure.get());
        // Results accepted before the failure are the caller's: they are
        // delivered, and the session's end is told by the next call.
        if (items.empty()) throw failure;
    }
    BaseEnumItems* enumerator = dynamic_cast<BaseEnumItems*>(enumerator_.get());
    if (!enumerator) raise(KELO_E_CREATE_QUERY, "OutstandingFetchRequest::wait.enumerator", OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    enumerator->Initialize(std::move(items));
}

void OutstandingFetchRequest::signal() { answered_.set(); }

bool OutstandingFetchRequest::addReply(uint32_t taskId, IObjectUnknown* outputHandle) {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    checkInitialized();
    if (isSatisfiedLocked()) return false;
    outputs_.emplace_back(outputHandle);
    ids_.push_back(taskId);
    reportAssertion(outputs_.size() == ids_.size(), "OutstandingFetchRequest::addReply[lists of equal length]", OUTSTANDING_FETCH_REQUEST_UNIT,
                    __LINE__);
    ++received_;
    return true;
}

bool OutstandingFetchRequest::isSatisfied() {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    checkInitialized();
    return isSatisfiedLocked();
}

bool OutstandingFetchRequest::isSatisfiedLocked() {
    reportAssertion(received_ <= wanted_, "OutstandingFetchRequest::isSatisfied[received <= wanted]", OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    return cancelled_ || received_ == wanted_;
}

void OutstandingFetchRequest::cancel() {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    checkInitialized();
    cancelled_ = true;
}

const std::vector<uint32_t>& OutstandingFetchRequest::getIds() {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    checkInitialized();
    return ids_;
}

void OutstandingFetchRequest::adjustCount(uint32_t available) {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    checkInitialized();
    if (available < wanted_) wanted_ = available;
}

IException* OutstandingFetchRequest::getLastException() {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    return lastException_.get();
}

void OutstandingFetchRequest::setLastException(IException* exception) {
    ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
    lastException_ = exception;
}

void OutstandingFetchRequest::reconnectSuccessful(IReconnectHost*, IReconnectDescriptor*) {}

void OutstandingFetchRequest::reconnectFailed(IReconnectHost*, IReconnectDescriptor* descriptor) {
    {
        ObjectLock lock(objectLock(), OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__);
        checkInitialized();
    }
    // Credentials refused on the way back are the reason the user can act on.
    if (InterfaceSmartPtr<IException> refusal = credentialRefusalOf(descriptor)) {
        setLastException(refusal.get());
        signal();
        return;
    }
    const std::string text = catalogueText(messageIdOf(KELO_E_CLIENT_DISCONNECTED),
                                           vor::ArgList{ACE_CString("fetchTaskOutput")}, "client disconnected");
    setLastException(createError(KELO_E_CLIENT_DISCONNECTED, text, OUTSTANDING_FETCH_REQUEST_UNIT, __LINE__).get());
    signal();
}

}  // namespace kelo
