/*
 * Keeps a registry that maps ork ids to the handles of session managers, and brings clients,
 * applications and session managers together through it. A client connect is authenticated in
 * sdkConnect and goes through requestOrk and assignOrk to the application's handle. A registration
 * arrives in addOrkUrl, which ties the id to one channel, runs the handle and writes a record to
 * the persist file. After a restart, recover() reads these records and connects back to the
 * recorded urls. setManagers has to come first: it opens the listeners whose addresses startUp
 * publishes and each new handle receives. registryLock_ guards the registry, channelsLock_ the map
 * from ork id to registration channel.
 */
#include "servers/lum/orks/LumOrkManager.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/ChannelConnector.h"
#include "servers/lum/registry/ConfigManager.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/InternalLinks.h"
#include "servers/lum/security/KeloSecurityManager.h"
#include "servers/lum/contracts/IAdminService.h"
#include "servers/lum/orks/LumApplicationPersistInfo.h"
#include "servers/lum/support/KeloHome.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/LumOrkServerManager.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "servers/lum/orks/LumSdkConnectionContext.h"
#include "servers/lum/orks/LumVorAPIConnectServerManager.h"
#include "messaging/core/MessagingUrl.h"
#include "interfaces/director/AppOutput.h"
#include "interfaces/client/ReceiverNames.h"
#include "resource/StackHosts.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <set>

namespace {

VOR_LOGGER(lumOrkManagerLogger, "lum.orkManager.LumOrkManager")

// Port 0: the driver picks the registration port, on every address.
const char* const ANY_PORT = "0";
// adminAnswer ends an answer that carries this client id without handing it to the admin service.
const char* const DIRECTOR_REQUESTS = "RESMGR_ID";
// The client id of the director's own questions to the slot holders.
const char* const SLOT_WAIT_REQUESTS = "SLOT_WAIT_ID";

// The name is relative to persistentDirectory(). A file that cannot be loaded is renamed with
// ".bad" appended.
const char* const PERSIST_FILE = "LumPersistFile.kelobk";
// Records hold state: only the stack owner reads them.
const mode_t PERSIST_FILE_MODE = 0600;
// A directory needs the execute bit before its owner can open files in it, hence 0700 here against
// 0600 for the file.
const mode_t PERSIST_DIRECTORY_MODE = 0700;
// The connection recovery opens towards a recorded session manager.
const char* const RECOVERY_CHANNEL_PREFIX = "LUM>";
// In milliseconds: 180 * 1000 = 180000, so three minutes for one recovery connect.
const int32_t RECOVERY_CONNECT_TIMEOUT_MS = 180 * 1000;
// The role level a client connect needs on the application's consumer.
const int32_t CLIENT_CONNECT_ROLE_LEVEL = 8;

// The configuration text, or empty when the key is missing (its error dropped).
ACE_CString configText(ConfigManager* config, const char* key) {
    ACE_CString value;
    // takeLastError hands the error object over to the caller, so a caller that ignores the error
    // has to delete it. The same pattern recurs wherever a failure here must not stop the work.
    if (VOR_GUARDED([&]() -> int32_t { return config->get(key, value); }) < 0) delete vor::takeLastError();
    return value;
}

// The result points into the text's own buffer, so the text has to outlive its use;
// openOrkListener therefore keeps its settings in local variables. An empty text becomes null,
// which tells a missing setting from a given one.
const char* orNull(const ACE_CString& text) { return text.length() > 0 ? text.c_str() : nullptr; }

// Writes the thread's last error in the common form at the level and drops it.
void logAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(lumOrkManagerLogger(), level, *error);
}

// A deep copy of the records, released when it goes.
struct RecordCopy {
    // The map is held by reference and must outlive this object. Because the destructor does the
    // release, the records are also given back when an exception leaves the scope in recoverOrk.
    explicit RecordCopy(VorPersistableMap& map) : map(map) { map.getDeepCopy(records); }
    ~RecordCopy() { map.releaseDeepCopy(records); }
    VorPersistableMap& map;
    VorPersistableMap::Copy records;
};

// An empty reference gives an empty name, so registerConsumer can write its trace line before
// anything has looked at the application.
ACE_CString nameOf(const Ref<IApplication>& application) {
    ACE_CString name;
    if (application) application->getName(name);
    return name;
}

}  // namespace

OrkManager* OrkManager::instance() { return OrkManagerSingleton::instance(); }

// The id made here becomes the client's connection id in sdkConnect.
ACE_CString OrkManager::newOrkId() { return corvCDRMarshal::newReceiverName(); }

OrkManager::OrkManager() = default;

// Nothing of the messaging layer is touched here: the singleton goes at
// process exit, when the driver threads may still run (closeListeners).
OrkManager::~OrkManager() = default;

// The three pointers are stored before init() runs because init() reads its port and transports
// through config_. No guard wraps this call, so a listener that fails to open leaves as an
// exception and not as a negative result.
int32_t OrkManager::setManagers(ConfigManager* config, IAdminService* admin, KeloSecurityManager* security) {
    config_ = config;
    admin_ = admin;
    security_ = security;
    return init();
}

