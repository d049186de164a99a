/*
 * Answers connect and reconnect calls that arrive through a stub on one client channel, and
 * replies through a proxy on that same channel. The checking steps return a newly allocated error,
 * or null to go on; connect and reconnect own that error, send it as connectionFailed and free it.
 * A successful connect leaves its Connection in the process-wide ConnectionTable, so it outlives
 * this manager and a later manager on another channel can pick it up in reconnect. Serving rules
 * and the halted state are read from OrkFrontEnd again for each call.
 */
#include "servers/ork/frontend/ConnectionMngr.h"

#include "servers/ork/arm/ARMManager.h"
#include "profile/ApplicationProfile.h"
#include "messaging/core/Channel.h"
#include "servers/ork/frontend/Connection.h"
#include "servers/ork/frontend/ConnectionBroker.h"
#include "servers/ork/frontend/ConnectionTable.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "platform/guard/GuardChecks.h"
#include "base/VorUtil.h"
#include "messaging/calls/Proxy.h"
#include "messaging/calls/Stub.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Log_Msg.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <memory>
#include <new>

namespace frontend {

namespace {

VOR_LOGGER_REF(connectionMngrLogger, "ork.frontend.ConnectionMngr")

// The version clients are compared with: major and minor must be equal.
const int32_t OWN_MAJOR = 4;
// A 4.1 client is therefore refused just as a 3.0 client is: neither a newer nor an older minor
// version is tolerated.
const int32_t OWN_MINOR = 0;

// Owns the error of a call until the answer has been sent.
typedef std::unique_ptr<IVorErrorInfo> Error;

IVorErrorInfo* connectionMngrNewError(int32_t code, const char* name, const ACE_CString& location, const vor::ArgList& arguments) {
    return new VorErrorInfo(code, location, "", name, arguments);
}

// Hands its argument back so that a return statement can log and return in one step; ownership
// stays with the caller, and null passes through unlogged.
IVorErrorInfo* logged(IVorErrorInfo* error) {
    if (error) vor::logError(connectionMngrLogger(), log4cxx::Level::getError(), *error);
    return error;
}

ACE_CString versionText(int32_t major, int32_t minor) { return toString(major) + "." + toString(minor); }

// The count takes the table lock, but only when DEBUG is enabled, because the macro evaluates its
// message only then.
void logCount(const char* operation) {
    LOG4CXX_DEBUG(connectionMngrLogger(), operation << " : number of ClientThread<" << ConnectionTable::instance()->count() << ">.");
}

}  // namespace

// With a null channel the manager stays without proxy and stub, so it neither receives nor answers
// calls. Otherwise the channel reference taken here is held until the destructor, since both proxy
// and stub are built on it.
ConnectionMngr::ConnectionMngr(tranzo::Channel* channel)
    : IVorORK2APIConnectionManagerClient(nullptr), channel_(channel ? channel->reference() : nullptr), proxy_(nullptr),
      stub_(nullptr) {
    if (channel_ == nullptr) return;
    proxy_ = new (std::nothrow) IVorORK2APIConnectionManagerProxy(IVorORK2APIConnectionManager::InterfaceNameTable[0],
                                                                  channel_);
    setProxy(proxy_);
    stub_ = new (std::nothrow) tranzo::Stub(IVorAPI2ORKConnectionManager::InterfaceNameTable[0], channel_);
    if (stub_ == nullptr) return;
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IVorAPI2ORKConnectionManager::registerPrototypes(prototypes);
    // The cast selects the receiving one of the two base classes; the stub delivers the registered
    // calls to it.
    stub_->bind(prototypes, static_cast<IVorAPI2ORKConnectionManager::CallCompletionImp*>(this));
}

ConnectionMngr::~ConnectionMngr() {
    // The base class must let go of the proxy before it is destroyed, and the channel goes last
    // because the proxy was built on it.
    setProxy(nullptr);
    if (proxy_) proxy_->destroy();
    if (channel_) channel_->release();
}

// stub_ is cleared before the stub is destroyed, so a nested call finds null and does not destroy
// it twice. The release may delete this object, so no member may be touched after it.
int ConnectionMngr::destroy() {
    tranzo::Stub* stub = stub_;
    stub_ = nullptr;
    if (stub) stub->destroy();
    return IVorAPI2ORKConnectionManager::CallCompletionImp::release();
}

// The base class handles the call first, and only a nonzero error goes on to end the manager.
// destroy() has to stay the last statement, because the object may be gone when it returns.
void ConnectionMngr::complete(int32_t error, tranzo::Call* call) {
    IVorAPI2ORKConnectionManager::CallCompletionImp::complete(error, call);
    if (error == 0) return;
    VOR_LOG_ALL(connectionMngrLogger(), "Enter ConnectionMngr::retrieve_CB() : Have got error='" << error << "'. Proceed with cleanup");
    destroy();
}

// Returns null when the token is accepted, with the user name filled in by the checker; otherwise
// the caller owns the returned error. With no checker in the rules the result is -1, so the token
// is refused rather than let through.
IVorErrorInfo* ConnectionMngr::checkToken(const ACE_Message_Block* token, ACE_CString& user) {
    const ServingRules rules = OrkFrontEnd::instance()->rules();
    const int32_t result = rules.tokens ? rules.tokens->check(token, user) : -1;
    if (result >= 0) return nullptr;
    IVorErrorInfo* refusal = vor::takeLastError();
    // Under a director the client got here with a credential the director
    // accepted: a refusal of it means this host's users files are not the
    // director host's, which the plain refusal would hide.
    if (!rules.standalone && result == guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED) {
        delete refusal;
        refusal = new VorErrorInfo(guard::GUARD_ERR_USERS_FILES_DIFFER, VOR_LOCATION, "", "", {vor::getHostName()});
    }
    // Reached without an error when no checker is set, or when a checker refused without leaving
    // one; the result code then stands alone.
    if (refusal == nullptr) refusal = connectionMngrNewError(result, "", VOR_LOCATION, {});
    return logged(refusal);
}

// Without a director only the application this process was started for is
// served, and only then may the client's document become its profile; under
// a director the profile is always the resource manager's, which the
// director's requests make.
IVorErrorInfo* ConnectionMngr::findProfile(const ACE_CString& conID, const ACE_CString& appName,
                                           const ACE_Message_Block* appProfile, Ref<IApplicationProfile>& profile) {
    // One copy of the rules serves the whole decision, so a concurrent setRules cannot mix old and
    // new values in it.
    const ServingRules rules = OrkFrontEnd::instance()->rules();
    if (rules.standalone && appName != rules.application)
        return logged(connectionMngrNewError(ARM_NOT_FOUND, "", VOR_LOCATION, {appName}));
    Ref<IARM> arm;
    // An existing resource manager's own profile wins, and the document the client sent is then
    // ignored.
    if (ARMManager::instance()->getARM(appName, arm) >= 0) {
        profile = arm->getApplicationProfile();
    } else if (!rules.standalone) {
        return logged(vor::takeLastError());
    } else {
        // Not finding a resource manager is normal for the first client here, so the error getARM
        // left is dropped; otherwise it could be reported below as the reason for a later failure.
        delete vor::takeLastError();
        Ref<ApplicationProfile> made(new (std::nothrow) ApplicationProfile());
        if (made && made->init(appProfile) >= 0) {
            // The document can name another application than the appName parameter. If the process
            // serves "A", a client passing "A" with a document for "B" gets through the first test
            // and is stopped here.
            if (made->getApplicationName() != rules.application)
                return logged(connectionMngrNewError(ARM_NOT_FOUND, "", VOR_LOCATION, {made->getApplicationName()}));
            profile = made.get();
        }
    }
    // Three cases arrive here with a null profile: a resource manager without one, a failed
    // allocation and a document that init rejected. The thread's last error is preferred, and the
    // generic one fills in when there is none.
    if (profile) return nullptr;
    IVorErrorInfo* error = vor::takeLastError();
    if (error == nullptr)
        error = connectionMngrNewError(ARGUMENTS_MISSING, "Error - OS failed to allocate requested amount of data.", VOR_LOCATION,
                         {conID});
    logged(error);
    LOG4CXX_DEBUG(connectionMngrLogger(), " Error - no ApplicationProfile. Parameter connectionId='" << conID.c_str() << "'.");
    return error;
}

// Each step of connect in order; the first that fails gives the error.
IVorErrorInfo* ConnectionMngr::openConnection(const ACE_CString& id, const ACE_Message_Block* token,
                                              const ACE_CString& appName, const ACE_Message_Block* appProfile,
                                              const VorVersion& ver, Ref<Connection>& connection) {
    ACE_CString user;
    // The token comes first, so a client that is not accepted gets only that refusal and learns
    // nothing about version, load or existing ids.
    if (IVorErrorInfo* refused = checkToken(token, user)) return refused;
    // For a 4.1 client the arguments are the id, "4.1" and "4.0".
    if (ver.getMajor() != OWN_MAJOR || ver.getMinor() != OWN_MINOR)
        return logged(connectionMngrNewError(VERSION_MISMATCH, "Error - Version Mismatched.", VOR_LOCATION,
                               {id, versionText(ver.getMajor(), ver.getMinor()), versionText(OWN_MAJOR, OWN_MINOR)}));
    // Tested before the profile and the connection are made, so a halted front end spends no
    // memory on them. This refusal is returned without being logged here.
    if (OrkFrontEnd::instance()->getBroker()->isHalted())
        return connectionMngrNewError(FRONT_END_HALTED, "Error - insufficient system resources.", VOR_LOCATION, {id});
    Ref<IApplicationProfile> profile;
    if (IVorErrorInfo* missing = findProfile(id, appName, appProfile, profile)) return missing;
    // Gives the ordinary duplicate its own error code. It does not reserve the id; only bind below
    // decides between two connects that both pass this test.
    if (ConnectionTable::instance()->find(id))
        return logged(connectionMngrNewError(CONNECTION_EXISTS, "Error - Connection with this id already exist.", VOR_LOCATION, {id}));
    // The channel is attached before the connection is entered, so other threads never find it in
    // the table without one.
    Ref<Connection> made = Connection::create(id, OrkFrontEnd::newGuid(), profile, user);
    // The table refuses an id that a concurrent connect entered meanwhile.
    if (made->setComm(channel_) != 0 || ConnectionTable::instance()->bind(id, made) != 0) {
        // Detaches the channel whichever of the two steps failed. The connection did not enter the
        // table, so it goes away with the local reference.
        made->cleanComm();
        return logged(connectionMngrNewError(CONNECTION_NOT_MADE, "Error - ConnectionMngr does not exist.", VOR_LOCATION, {id}));
    }
    // Set only on full success; connect takes a non-null connection as the sign that there is a
    // table entry to undo.
    connection = made;
    return nullptr;
}

void ConnectionMngr::connect(corvCDRMarshal::Owned<ACE_CString> conID, corvCDRMarshal::Owned<ACE_Message_Block> token,
                             corvCDRMarshal::Owned<ACE_CString> appName,
                             corvCDRMarshal::Owned<ACE_Message_Block> appProfile,
                             corvCDRMarshal::Owned<VorVersion> ver) {
    VOR_LOG_ALL(connectionMngrLogger(), "Enter ConnectionMngr::connect() : connectionId='"
                              << (conID ? conID->c_str() : "") << "', client version '"
                              << (ver ? versionText(ver->getMajor(), ver->getMinor()).c_str() : "")
                              << "', own version '" << versionText(OWN_MAJOR, OWN_MINOR).c_str() << "'.");
    // A copy that is valid even without conID, so that error arguments and log lines can use it
    // throughout.
    const ACE_CString id = conID ? *conID : ACE_CString();
    Ref<Connection> connection;
    Error error;
    // A missing appName is not an error here: it becomes an empty name, which findProfile then
    // judges like any other.
    if (getState() != 0 || !conID || !token || !appProfile || !ver)
        error.reset(logged(connectionMngrNewError(ARGUMENTS_MISSING, "Error - OS failed to allocate requested amount of data.",
                                    VOR_LOCATION, {id})));
    else
        error.reset(openConnection(id, token.get(), appName ? *appName : ACE_CString(), appProfile.get(), *ver,
                                   connection));

    int sent = 0;
    if (error) {
        // Without an id there is nothing to address the answer to, so the failure is only logged
        // and sent stays 0.
        if (conID) sent = connectionFailed(conID.get(), error.get());
    } else {
        sent = connectionEstablished(conID.get(), connection->getGuid());
    }
    if (sent != 0) {
        // Saved at once, because the logging calls that follow may change errno.
        const int number = errno;
        ACE_ERROR((LM_ERROR, "Failed to confirm new connection ID=%s, errno=#%d\n", id.c_str(), number));
        LOG4CXX_DEBUG(connectionMngrLogger(), "ConnectionMngr::connect() : Failed to confirm new connection ID="
                                    << id.c_str() << ", errno=#" << number << ", result " << sent << ".");
        if (connection) {
            // Nobody learnt its guid: it ends together with its receiver.
            connection->cleanComm();
            removeConnection(id);
        }
    }
    logCount("ConnectionMngr::connect()");
}

void ConnectionMngr::reconnect(corvCDRMarshal::Owned<ACE_CString> conID,
                               corvCDRMarshal::Owned<ACE_Message_Block> token) {
    VOR_LOG_ALL(connectionMngrLogger(), "Enter ConnectionMngr::reconnect() : connectionId='" << (conID ? conID->c_str() : "")
                                                                              << "'.");
    if (!conID) {
        logged(connectionMngrNewError(ARGUMENTS_MISSING, "Error - OS failed to allocate requested amount of data.", VOR_LOCATION,
                        {""}));
        delete vor::takeLastError();
        logCount("ConnectionMngr::reconnect()");
        return;
    }
    const ACE_CString id = *conID;
    ACE_CString user;
    // A call with a nonzero state is checked with a null token, so its refusal takes the same path
    // as a bad token.
    Error error(checkToken(getState() == 0 ? token.get() : nullptr, user));
    Ref<Connection> connection;
    if (!error && OrkFrontEnd::instance()->getBroker()->isHalted()) {
        error.reset(connectionMngrNewError(FRONT_END_HALTED, "Error - insufficient system resources.", VOR_LOCATION, {id}));
    } else if (!error) {
        // An unknown id, another user's connection and a failed channel switch all end in
        // CONNECTION_NOT_FOUND, so the client cannot tell whether the id exists. The user is
        // compared before setComm, so a stranger's call never touches the connection's channel.
        connection = ConnectionTable::instance()->find(id);
        // A connection stays its user's: another user's token finds nothing.
        bool moved = connection && connection->getUser() == user && connection->setComm(channel_) == 0;
        // The switch runs outside the table lock (it reaches two channels):
        // a connection removed meanwhile ends instead.
        if (moved && ConnectionTable::instance()->find(id) != connection) {
            connection->cleanComm();
            moved = false;
        }
        if (!moved) {
            connection = Ref<Connection>();
            error.reset(logged(connectionMngrNewError(CONNECTION_NOT_FOUND, "Error - Connection not found.", VOR_LOCATION, {id})));
        }
    }
    // Without an error, moved was true and connection is not null. The guid sent is the one the
    // connection got in connect.
    const int sent = error ? connectionFailed(conID.get(), error.get())
                           : connectionEstablished(conID.get(), connection->getGuid());
    // Unlike in connect, a failed answer leaves the connection in the table, where another
    // reconnect can still find it.
    if (sent != 0)
        LOG4CXX_DEBUG(connectionMngrLogger(), "ConnectionMngr::reconnect() : the answer to connection ID="
                                    << id.c_str() << " was not sent, errno=#" << errno << ", result " << sent << ".");
    logCount("ConnectionMngr::reconnect()");
}

void ConnectionMngr::removeConnection(const ACE_CString& id) {
    // Let go here, outside the table lock: the last reference ends the connection.
    Ref<Connection> removed = ConnectionTable::instance()->remove(id);
    // The local reference keeps the connection alive through end(). A second removal of the same
    // id finds nothing and changes nothing.
    if (removed) removed->end();
    logCount("ConnectionMngr::removeConnection()");
}

}  // namespace frontend
