#include "BaseSession.h"

#include "ApiTraceScope.h"
#include "BaseOutputStream.h"
#include "CloseSession.h"
#include "GetSessionAttributes.h"
#include "InterfaceIds.h"
#include "KeloAPI.h"
#include "ObjectLock.h"
#include "OperationManager.h"
#include "SessionLogger.h"
#include "SessionOperations.h"
#include "UpdateSession.h"

#include <ace/Message_Block.h>

#include <new>

// The session's own requests besides task submission and fetch: its
// attributes, common-data updates and its close at the manager.
namespace kelo {

namespace {
const char* const BASE_SESSION_REQUESTS_UNIT = BaseSession::SOURCE_NAME;
}

void BaseSession::syncAttributes() {
    ApiTraceScope trace("BaseSession::syncAttributes", sessionLogger(), this);
    GetSessionAttributes* made = new (std::nothrow) GetSessionAttributes(this);
    if (!made) raise(KELO_E_ALLOCATION, "session::syncAttributes.create.ActionGetSessionAttributes", BASE_SESSION_REQUESTS_UNIT, __LINE__);
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_SESSION_REQUESTS_UNIT, __LINE__);
    action->setShouldFailOnAnyError(true);
    runAction(action.get(), "session::syncAttributes.session.Submit - WaitHandle.Missing");
    const bool recoverable = made->getIsSessionRecoverable();
    ObjectLock lock(objectLock(), BASE_SESSION_REQUESTS_UNIT, __LINE__);
    m_isRecoverable = recoverable;
}

int32_t BaseSession::update(IObjectUnknown* commonData, void*) {
    ApiTraceScope trace("BaseSession::update", sessionLogger(), this);
    return runBoundary(BASE_SESSION_REQUESTS_UNIT, __LINE__, [&]() -> int32_t {
        checkUsable();
        reportAssertion(commonData != nullptr, "messageStream != KELO_NULL_PTR [BaseSession::update]", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        if (!commonData) raise(KELO_E_NULL_ARGUMENT, "messageStream", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        {
            ObjectLock lock(objectLock(), BASE_SESSION_REQUESTS_UNIT, __LINE__);
            if (m_commonData && m_commonData->total_length() == 0)
                raise(KELO_E_CREATE_QUERY,
                      "BaseSession::update - attempt to update common data, but no original common data provided.",
                      BASE_SESSION_REQUESTS_UNIT, __LINE__);
        }
        InterfaceSmartPtr<IOutputStream> stream;
        const int32_t code = commonData->QueryInterface(IID_IOutputStream, reinterpret_cast<void**>(&stream));
        if (code < 0) raiseLastOr(code, "Session::update.QI.messageStream.IOutputStream", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        BaseOutputStream* body = dynamic_cast<BaseOutputStream*>(stream.get());
        if (!body) raise(KELO_E_CREATE_QUERY, "Session::update.QI.messageStream.IOutputStream", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        uint32_t updateId = 0;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_REQUESTS_UNIT, __LINE__);
            updateId = m_nextUpdateId++;
            m_pendingUpdates[updateId] = body->getMessageBlock()->duplicate();
        }
        UpdateSession* made = new (std::nothrow) UpdateSession(this, updateId);
        if (!made) raise(KELO_E_ALLOCATION, "session::update.create.ActionUpdateSession", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        runAction(action.get(), "BaseSession::update WaitHandle.Missing");
        return 0;
    });
}

bool BaseSession::findUpdateData(uint32_t updateId, ACE_Message_Block** block) {
    ObjectLock lock(objectLock(), BASE_SESSION_REQUESTS_UNIT, __LINE__);
    auto found = m_pendingUpdates.find(updateId);
    if (found == m_pendingUpdates.end()) return false;
    if (block) *block = found->second ? found->second->duplicate() : nullptr;
    return true;
}

void BaseSession::releaseUpdateData(uint32_t updateId) {
    ObjectLock lock(objectLock(), BASE_SESSION_REQUESTS_UNIT, __LINE__);
    auto found = m_pendingUpdates.find(updateId);
    if (found == m_pendingUpdates.end()) return;
    if (found->second) found->second->release();
    m_pendingUpdates.erase(found);
}

void BaseSession::terminate(IException* reason, int32_t closeFlag) {
    ApiTraceScope trace("BaseSession::terminate(local)", sessionLogger(), this);
    try {
        tranzo::Proxy* proxy = nullptr;
        InterfaceSmartPtr<IPhysicalConnection> physical;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_REQUESTS_UNIT, __LINE__);
            if (!m_isValid || !m_isConnected) return;
            m_exception = reason;
            proxy = m_proxy;
            physical = m_physicalConnection;
        }
        CloseSession* made = new (std::nothrow) CloseSession(proxy, physical.get(), closeFlag);
        if (!made) raise(KELO_E_ALLOCATION, "BaseSession.terminate.create CloseSessionAction", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_SESSION_REQUESTS_UNIT, __LINE__);
        {
            // The close's outcome does not matter: the session ends either way.
            ActionCancelGuard guard(action.get(), this);
            InterfaceSmartPtr<IWaitHandle> waitHandle;
            *&waitHandle = submit(action.get(), true);
            if (waitHandle) waitHandle->wait(action->getTimeoutInSeconds());
        }
        setIsValid(false);
    } catch (...) {
    }
}

}  // namespace kelo