// The order matters: openOrkListener creates orkDriver_, which openSdkListener needs for its
// connector, and RudConnector::init() has to be done before the stack's hosts can be taken.
int32_t OrkManager::init() {
    int32_t sdkPort = 0;
    if (VOR_GUARDED([&]() -> int32_t { return config_->get("LUM_SDK_PORT", sdkPort); }) < 0)
        delete vor::takeLastError();
    // Until the listener is open this holds just the port as text, for example "0" when the port
    // could not be read and sdkPort kept its initial value. That is the same text as ANY_PORT.
    sdkAddress_ = toString(sdkPort);
    openOrkListener();
    openSdkListener();
    if (RudConnector::init() < 0) vor::rethrowError(vor::takeLastError());
    // Known once registered with the orchestration layer; no session manager
    // has been started before.
    resmngr::takeStackHosts();
    return 0;
}

// Two drivers are made because the two directions differ: orkDriver_ serves outgoing recovery
// connects with the configured transport, registrationDriver_ serves the incoming registrations.
// If a step throws, the objects made so far stay in their members, where closeListeners can free
// them.
void OrkManager::openOrkListener() {
    const char* scope = "OrkManager::init()";
    const ACE_CString driver = configText(config_, "LUM_CONFIG_ORK_TRANSPORT");
    const ACE_CString argument = configText(config_, "LUM_CONFIG_ORK_TRANSPORT_ARG");
    const ACE_CString options = configText(config_, "LUM_CONFIG_ORK_TRANSPORT_OPT");
    // The recovery connects to a session manager's client port, with that
    // port's transport; it is an internal link all the same, and notices a
    // silent session manager within the internal links' bound.
    orkDriver_ = tranzo::newInternalLinkDriverToClientPort(orNull(driver), orNull(argument), orNull(options));
    // Session managers register over the internal links' transport, from
    // this host or another of the stack's hosts.
    registrationDriver_ = tranzo::newInternalLinkDriver();
    registerHandler_ = new OrkServerManager(this, "IOrkRegister", &registerEvent_);
    // orkAddress_ is input and output. It is empty on the first open, so port "0" is asked for;
    // afterwards it holds the real address, and since closeListeners does not clear it, another
    // open would ask for that address again.
    orkAcceptor_ = new tranzo::ChannelAcceptor(orkAddress_.length() > 0 ? orkAddress_.c_str() : ANY_PORT,
                                               vor::getHostName().c_str(), registrationDriver_);
    // Only the stack's own session managers register here.
    orkAcceptor_->setOwnerOnly(true);
    // Added before accept(), so that the first connection already finds its handler.
    orkAcceptor_->addHandler(registerHandler_);
    if (orkAcceptor_->accept(0) != 0) {
        LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Invalid ORK acceptor.");
        vor::throwError(lum::LISTENER_FAILED, "", VOR_LOCATION);
    }
    // Replaces the requested port by the address others can connect to. makeOrk passes this value
    // to each new handle, so no handle may be made before this point.
    if (orkAcceptor_->getConnectAddr(orkAddress_) != 0) {
        LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Failed to get LUM url for ORK.");
        vor::throwError(lum::LISTENER_FAILED, "", VOR_LOCATION);
    }
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "LUM will accept ORK connections on: " << orkAddress_.c_str());
}

// Must run after openOrkListener, whose orkDriver_ goes into the connector here. connectToOrk
// later uses that connector to reach recorded session managers.
void OrkManager::openSdkListener() {
    const char* scope = "OrkManager::init()";
    const ACE_CString host = vor::getHostName();
    connectHandler_ = new VorAPIConnectServerManager(this);
    sdkAcceptor_ = new tranzo::ChannelAcceptor(sdkAddress_.c_str(), host.c_str(),
                                               create_IO_Driver(0, nullptr, nullptr, nullptr));
    orkConnector_ = new tranzo::ChannelConnector(orkDriver_);
    sdkAcceptor_->addHandler(connectHandler_);
    if (sdkAcceptor_->accept(0) != 0) {
        // The event is raised before the throw, so it goes out whatever the caller does with the
        // exception. sdkAddress_ still holds the configured port here, as only getConnectAddr()
        // below replaces it.
        const ACE_CString reason("Port is in use.");
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_LUM_EXIT_SDK_PORT, sdkAddress_, host, reason, "", ""));
        vor::throwError(lum::SDK_PORT_INVALID, "", VOR_LOCATION, {sdkAddress_, host, reason});
    }
    if (sdkAcceptor_->getConnectAddr(sdkAddress_) != 0) {
        LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Failed to get LUM url for SDK.");
        vor::throwError(lum::LISTENER_FAILED, "", VOR_LOCATION);
    }
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "LUM will accept SDK connections on: " << sdkAddress_.c_str());
}

// Takes things down in the reverse of their dependence: the acceptors first, so that no new
// connection reaches a handler, then the handlers, then the connector, and last the drivers that
// acceptor and connector were built on. Each member is set to null, so a second call finds nothing
// to do, and connectToOrk returns false once the connector is gone.
void OrkManager::closeListeners() {
    for (tranzo::ChannelAcceptor** acceptor : {&sdkAcceptor_, &orkAcceptor_}) {
        if (!*acceptor) continue;
        (*acceptor)->cancel();
        (*acceptor)->destroy();
        *acceptor = nullptr;
    }
    // The casts give both pointers the one type the list needs. The loop works on copies of the
    // pointers, unlike the one above, so the members have to be cleared separately afterwards.
    for (LumListenerHandler* handler : {static_cast<LumListenerHandler*>(connectHandler_),
                                        static_cast<LumListenerHandler*>(registerHandler_)})
        if (handler) handler->release();
    connectHandler_ = nullptr;
    registerHandler_ = nullptr;
    if (orkConnector_) orkConnector_->destroy();
    orkConnector_ = nullptr;
    delete orkDriver_;
    orkDriver_ = nullptr;
    delete registrationDriver_;
    registrationDriver_ = nullptr;
}

