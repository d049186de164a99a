/*
 * Gives a session its transport on a channel, moves it to another physical connection and takes it
 * apart at the end. The proxy and stub live in m_proxy and m_stub, which change hands only under
 * the object lock, while building and destroying them happens outside it. A reconnect enables the
 * session on the new connection first and then gives the proxy held at that point to the pending
 * actions. The end of the API count frees the transport before the session leaves its connection,
 * and gives up its own reference last.
 */
#include "SDK/base/sessions/BaseSession.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/public/IConnection.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/sessions/SessionLogger.h"
#include "SDK/base/contracts/TransportBinding.h"

#include <ace/Message_Block.h>

#include <string>
#include <utility>

// The session's transport (its proxy and stub), its moves to a new physical
// connection, its leaving the connection and the end of its API count.
namespace kelo {

namespace {
const char* const BASE_SESSION_BINDING_UNIT = BaseSession::SOURCE_NAME;
const char SESSION_INSTANCE[] = "SINST";
}  // namespace

// Replaces the transport: the old pair is freed first, then the new one is built from copies of
// the two names, so the lock is not held during bindTransport.
void BaseSession::allocProxyAndStub(tranzo::Channel* channel) {
    ApiTraceScope trace("BaseSession::allocProxyAndStub", sessionLogger(), this);
    freeProxyAndStub();
    std::string peerName;
    std::string stubName;
    {
        ObjectLock lock(objectLock(), BASE_SESSION_BINDING_UNIT, __LINE__);
        peerName = m_remoteSessionName;
        stubName = m_stubName;
    }
    TransportBinding made = bindTransport<IVorORK2APISession>(channel, peerName, this, stubName);
    // Raised before the swap, so a binding without a proxy never reaches the members.
    if (!made.proxy) raise(KELO_E_ALLOCATION, "Proxy.ConnectionInstance", BASE_SESSION_BINDING_UNIT, __LINE__);
    if (made.stubName != stubName)
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "retrying registration with Interface ID: " << made.stubName);
    // Noted now because the swap below puts the previous m_stub into made.stub.
    const bool stubBound = made.stub != nullptr;
    {
        ObjectLock lock(objectLock(), BASE_SESSION_BINDING_UNIT, __LINE__);
        std::swap(m_proxy, made.proxy);
        std::swap(m_stub, made.stub);
        // Keeps the name that was really registered, so the next binding asks for that one first.
        m_stubName = made.stubName;
    }
    // What another binding made meanwhile.
    destroyTransport(made.proxy, made.stub);
    // These checks follow the swap, so the new proxy stays in place even when they raise. A bound
    // of -1 without a stub gives KELO_E_ALLOCATION; -1 with a stub, or another nonzero value,
    // gives KELO_E_CREATE_QUERY.
    if (made.bound == -1 && !stubBound)
        raise(KELO_E_ALLOCATION, "BaseSession::allocProxyAndStub.Stub.ConnectionInstance", BASE_SESSION_BINDING_UNIT, __LINE__);
    if (made.bound != 0)
        raise(KELO_E_CREATE_QUERY, "BaseSession::allocProxyAndStub.registerCalls[unable to register calls on stub]",
              BASE_SESSION_BINDING_UNIT, __LINE__);
}

// Taking the pointers and clearing the members is one step under the lock, so two callers can't
// destroy the same pair.
void BaseSession::freeProxyAndStub() {
    ApiTraceScope trace("BaseSession::freeProxyAndStub", sessionLogger(), this);
    tranzo::Proxy* proxy = nullptr;
    tranzo::Stub* stub = nullptr;
    {
        ObjectLock lock(objectLock(), BASE_SESSION_BINDING_UNIT, __LINE__);
        proxy = std::exchange(m_proxy, nullptr);
        stub = std::exchange(m_stub, nullptr);
    }
    destroyTransport(proxy, stub);
}

void BaseSession::registerForReconnect(IReconnectDescriptor*) {
    ApiTraceScope trace("BaseSession::registerForReconnect", sessionLogger(), this);
    reportAssertion(false, "BaseSession::registerForReconnect[a session is never a reconnect host]", BASE_SESSION_BINDING_UNIT, __LINE__);
    raise(KELO_E_NOT_IMPLEMENTED, "BaseSession::registerForReconnect not implemented", BASE_SESSION_BINDING_UNIT, __LINE__);
}

void BaseSession::reconnectSuccessful(IReconnectHost*, IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("BaseSession::reconnectSuccessful", sessionLogger(), this);
    if (!descriptor) raise(KELO_E_NULL_ARGUMENT, "BaseSession::reconnectSuccessful.descriptor", BASE_SESSION_BINDING_UNIT, __LINE__);
    setRemoteSessionName(descriptor->getContext(SESSION_INSTANCE));
    InterfaceSmartPtr<IPhysicalConnection> physical;
    descriptor->getPhysicalConnection(&physical);
    enable(physical.get(), true);
    {
        // Held over the whole loop, so no other thread can exchange m_proxy between two actions.
        ObjectLock lock(objectLock(), BASE_SESSION_BINDING_UNIT, __LINE__);
        // A copy: an action sent again may complete and leave the table.
        for (const InterfaceSmartPtr<IAction>& pending : m_table.copy()) {
            IAction* action = pending.get();
            // Set before the action is told of the reconnect, so that it already has the current
            // proxy when it reacts.
            action->setProxy(m_proxy);
            InterfaceSmartPtr<IReconnectSync> sync;
            const int32_t code = action->QueryInterface(IID_IReconnectSync, reinterpret_cast<void**>(&sync));
            // A failure here ends the loop: later actions are not told, and the reconnecting flag
            // is not cleared below.
            if (code < 0)
                raiseLastOr(code, "BaseSession::reconnectSuccessful.IAction.QI.IReconnectSync", BASE_SESSION_BINDING_UNIT, __LINE__);
            sync->reconnectSuccessful(static_cast<IReconnectHost*>(this), descriptor);
        }
    }
    setIsReconnecting(false);
    // Results taken while disconnected were not confirmed (nothing could be
    // sent): confirmed now, or the manager would hold and resend them.
    if (!tasksToConfirm().empty()) triggerConfirmationOfTasks();
}

void BaseSession::detachFromConnection() {
    ApiTraceScope trace("BaseSession::detachFromConnection", sessionLogger(), this);
    InterfaceSmartPtr<ISessionConnection> connection;
    InterfaceSmartPtr<IConnection> connectionInterface;
    uint32_t id = 0;
    {
        ObjectLock lock(objectLock(), BASE_SESSION_BINDING_UNIT, __LINE__);
        connection = std::move(m_connection);
        connectionInterface = std::move(m_connectionInterface);
        id = m_sessionId;
    }
    // Called without the lock; the local pointer keeps the connection referenced during the call.
    if (connection) connection->removeSession(id, this);
}

// Runs once: the exchange on m_destroyed turns away a second call, which would otherwise release
// the reference twice. An exception skips the remaining cleanup but still reaches the release.
void BaseSession::endOfApiReferences() {
    if (m_destroyed.exchange(true)) return;
    ApiTraceScope trace("BaseSession::destroy", sessionLogger(), this);
    try {
        ACE_Message_Block* commonData = nullptr;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_BINDING_UNIT, __LINE__);
            commonData = std::exchange(m_commonData, nullptr);
        }
        if (commonData) commonData->release();
        freeProxyAndStub();
        detachFromConnection();
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "ref_count : 0");
    } catch (...) {
    }
    // The object goes with the messaging layer's last reference.
    IVorORK2APISession::CallCompletionImp::release();
}

}  // namespace kelo
