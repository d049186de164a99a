/*
 * Keeps the state of a logical connection and drives its recovery after a loss. initialize sets
 * the names once, enable attaches a physical connection and close drops it. beginReconnect hands a
 * descriptor to the connection manager, which reports back through reconnectSuccessful or
 * reconnectFailed. The descriptor's context carries the kind of run between these calls, and by it
 * reconnectFailed chooses between a second run and the final failure. The fields are shared
 * between threads under the object lock.
 */
#include "BaseConnection.h"

#include "ApiTraceScope.h"
#include "ConnectionManager.h"
#include "InterfaceIds.h"
#include "KeloAPI.h"
#include "KeloConfigManager.h"
#include "ObjectLock.h"
#include "ReconnectDescriptor.h"

#include <new>

namespace kelo {

namespace {
const char UNIT[] = "KeloBaseConnection";

const log4cxx::LoggerPtr& logger() {
    static log4cxx::LoggerPtr connectionLogger = log4cxx::Logger::getLogger("api.base.BaseConnection");
    return connectionLogger;
}

// Sets the limit and interval of a run of attempts and starts its count.
void startRun(IReconnectDescriptor* descriptor, const char* kind, const char* limitParameter,
              const char* intervalParameter) {
    // Limit and interval travel as text in the descriptor, and the count of attempts goes back to
    // "0". Used on a descriptor that already had a run, this relies on AddContext replacing the
    // earlier values.
    KeloConfigManager* config = KeloAPI::getConfigManager();
    descriptor->AddContext(CONTEXT_KIND, kind);
    descriptor->AddContext(CONTEXT_LIMIT, config->getParamAsString(limitParameter));
    descriptor->AddContext(CONTEXT_ATTEMPTS, "0");
    descriptor->AddContext(CONTEXT_INTERVAL, config->getParamAsString(intervalParameter));
}
}  // namespace

BaseConnection::BaseConnection() { ApiTraceScope trace("BaseConnection::BaseConnection", logger(), this); }

BaseConnection::~BaseConnection() { ApiTraceScope trace("BaseConnection::~BaseConnection", logger(), this); }

int32_t BaseConnection::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IReconnectSync, static_cast<IReconnectSync*>(this)}}, UNIT);
}

void BaseConnection::initialize(const std::string& clusterUrl, const std::string& applicationName) {
    ApiTraceScope trace("BaseConnection::initialize", logger(), this);
    KeloAPI::checkInitialized();
    // The lock covers the test and the assignments, so of two threads calling at once one sets the
    // names and the other gets KELO_E_ALREADY_INITIALIZED.
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "ConnectionObject.Already Init", UNIT, __LINE__);
    clusterUrl_ = clusterUrl;
    applicationName_ = applicationName;
    setInitialized(true);
}

// The returned copy is built before the lock's destructor runs, so a setter on another thread
// cannot change the text while it is being copied. The other string getters work the same way.
std::string BaseConnection::getClusterUrl() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return clusterUrl_;
}

std::string BaseConnection::getApplicationName() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return applicationName_;
}

std::string BaseConnection::getConnectionId() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return connectionId_;
}

void BaseConnection::setConnectionId(const std::string& id) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    connectionId_ = id;
}

std::string BaseConnection::getOrkUrl() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return orkUrl_;
}

void BaseConnection::setOrkUrl(const std::string& url) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    orkUrl_ = url;
}

std::string BaseConnection::getConnectionAttribute() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return connectionAttribute_;
}

void BaseConnection::setConnectionAttribute(const std::string& attribute) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    connectionAttribute_ = attribute;
}

std::string BaseConnection::getInterfaceId() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return interfaceId_;
}

void BaseConnection::setInterfaceId(const std::string& id) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    interfaceId_ = id;
}

bool BaseConnection::getIsConnected() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return isConnected_;
}

void BaseConnection::setIsConnected(bool connected) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    isConnected_ = connected;
}

bool BaseConnection::getBound() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return bound_;
}

void BaseConnection::setBound(bool bound) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    bound_ = bound;
}

IPhysicalConnection* BaseConnection::getPhysicalConnection() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    reportAssertion(physicalConnection_.get() != nullptr, "m_physicalConnection != KELO_NULL_PTR [BaseConnection]",
                    UNIT, __LINE__);
    return physicalConnection_.get();
}

// Needs initialize first. Clearing closed_ lets a closed connection be used again; isConnected_
// and bound_ are not touched and have to be set through their own setters.
void BaseConnection::enable(IPhysicalConnection* connection, bool) {
    ApiTraceScope trace("BaseConnection::enable", logger(), this);
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    checkInitialized();
    physicalConnection_ = connection;
    closed_ = false;
}