// Useful only once openSdkListener has filled sdkAddress_ with the real address. The temporary
// texts live until the buildUrl call ends, so their c_str() pointers are valid for the whole call.
ACE_CString OrkManager::getSdkUrl() {
    ACE_CString url;
    tranzo::buildUrl(sdkAddress_.c_str(), configText(config_, "LUM_CONFIG_SDK_CLIENT_TRANSPORT").c_str(),
                     configText(config_, "LUM_CONFIG_SDK_CLIENT_TRANSPORT_ARG").c_str(),
                     configText(config_, "LUM_CONFIG_SDK_CLIENT_TRANSPORT_OPT").c_str(), url);
    return url;
}

// The urls are registered before the first session manager is requested, and a failure there ends
// the start. A failed request for one application is only logged, so it does not keep the others
// from starting. started_ is set last; after a failed start shutDown therefore does nothing.
int32_t OrkManager::startUp() {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString adminAddress;
        admin_->getAdminAddress(adminAddress);
        if (RudConnector::registerUrls(getOrkUrl(), getSdkUrl(), adminAddress) < 0)
            vor::rethrowError(vor::takeLastError());
        for (const auto& [name, application] : config_->getApplicationMap()) {
            if (!application->isEnabled()) continue;
            // Only applications that start in advance or save their workload get a session manager
            // without a client asking. The empty context below stands for that missing client.
            if (!application->isPreStartApplication() && !application->isSaveWorkload()) continue;
            if (requestOrk(application, Ref<ISdkConnectionContext>()) < 0) logAndDropLastError(log4cxx::Level::getError());
        }
        started_ = true;
        return 0;
    });
}

// Releases each application's session manager, but drops the record only of those that are ending.
// The others keep theirs, so that the next start can connect back to them.
int32_t OrkManager::shutDown() {
    if (!started_) return 0;
    bool forgotten = false;
    for (const auto& [name, application] : config_->getApplicationMap()) {
        // Has to come before isEnding() is asked below, since the release is what may make the
        // session manager end.
        application->releaseOrk();
        // A session manager told to end its application on this stop (one
        // that refused is back in Running) ends without a director to
        // unregister with: its record would make the next director wait for
        // it to come back.
        Ref<IOrk> ork = application->getOrk();
        if (!ork || !ork->isEnding()) continue;
        if (records_.remove(ork->getName()) < 0) {
            delete vor::takeLastError();
            continue;
        }
        forgotten = true;
        LOG4CXX_DEBUG(lumOrkManagerLogger(), "OrkManager::shutDown(): the record of consumer "
                                                 << ork->getName().c_str() << " is dropped: its session manager ends.");
    }
    // One commit covers all removals: with two ending session managers among five applications,
    // two records are removed and the file is written once.
    if (forgotten && records_.commit() < 0) delete vor::takeLastError();
    return 0;
}


// connectionId goes both ways: a reconnecting client keeps the id it passed in, any other gets a
// new one. Failures come back as a negative result with the error left for the caller to take. The
// steps run from authentication through the role check to the request, so a refused client never
// causes a session manager to be requested.
int32_t OrkManager::sdkConnect(ACE_CString& connectionId, const ACE_CString& contextId, const VorData& credential,
                               const ACE_CString& appName, IVorAPIConnectRespClient* sender, bool reconnect) {
    const char* scope = "OrkManager::sdkConnect()";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << " Entered:..." << "for app name: "
                                  << (appName.length() > 0 ? appName.c_str() : "null"));
    return VOR_GUARDED([&]() -> int32_t {
        // The client sends its token; the security library's answer comes
        // back in the credential buffer of the connect answer.
        VorData token;
        ACE_CString userName;
        if (security_->authenticate(credential, token, userName) < 0) vor::rethrowError(vor::takeLastError());
        Ref<IApplication> application;
        // An unknown name leaves the reference empty and is reported further down. By then the
        // client has been authenticated, and the role check is skipped because there is no
        // consumer to check against.
        config_->getApplication(appName, application);
        // A client connects with a role of level 8 or stronger on the
        // application's consumer (or a cluster administrator's level 1).
        if (application && security_->checkUserRole(userName, application->consumerId(), CLIENT_CONNECT_ROLE_LEVEL,
                                                    "") < 0)
            vor::rethrowError(vor::takeLastError());
        // The session manager checks the client's own token again; the
        // security library's answer (a bare acceptance, or a credential for
        // a client that asked for one) is no token it could check.
        token = credential;
        // With reconnect false a passed id "A" is overwritten by a fresh one; with reconnect true
        // "A" stays and goes into the context.
        if (!reconnect) connectionId = newOrkId();
        if (!application) {
            LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Invalid application name: " << appName.c_str());
            vor::throwError(lum::APPLICATION_UNKNOWN, "", VOR_LOCATION, {appName});
        }
        Ref<ISdkConnectionContext> context(
            new SdkConnectionContext(connectionId, contextId, userName, token, application, sender, reconnect));
        if (requestOrk(application, context) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

// Makes sure the application has a handle, then lets the application pass the request on.
// assignOrk's result is not needed because the application itself keeps the handle. An empty
// context means that no client is waiting, as in startUp.
int32_t OrkManager::requestOrk(Ref<IApplication> application, Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        assignOrk(application);
        if (application->requestOrk(context) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

// The non-throwing new gives null when memory runs out, and assignOrk turns the resulting empty
// reference into ENOMEM. orkAddress_ must already hold the listener's real address.
Ref<IOrk> OrkManager::makeOrk(Ref<IApplication> application) {
    return Ref<IOrk>(new (std::nothrow) Ork(application, orkAddress_, this));
}

// Returns the application's handle, or makes one and enters it in the registry under its ork id. A
// second call for the same application returns the first handle and leaves the registry alone.
Ref<IOrk> OrkManager::assignOrk(Ref<IApplication> application) {
    const char* scope = "OrkManager::assignOrk()";
    Ref<IOrk> ork = application->getOrk();
    if (ork) return ork;
    ork = makeOrk(application);
    if (!ork) {
        // Running out of memory is reported by an empty reference and errno, not by an exception,
        // so a caller that uses the result has to test it first.
        errno = ENOMEM;
        return ork;
    }
    if (application->setOrk(ork) < 0) vor::rethrowError(vor::takeLastError());
    // Read back from the application, so that the registry lists the handle the application really
    // holds, even if it is not the one just made.
    ork = application->getOrk();
    ACE_CString orkId;
    ork->getOrkId(orkId);
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    // emplace leaves an existing entry for this id as it is; only a real insertion is logged.
    if (registry_.emplace(orkId, ork).second)
        LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Add new ORK(" << orkId.c_str() << ")");
    return ork;
}

// Returns a reference of its own, so the caller can go on using the handle after the lock is
// released. An unknown id gives an empty reference, which callers have to test.
Ref<IOrk> OrkManager::findOrk(const ACE_CString& orkId) {
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    auto found = registry_.find(orkId);
    return found == registry_.end() ? Ref<IOrk>() : found->second;
}

// The registry is keyed by ork id, so a search by consumer has to walk it. A handle counts only
// while its consumer is registered. When none is found, ork is left untouched.
bool OrkManager::findConsumerOrk(const ACE_CString& consumerId, Ref<IOrk>& ork) {
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    for (const auto& [orkId, handle] : registry_) {
        if (handle->getName() == consumerId && handle->isConsumerRegistered()) {
            ork = handle;
            return true;
        }
    }
    return false;
}

std::vector<Ref<IOrk>> OrkManager::slotHoldingHandles() {
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    // Handles are told apart by address, not by id: one handle listed under both "A" and "B" is
    // returned once. The references are collected under the lock, so callers can then talk to the
    // handles without holding it.
    std::set<IOrk*> seen;
    std::vector<Ref<IOrk>> handles;
    // A handle restored under its session manager's old id may be listed twice.
    for (const auto& [orkId, handle] : registry_)
        if (handle && seen.insert(handle.get()).second && handle->holdsSlot()) handles.push_back(handle);
    return handles;
}

// The reports are the last ones noted on the handles, not fresh answers. askSlotHolders sends the
// questions that refresh them, and adminAnswer stores what comes back.
std::vector<IOrkGoneCallBack::SlotHolder> OrkManager::slotHolders() {
    std::vector<SlotHolder> holders;
    for (const Ref<IOrk>& handle : slotHoldingHandles()) {
        SlotHolder holder;
        handle->getAppName(holder.application);
        holder.report = handle->sessionReport();
        holders.push_back(holder);
    }
    return holders;
}

void OrkManager::askSlotHolders() {
    // Sent outside the registry lock; the answers come to adminAnswer.
    for (const Ref<IOrk>& handle : slotHoldingHandles()) {
        // A handle without a connection cannot be asked and is passed over; its earlier report
        // stays in place.
        Ref<IOrkConnection> connection = handle->getOrkConnection();
        if (!connection) continue;
        ACE_CString application;
        handle->getAppName(application);
        // The client id sent along is what lets adminAnswer recognise the reply as its own. An
        // error is dropped so that the remaining holders are still asked.
        if (connection->getAppInfo(nullptr, SLOT_WAIT_REQUESTS, application) < 0) delete vor::takeLastError();
    }
}

// Only the admin service is told. The registry entry stays, so findOrk still resolves the id.
void OrkManager::orkGone(const ACE_CString& orkId) { admin_->orkTimedOut(orkId); }

// Creates the handle if the application has none yet, so every application registered this way can
// later be found through application->getOrk(). On failure the error stays with the thread, and
// the caller has to take it, as registerConsumers does.
int32_t OrkManager::registerConsumer(Ref<IApplication> application, int32_t) {
    const char* scope = "OrkManager::registerConsumer()";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << " Entered: Application Name: <" << nameOf(application).c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = assignOrk(application);
        if (ork && ork->registerConsumer() < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                  << "> code: <" << vor::messageId(result) << ">");
    return result;
}

int32_t OrkManager::unregisterConsumer(Ref<IApplication> application) {
    return VOR_GUARDED([&]() -> int32_t {
        // Unlike registerConsumer, this makes no handle: an empty application, or one without a
        // handle, counts as success.
        Ref<IOrk> ork = application ? application->getOrk() : Ref<IOrk>();
        if (ork && ork->unregisterConsumer() < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

void OrkManager::registerConsumers() {
    const char* scope = "OrkManager::registerConsumers";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Entered: ");
    for (const auto& [name, application] : config_->getApplicationMap()) {
        if (!application->isEnabled()) continue;
        // A failure is logged as a warning and the loop goes on, so that one application cannot
        // keep the others from being registered.
        if (registerConsumer(application, 0) < 0) {
            logAndDropLastError(log4cxx::Level::getWarn());
            continue;
        }
        LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Registered consumer " << application->consumerId().c_str()
                                      << " for application " << name.c_str());
    }
}

// Not wrapped in a guard, so an unknown name leaves as an exception. The handle is released first,
// while the application is still configured, and then the profile is deleted.
int32_t OrkManager::unregisterApp(const ACE_CString& appName, const VorData& credential, bool keepHistory) {
    const char* scope = "OrkManager::unregisterApp()";
    Ref<IApplication> application;
    config_->getApplication(appName, application);
    if (!application) {
        LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Invalid application name: " << appName.c_str());
        vor::throwError(lum::APPLICATION_UNKNOWN, "", VOR_LOCATION, {appName});
    }
    application->releaseOrk();
    VOR_LOG_ALL(lumOrkManagerLogger(), scope << ": " << " Unregister for application: " << appName.c_str());
    return config_->deleteAppProfile(appName, credential, keepHistory);
}

// Accepts a registration in a fixed order: the id must be known, the channel must own or gain the
// claim on it, and the handle must run with the new url. Only then is the record written, so a
// refused registration never reaches the persist file.
int32_t OrkManager::addOrkUrl(const ACE_CString& orkId, const ACE_CString& url, int32_t version,
                              const VorStringVector& attributes, IOrkRegisterServer* server) {
    const char* scope = "OrkManager::addOrkUrl";
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = findOrk(orkId);
        if (!ork) {
            LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Invalid orkID: " << orkId.c_str());
            vor::throwError(lum::ORK_ID_UNKNOWN, "", VOR_LOCATION, {orkId});
        }
        // Another channel speaks for this ork: its id on a command line is
        // no licence to take the registration over.
        bool newClaim = false;
        if (!claimRegistration(orkId, server, newClaim)) {
            LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "ORK Id " << orkId.c_str()
                                         << " is registered on another connection; registration from " << url.c_str()
                                         << " refused.");
            vor::throwError(lum::ORK_ID_UNKNOWN, "", VOR_LOCATION, {orkId});
        }
        if (ork->run(server, url, version, attributes) < 0) {
            // The error is taken out before the claim is dropped, so that the clean-up cannot
            // disturb it, and is then handed on. Only a claim made by this very call is undone: a
            // channel that had registered the id earlier keeps it when a repeated registration
            // fails.
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            if (newClaim) dropRegistration(orkId, server);
            vor::rethrowError(error.release());
        }
        // The record only serves a later restart of the director: a record
        // that cannot be written does not undo a working registration.
        if (storeRecord(ork->getName(), orkId, url, version) < 0) {
            delete vor::takeLastError();
            LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "The record of ORK(" << orkId.c_str() << ") for consumer "
                                         << ork->getName().c_str()
                                         << " could not be written; the registration stands.");
        }
        return 0;
    });
}

// Puts the record into the map and then writes the map to the file; either step can fail. A failed
// commit does not take the record out again, so a later commit can still write it.
int32_t OrkManager::storeRecord(const ACE_CString& consumerId, const ACE_CString& orkId, const ACE_CString& url,
                                int32_t version) {
    return VOR_GUARDED([&]() -> int32_t {
        std::unique_ptr<LumApplicationPersistInfo> record(new LumApplicationPersistInfo());
        record->setOrkUrl(url);
        record->setOrkId(orkId);
        record->setOrkVersion(static_cast<uint32_t>(version));
        // release() gives up ownership before add() runs, so nothing here frees the record whether
        // add() succeeds or not.
        const int32_t added = records_.add(consumerId, record.release());
        if (added < 0) vor::rethrowError(vor::takeLastError());
        const int32_t committed = records_.commit();
        if (committed < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

// Drops the record even when the handle's own unregister fails, because a record left behind would
// be tried again after a restart. The registry entry and the channel's claim are not touched here;
// dropRegistration and forgetRegistrations end claims. An unknown id leaves as an exception, as no
// guard wraps the body.
int32_t OrkManager::unregisterOrk(const ACE_CString& orkId) {
    const char* scope = "OrkManager::unregisterOrk()";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Entered: orkId<" << orkId.c_str() << ">");
    Ref<IOrk> ork = findOrk(orkId);
    if (!ork) {
        LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Invalid orkID: " << orkId.c_str());
        vor::throwError(lum::ORK_ID_UNKNOWN, "", VOR_LOCATION, {orkId});
    }
    if (ork->unregister() < 0) delete vor::takeLastError();
    const ACE_CString consumerId = ork->getName();
    if (records_.remove(consumerId) < 0) vor::rethrowError(vor::takeLastError());
    // A record that stays in the file is found again after a restart.
    if (records_.commit() < 0) delete vor::takeLastError();
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << " remove persis info for ork id: " << orkId.c_str()
                                  << " for consumer: " << consumerId.c_str());
    admin_->orkTimedOut(orkId);
    return 0;
}

int32_t OrkManager::restartORK(const ACE_CString& orkId) {
    const char* scope = "OrkManager::restartORK()";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Entered: orkId: " << orkId.c_str());
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = findOrk(orkId);
        if (!ork) vor::throwError(lum::ORK_ID_UNKNOWN, "", VOR_LOCATION, {orkId});
        LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << " Restarting ORK id: " << orkId.c_str());
        // The admin service is told that the id has gone before the handle is restarted.
        admin_->orkTimedOut(orkId);
        ork->restart();
        return 0;
    });
}

// Gets the ork id back from the name connectToOrk gave the channel. For "LUM>abc" the separator is
// at 3 and the text from 4 on is "abc". The first '>' is used, so an id may contain further ones.
// A name without a separator, or with an unknown id, is ignored.
void OrkManager::connectOrkTimeout(const ACE_CString& channelName) {
    LOG4CXX_DEBUG(lumOrkManagerLogger(), "OrkManager::connectOrkTimeout" << ": " << "Entered: localName = " << channelName.c_str());
    const ACE_CString::size_type separator = channelName.find('>');
    if (separator == ACE_CString::npos) return;
    Ref<IOrk> ork = findOrk(channelName.substring(separator + 1));
    if (ork) ork->restart();
}

// Sorts the answers of session managers by client id: those to the director's own questions end
// here with 0, the others go on to the admin service.
int32_t OrkManager::adminAnswer(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                const void* payload, const IVorErrorInfo* error) {
    if (clientId == DIRECTOR_REQUESTS) return 0;
    if (clientId == SLOT_WAIT_REQUESTS) {
        // A slot holder's answer for a client waiting for a slot; a refusal tells nothing.
        Ref<IOrk> handle = findOrk(orkId);
        // A report is noted only if the handle is still known and the answer has a payload, no
        // error and a count of 0. In any other case the previous report stands.
        if (handle && payload && !error && count == 0) {
            const AppOutput& output = *static_cast<const AppOutput*>(payload);
            // The time of arrival is stored with the number, so a reader can tell how old the
            // report is.
            handle->noteSessionReport(IOrk::SessionReport{output.counters[AppOutput::OPEN_SESSIONS], time(nullptr)});
        }
        return 0;
    }
    return admin_->handleAppInfoResp(clientId, orkId, count, payload, error);
}

// Despite its name this removes nothing: it writes the handle's current id, url and version as the
// consumer's record through storeRecord. An empty handle is a success without any write.
int32_t OrkManager::removeAppPersist(Ref<IOrk> ork) {
    const char* scope = "OrkManager::removeAppPersist";
    const ACE_CString consumerId = ork ? ork->getName() : ACE_CString();
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Entered: consumer = " << consumerId.c_str());
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (!ork) return 0;
        ACE_CString orkId;
        ACE_CString url;
        int32_t version = 0;
        ork->getOrkId(orkId);
        ork->getOrkUrl(url);
        ork->getOrkVersion(version);
        if (storeRecord(consumerId, orkId, url, version) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Exited: consumer = " << consumerId.c_str());
    return result;
}

// ---- registration channels ---------------------------------------------------

bool OrkManager::claimRegistration(const ACE_CString& orkId, const IOrkRegisterServer* server, bool& newClaim) {
    // newClaim tells addOrkUrl whether it has a claim to undo should the next step fail, so it is
    // true only when an entry was really added.
    newClaim = false;
    // Without a server object there is no channel to tie the id to, so nothing is entered and
    // newClaim stays false.
    if (server == nullptr) return true;
    std::lock_guard<std::mutex> guard(channelsLock_);
    auto found = channels_.find(orkId);
    // If channel S1 holds id "A", S1 may register it again and gets true with newClaim false,
    // while S2 gets false. The first claim wins until it is dropped.
    if (found != channels_.end()) return found->second == server;
    channels_.emplace(orkId, server);
    newClaim = true;
    return true;
}

// Only the channel that holds the claim can drop it, so a late call from another one leaves the
// present claim in place.
void OrkManager::dropRegistration(const ACE_CString& orkId, const IOrkRegisterServer* server) {
    std::lock_guard<std::mutex> guard(channelsLock_);
    auto found = channels_.find(orkId);
    if (found != channels_.end() && found->second == server) channels_.erase(found);
}

bool OrkManager::isRegisteredOn(const ACE_CString& orkId, const IOrkRegisterServer* server) {
    std::lock_guard<std::mutex> guard(channelsLock_);
    auto found = channels_.find(orkId);
    return found != channels_.end() && found->second == server;
}

// Not the opposite of isRegisteredOn: for an id that no channel has claimed both return false.
bool OrkManager::isRegisteredElsewhere(const ACE_CString& orkId, const IOrkRegisterServer* server) {
    std::lock_guard<std::mutex> guard(channelsLock_);
    auto found = channels_.find(orkId);
    return found != channels_.end() && found->second != server;
}

// The map is keyed by ork id, so the search by channel has to walk it.
bool OrkManager::hasRegistration(const IOrkRegisterServer* server) {
    std::lock_guard<std::mutex> guard(channelsLock_);
    for (const auto& entry : channels_)
        if (entry.second == server) return true;
    return false;
}

// Claims hold just the server's address and are compared by it. They have to be dropped before the
// server object goes, or a later server at the same address would be taken for the holder.
void OrkManager::forgetRegistrations(const IOrkRegisterServer* server) {
    std::lock_guard<std::mutex> guard(channelsLock_);
    // erase() returns the entry that follows, so the loop never steps on from a removed one.
    for (auto entry = channels_.begin(); entry != channels_.end();)
        entry = entry->second == server ? channels_.erase(entry) : std::next(entry);
}

// ---- records and recovery ------------------------------------------------------

ACE_CString OrkManager::persistentDirectory() {
    // A variable that is set but empty counts as not set, so the default below the home directory
    // applies.
    const char* directory = std::getenv("LUM_PERSISTENT_DIR");
    if (directory && *directory) return directory;
    return lum::keloHome() + "/work/.lum";
}

// Reports no failure to its caller: if the file cannot be loaded, it is moved aside and recovery
// goes on.
void OrkManager::loadPersistFile() {
    const char* scope = "OrkManager::loadPersistFile()";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << " Entered:...");
    const ACE_CString directory = persistentDirectory();
    if (records_.init(true, LumApplicationPersistInfo::TYPE_NAME, PERSIST_FILE, directory, PERSIST_FILE_MODE,
                      PERSIST_DIRECTORY_MODE) < 0) {
        delete vor::takeLastError();
        // Kept for a person to look at; the next commit writes a fresh file.
        const ACE_CString file = directory + "/" + PERSIST_FILE;
        // Gives "LumPersistFile.kelobk.bad" in the same directory. The result is ignored on
        // purpose of continuing: if there is no file to rename, nothing is lost.
        std::rename(file.c_str(), (file + ".bad").c_str());
        return;
    }
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "<The app persist file was loaded successfully.");
    // Everything below only feeds the debug log, so the deep copy is not made when that level is
    // off.
    if (!lumOrkManagerLogger()->isDebugEnabled()) return;
    records_.printDebug();
    VorPersistableMap::Copy copy;
    records_.getDeepCopy(copy);
    for (const auto& [key, record] : copy)
        LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << key.c_str() << ": " << record->toString().c_str());
    records_.releaseDeepCopy(copy);
}

// The order counts: consumers are registered before their resources are asked for, and the records
// are loaded before recoverOrk copies them.
int32_t OrkManager::recover() {
    const char* scope = "OrkManager::recover()";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Entered: ");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        registerConsumers();
        loadPersistFile();
        recoverOrk();
        return 0;
    });
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                  << "> code: <" << vor::messageId(result) << ">");
    return result;
}