void BaseConnection::close() {
    ApiTraceScope trace("BaseConnection::close", logger(), this);
    // One lock spans all the changes, so a thread that sees the connection closed by this call
    // will not find it still connected or bound from before.
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    closed_ = true;
    isConnected_ = false;
    bound_ = false;
    physicalConnection_.release();
}

bool BaseConnection::getIsClosed() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return closed_;
}

void BaseConnection::beginReconnect() {
    ApiTraceScope trace("BaseConnection::beginReconnect", logger(), this);
    // The counted copy keeps the physical connection alive after the lock is released, even if
    // close runs on another thread while the descriptor is being built.
    InterfaceSmartPtr<IPhysicalConnection> physical;
    std::string connectionId;
    {
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        physical = physicalConnection_;
        connectionId = connectionId_;
    }
    // The nothrow form returns null when memory is short, which the next line turns into the API's
    // own exception in place of std::bad_alloc.
    ReconnectDescriptor* made = new (std::nothrow) ReconnectDescriptor(this, physical.get());
    if (!made) raise(KELO_E_ALLOCATION, "BaseConnection::beginReconnect.create ReconnectDescriptor", UNIT, __LINE__);
    InterfaceSmartPtr<IReconnectDescriptor> descriptor;
    const int32_t queried = made->QueryInterface(IID_IReconnectDescriptor, reinterpret_cast<void**>(&descriptor));
    // Gives up the reference that came with creation, whatever the query returned. On success the
    // smart pointer's reference keeps the descriptor; on failure nothing here holds it any longer.
    made->Release();
    if (queried < 0) raiseLastOr(queried, "QI.IReconnectDescriptor", UNIT, __LINE__);
    descriptor->AddContext("CINST", connectionId);
    startRun(descriptor.get(), KIND_SAME_MANAGER, "KELO_RECONNECTION_RETRY_LIMIT", "KELO_RECONNECTION_RETRY_INTERVAL");
    // Registration comes last, because the descriptor must already carry connection id, kind,
    // limit and interval when the manager receives it.
    KeloAPI::getConnectionManager()->registerForReconnect(descriptor.get());
}

void BaseConnection::reconnectSuccessful(IReconnectHost*, IReconnectDescriptor*) {
    ApiTraceScope trace("BaseConnection::reconnectSuccessful", logger(), this);
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    ++reconnectSuccessCount_;
}

// Allows one further run. The first failure arrives with KIND_SAME_MANAGER, and startRun rewrites
// that to KIND_THROUGH_DIRECTOR; when the second failure arrives, the test no longer matches and
// the connection is given up. A null descriptor goes straight to the final failure.
void BaseConnection::reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("BaseConnection::reconnectFailed", logger(), this);
    if (descriptor && descriptor->getContext(CONTEXT_KIND) == KIND_SAME_MANAGER) {
        startRun(descriptor, KIND_THROUGH_DIRECTOR, "KELO_RELOCATED_RECONNECTION_RETRY_LIMIT",
                 "KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL");
        try {
            IReconnectHost* target = host;
            // A report without a host falls back to the connection manager, where beginReconnect
            // registered the descriptor in the first place.
            if (!target) target = KeloAPI::getConnectionManager();
            target->registerForReconnect(descriptor);
            // Leaves before the final failure is set: while the second run is under way,
            // getFinalFailure does not report this loss.
            return;
        } catch (InterfaceSmartPtr<IException>&) {
            // A host that refuses the second run leaves the connection lost.
        }
    }
    const std::string text = catalogueText(messageIdOf(KELO_E_CLIENT_DISCONNECTED),
                                           vor::ArgList{ACE_CString(getApplicationName().c_str())},
                                           "Client disconnected from system");
    InterfaceSmartPtr<IException> failure = createError(KELO_E_CLIENT_DISCONNECTED, text, UNIT, __LINE__);
    // Text and exception are made before locking, so the lock covers just the storing. Failure and
    // isConnected_ change together under it.
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    finalFailure_ = failure;
    isConnected_ = false;
}

int32_t BaseConnection::getReconnectSuccessCount() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return reconnectSuccessCount_;
}

// AddRef runs under the lock, so the failure cannot be replaced and freed between reading the
// pointer and counting the caller's reference.
void BaseConnection::getFinalFailure(IException** out) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    if (!out) return;
    *out = finalFailure_.get();
    if (*out) (*out)->AddRef();
}

}  // namespace kelo