void OrkManager::recoverOrk() {
    const char* scope = "OrkManager::recoverOrk()";
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << " Entered:...");
    std::map<ACE_CString, Ref<IApplication>> enabledConsumers;
    {
        // The walk uses a copy, so a registration or unregistration that changes records_
        // meanwhile cannot disturb it. The block ends the copy's life before the disabled
        // applications are handled.
        RecordCopy copy(records_);
        recoverEnabled(copy.records, enabledConsumers);
    }
    // Needs the map filled by recoverEnabled: without it, resources of a consumer shared with an
    // enabled application would be given back.
    recoverDisabled(enabledConsumers);
}

// Takes each enabled application through two stages: first its handle is matched with what the
// resource layer has requested or allocated, then the recorded session manager is connected. A
// handle with no usable record, or whose connect cannot be started, is released. enabledConsumers
// is filled on the way for recoverDisabled.
void OrkManager::recoverEnabled(const VorPersistableMap::Copy& records,
                                std::map<ACE_CString, Ref<IApplication>>& enabledConsumers) {
    const char* scope = "OrkManager::recoverOrk()";

    ConfigManager::ApplicationMap enabled;
    config_->queryApplications("", vor::TextList(), "state=enabled", enabled);
    for (const auto& [name, application] : enabled) {
        if (!application->isEnabled()) continue;
        LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Getting resource allocation for enabled application "
                                      << name.c_str());
        const ACE_CString consumerId = application->consumerId();
        enabledConsumers[consumerId] = application;
        bool requested = false;
        std::vector<Ref<IXrmRes>> resources;
        RudConnector::getResAllocated(consumerId, requested, resources);
        if (requested) {
            LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Resource requested for consumer " << consumerId.c_str());
            Ref<IOrk> ork = assignOrk(application);
            if (resources.empty())
                LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Resource not allocated yet for consumer "
                                              << consumerId.c_str());
            // Only the first allocated resource is passed on. An empty reference tells the handle
            // that the request is still open and nothing has been allocated.
            if (ork && ork->recover(resources.empty() ? Ref<IXrmRes>() : resources[0]) < 0)
                logAndDropLastError(log4cxx::Level::getWarn());
        }
        // Asked again outside the branch above, because registerConsumers may already have given
        // the application a handle although no resource was requested.
        Ref<IOrk> ork = application->getOrk();
        if (!ork) continue;
        auto found = records.find(std::string(consumerId.c_str(), consumerId.length()));
        // The cast gives null for a record of another type, which is then treated like a missing
        // one.
        const LumApplicationPersistInfo* record =
            found == records.end() ? nullptr : dynamic_cast<const LumApplicationPersistInfo*>(found->second);
        if (record == nullptr || record->getOrkUrl().length() == 0) {
            if (ork->release() < 0) delete vor::takeLastError();
            continue;
        }
        // The id is restored first, so that the handle can be found under the recorded id when the
        // connect ends or times out. If restoring fails, no connect is tried.
        if (!restoreConnection(ork, record->getOrkId()) || !connectToOrk(record->getOrkId(), record->getOrkUrl())) {
            LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Failed to connect ork @ " << record->getOrkUrl().c_str());
            if (ork->release() < 0) delete vor::takeLastError();
        }
    }
}

// Gives back what the resource layer still holds for disabled applications, so that a session
// manager slot is not kept for something that cannot be used.
void OrkManager::recoverDisabled(const std::map<ACE_CString, Ref<IApplication>>& enabledConsumers) {
    const char* scope = "OrkManager::recoverOrk()";
    ConfigManager::ApplicationMap disabled;
    config_->queryApplications("", vor::TextList(), "state=disabled", disabled);
    for (const auto& [name, application] : disabled) {
        const ACE_CString consumerId = application->consumerId();
        // The consumer belongs to an enabled application.
        if (enabledConsumers.count(consumerId)) continue;
        // Registered only for the time of this loop step: the consumer is unregistered again
        // below, once its request or resource has been dealt with.
        RudConnector::registerConsumer(application, false);
        bool requested = false;
        std::vector<Ref<IXrmRes>> resources;
        RudConnector::getResAllocated(consumerId, requested, resources);
        if (requested) {
            LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Resource requested for consumer " << consumerId.c_str());
            // A request with nothing allocated is cancelled; if something was allocated, the first
            // resource is released instead.
            if (resources.empty())
                RudConnector::cancel(consumerId);
            else
                RudConnector::releaseResource(resources[0]);
        } else {
            LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Resource NOT requested for consumer " << consumerId.c_str());
        }
        RudConnector::unregisterConsumer(application);
    }
}

// True means only that the connect was started. Its outcome goes to registerHandler_, and a
// connect that runs out of time leads to connectOrkTimeout with the name built here.
bool OrkManager::connectToOrk(const ACE_CString& orkId, const ACE_CString& url) {
    const ACE_CString name = ACE_CString(RECOVERY_CHANNEL_PREFIX) + orkId;
    tranzo::Channel* channel =
        new (std::nothrow) tranzo::Channel(name.c_str(), create_IO_Driver(0, nullptr, nullptr, nullptr));
    if (channel == nullptr || orkConnector_ == nullptr) {
        if (channel) channel->release();
        return false;
    }
    // Announced before connect() is called, because the connect may end before that call returns.
    // If it does not start, the entry is taken back below.
    registerHandler_->expectConnect(channel, name);
    const int started = orkConnector_->connect(url.c_str(), channel, registerHandler_, RECOVERY_CONNECT_TIMEOUT_MS);
    if (started != 0) registerHandler_->forgetConnect(channel);
    // The connect holds the channel while it runs, the served channel its
    // stub and proxy.
    channel->release();
    return started == 0;
}

// Moves a handle from its present id to the recorded one, in the registry first and then in the
// handle itself. The registry lock is held throughout, so findOrk cannot see a state in which the
// handle is listed under neither id.
bool OrkManager::restoreConnection(Ref<IOrk> ork, const ACE_CString& persistedOrkId) {
    const char* scope = "OrkManager::restoreConnection()";
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    ACE_CString currentOrkId;
    ork->getOrkId(currentOrkId);
    auto bound = registry_.emplace(persistedOrkId, ork);
    // An entry that already leads to this same handle is fine; only an id bound to a different
    // handle is refused, and that entry is left as it was.
    if (!bound.second && bound.first->second != ork) {
        LOG4CXX_WARN(lumOrkManagerLogger(), scope << ": " << "Failed to add ork: " << persistedOrkId.c_str());
        vor::setLastError(new VorErrorInfo(lum::ORK_NOT_BOUND, VOR_LOCATION, "", "", {}));
        return false;
    }
    LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Add new ORK(" << persistedOrkId.c_str() << ")");
    // With present id "N" and recorded id "P", "P" has just been added and "N" is now erased. If
    // both are equal the erase must be skipped, as it would remove the only entry of the handle.
    if (currentOrkId != persistedOrkId && registry_.erase(currentOrkId) == 1)
        LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Remove ORK(" << currentOrkId.c_str() << ")");
    else
        LOG4CXX_DEBUG(lumOrkManagerLogger(), scope << ": " << "Failed to remove ORK(" << currentOrkId.c_str() << ")");
    if (ork->restore(persistedOrkId) < 0) {
        logAndDropLastError(log4cxx::Level::getWarn());
        return false;
    }
    return true;
}
