#include "LumOrkManager.h"

#include "ChannelAcceptor.h"
#include "ChannelConnector.h"
#include "ConfigManager.h"
#include "ErrorLog.h"
#include "EventCodes.h"
#include "EventNotification.h"
#include "IODriver.h"
#include "KeloSecurityManager.h"
#include "LumAdminManager.h"
#include "LumErrors.h"
#include "LumOrk.h"
#include "LumOrkServerManager.h"
#include "LumRudConnector.h"
#include "LumSdkConnectionContext.h"
#include "LumVorAPIConnectServerManager.h"
#include "MessagingUrl.h"
#include "ReceiverNames.h"
#include "TextUtil.h"
#include "VorException.h"
#include "VorLog.h"
#include "VorUtil.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <memory>
#include <new>

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.LumOrkManager");
    return instance;
}

// Port 0: the driver picks the registration port, on every address.
const char* const ANY_PORT = "0";
const char* const DIRECTOR_REQUESTS = "RESMGR_ID";

// The configuration text, or empty when the key is missing (its error dropped).
ACE_CString configText(ConfigManager* config, const char* key) {
    ACE_CString value;
    if (config->get(key, value) < 0) delete vor::takeLastError();
    return value;
}

const char* orNull(const ACE_CString& text) { return text.length() > 0 ? text.c_str() : nullptr; }

// Writes the thread's last error in the common form at the level and drops it.
void logAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(logger(), level, *error);
}

ACE_CString nameOf(const Ref<IApplication>& application) {
    ACE_CString name;
    if (application) application->getName(name);
    return name;
}

}  // namespace

OrkManager* OrkManager::instance() { return OrkManagerSingleton::instance(); }

ACE_CString OrkManager::newOrkId() { return corvCDRMarshal::newReceiverName(); }

OrkManager::OrkManager() = default;

// Nothing of the messaging layer is touched here: the singleton goes at
// process exit, when the driver threads may still run (closeListeners).
OrkManager::~OrkManager() = default;

int32_t OrkManager::setManagers(ConfigManager* config, LumAdminManager* admin, KeloSecurityManager* security) {
    config_ = config;
    admin_ = admin;
    security_ = security;
    return init();
}

int32_t OrkManager::init() {
    int32_t sdkPort = 0;
    if (config_->get("LUM_SDK_PORT", sdkPort) < 0) delete vor::takeLastError();
    sdkAddress_ = toString(sdkPort);
    openOrkListener();
    openSdkListener();
    if (RudConnector::init() < 0) vor::rethrowError(vor::takeLastError());
    return 0;
}

void OrkManager::openOrkListener() {
    const char* scope = "OrkManager::init()";
    const ACE_CString driver = configText(config_, "LUM_CONFIG_ORK_TRANSPORT");
    const ACE_CString argument = configText(config_, "LUM_CONFIG_ORK_TRANSPORT_ARG");
    const ACE_CString options = configText(config_, "LUM_CONFIG_ORK_TRANSPORT_OPT");
    orkDriver_ = new tranzo::IODriver(0, orNull(driver), orNull(argument), orNull(options));
    registerHandler_ = new OrkServerManager("IOrkRegister", &registerEvent_);
    orkAcceptor_ = new tranzo::ChannelAcceptor(orkAddress_.length() > 0 ? orkAddress_.c_str() : ANY_PORT,
                                               vor::getHostName().c_str(), orkDriver_);
    // Only the stack's own session managers register here.
    orkAcceptor_->setOwnerOnly(true);
    orkAcceptor_->addHandler(registerHandler_);
    if (orkAcceptor_->accept(0) != 0) {
        LOG4CXX_WARN(logger(), scope << ": " << "Invalid ORK acceptor.");
        vor::throwError(lum::LISTENER_FAILED, "", VOR_LOCATION);
    }
    if (orkAcceptor_->getConnectAddr(orkAddress_) != 0) {
        LOG4CXX_WARN(logger(), scope << ": " << "Failed to get LUM url for ORK.");
        vor::throwError(lum::LISTENER_FAILED, "", VOR_LOCATION);
    }
    LOG4CXX_DEBUG(logger(), scope << ": " << "LUM will accept ORK connections on: " << orkAddress_.c_str());
}

void OrkManager::openSdkListener() {
    const char* scope = "OrkManager::init()";
    const ACE_CString host = vor::getHostName();
    connectHandler_ = new VorAPIConnectServerManager(this);
    sdkAcceptor_ = new tranzo::ChannelAcceptor(sdkAddress_.c_str(), host.c_str(),
                                               create_IO_Driver(0, nullptr, nullptr, nullptr));
    orkConnector_ = new tranzo::ChannelConnector(orkDriver_);
    sdkAcceptor_->addHandler(connectHandler_);
    if (sdkAcceptor_->accept(0) != 0) {
        const ACE_CString reason("Port is in use.");
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            vor::EventInfo(vor::EVENT_SOA_LUM_EXIT_SDK_PORT, sdkAddress_, host, reason, "", ""));
        vor::throwError(lum::SDK_PORT_INVALID, "", VOR_LOCATION, {sdkAddress_, host, reason});
    }
    if (sdkAcceptor_->getConnectAddr(sdkAddress_) != 0) {
        LOG4CXX_WARN(logger(), scope << ": " << "Failed to get LUM url for SDK.");
        vor::throwError(lum::LISTENER_FAILED, "", VOR_LOCATION);
    }
    LOG4CXX_DEBUG(logger(), scope << ": " << "LUM will accept SDK connections on: " << sdkAddress_.c_str());
}

void OrkManager::closeListeners() {
    for (tranzo::ChannelAcceptor** acceptor : {&sdkAcceptor_, &orkAcceptor_}) {
        if (!*acceptor) continue;
        (*acceptor)->cancel();
        (*acceptor)->destroy();
        *acceptor = nullptr;
    }
    for (LumListenerHandler** handler : {&connectHandler_, &registerHandler_}) {
        if (*handler) (*handler)->release();
        *handler = nullptr;
    }
    if (orkConnector_) orkConnector_->destroy();
    orkConnector_ = nullptr;
    delete orkDriver_;
    orkDriver_ = nullptr;
}

ACE_CString OrkManager::getSdkUrl() {
    ACE_CString url;
    tranzo::buildUrl(sdkAddress_.c_str(), configText(config_, "LUM_CONFIG_SDK_CLIENT_TRANSPORT").c_str(),
                     configText(config_, "LUM_CONFIG_SDK_CLIENT_TRANSPORT_ARG").c_str(),
                     configText(config_, "LUM_CONFIG_SDK_CLIENT_TRANSPORT_OPT").c_str(), url);
    return url;
}

int32_t OrkManager::startUp() {
    return VOR_GUARDED([&]() -> int32_t {
        if (RudConnector::registerUrls(getOrkUrl(), getSdkUrl(), admin_->getAdminAddress()) < 0)
            vor::rethrowError(vor::takeLastError());
        for (const auto& [name, application] : config_->getApplications()) {
            if (!application->isEnabled()) continue;
            if (!application->isPreStartApplication() && !application->getSaveWorkload()) continue;
            if (requestOrk(application, Ref<ISdkConnectionContext>()) < 0) logAndDropLastError(log4cxx::Level::getError());
        }
        started_ = true;
        return 0;
    });
}

int32_t OrkManager::shutDown() {
    if (!started_) return 0;
    for (const auto& [name, application] : config_->getApplications()) application->releaseOrk();
    return 0;
}

int32_t OrkManager::recover() { return 0; }

int32_t OrkManager::sdkConnect(ACE_CString& connectionId, const ACE_CString& contextId, const VorData& credential,
                               const ACE_CString& appName, IVorAPIConnectRespClient* sender, bool reconnect) {
    const char* scope = "OrkManager::sdkConnect()";
    LOG4CXX_DEBUG(logger(), scope << ": " << " Entered:..." << "for app name: "
                                  << (appName.length() > 0 ? appName.c_str() : "null"));
    return VOR_GUARDED([&]() -> int32_t {
        VorData token;
        ACE_CString userName;
        if (security_->authenticate(credential, token, userName) < 0) vor::rethrowError(vor::takeLastError());
        Ref<IApplication> application;
        config_->findApplication(appName, application);
        if (application &&
            security_->checkUserRole(userName, application->getConsumerId(),
                                     SecurityAction(SecurityAction::CONNECT_CLIENT).roleLevel(), "") < 0)
            vor::rethrowError(vor::takeLastError());
        // Without a token of its own from the security library, the client's
        // credential serves as the token.
        if (token.length() <= 1) token = credential;
        if (!reconnect) connectionId = newOrkId();
        if (!application) {
            LOG4CXX_WARN(logger(), scope << ": " << "Invalid application name: " << appName.c_str());
            vor::throwError(lum::APPLICATION_UNKNOWN, "", VOR_LOCATION, {appName});
        }
        Ref<ISdkConnectionContext> context(
            new SdkConnectionContext(connectionId, contextId, userName, token, application, sender, reconnect));
        if (requestOrk(application, context) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

int32_t OrkManager::requestOrk(Ref<IApplication> application, Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        assignOrk(application);
        if (application->requestOrk(context) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

Ref<IOrk> OrkManager::makeOrk(Ref<IApplication> application) {
    return Ref<IOrk>(new (std::nothrow) Ork(application, orkAddress_, this));
}

Ref<IOrk> OrkManager::assignOrk(Ref<IApplication> application) {
    const char* scope = "OrkManager::assignOrk()";
    Ref<IOrk> ork = application->getOrk();
    if (ork) return ork;
    ork = makeOrk(application);
    if (!ork) {
        errno = ENOMEM;
        return ork;
    }
    if (application->setOrk(ork) < 0) vor::rethrowError(vor::takeLastError());
    ork = application->getOrk();
    ACE_CString orkId;
    ork->getOrkId(orkId);
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    if (registry_.emplace(orkId, ork).second)
        LOG4CXX_DEBUG(logger(), scope << ": " << "Add new ORK(" << orkId.c_str() << ")");
    return ork;
}

Ref<IOrk> OrkManager::findOrk(const ACE_CString& orkId) {
    std::lock_guard<std::recursive_mutex> guard(registryLock_);
    auto found = registry_.find(orkId);
    return found == registry_.end() ? Ref<IOrk>() : found->second;
}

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

void OrkManager::orkGone(const ACE_CString& orkId) { admin_->orkGone(orkId); }

int32_t OrkManager::registerConsumer(Ref<IApplication> application, int32_t) {
    const char* scope = "OrkManager::registerConsumer()";
    LOG4CXX_DEBUG(logger(), scope << " Entered: Application Name: <" << nameOf(application).c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = assignOrk(application);
        if (ork && ork->registerConsumer() < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
    LOG4CXX_DEBUG(logger(), scope << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                  << "> code: <" << vor::messageId(result) << ">");
    return result;
}

void OrkManager::registerConsumers() {
    const char* scope = "OrkManager::registerConsumers";
    LOG4CXX_DEBUG(logger(), scope << ": " << "Entered: ");
    for (const auto& [name, application] : config_->getApplications()) {
        if (!application->isEnabled()) continue;
        if (registerConsumer(application, 0) < 0) {
            logAndDropLastError(log4cxx::Level::getWarn());
            continue;
        }
        LOG4CXX_DEBUG(logger(), scope << ": " << "Registered consumer " << application->getConsumerId().c_str()
                                      << " for application " << name.c_str());
    }
}

int32_t OrkManager::unregisterApp(const ACE_CString& appName, const VorData& credential, bool keepHistory) {
    const char* scope = "OrkManager::unregisterApp()";
    Ref<IApplication> application;
    config_->findApplication(appName, application);
    if (!application) {
        LOG4CXX_WARN(logger(), scope << ": " << "Invalid application name: " << appName.c_str());
        vor::throwError(lum::APPLICATION_UNKNOWN, "", VOR_LOCATION, {appName});
    }
    application->releaseOrk();
    VOR_LOG_ALL(logger(), scope << ": " << " Unregister for application: " << appName.c_str());
    return config_->deleteAppProfile(appName, credential, keepHistory);
}

int32_t OrkManager::addOrkUrl(const ACE_CString& orkId, const ACE_CString& url, int32_t version,
                              const VorStringVector& attributes, IOrkRegisterServer* server) {
    const char* scope = "OrkManager::addOrkUrl";
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = findOrk(orkId);
        if (!ork) {
            LOG4CXX_WARN(logger(), scope << ": " << "Invalid orkID: " << orkId.c_str());
            vor::throwError(lum::ORK_ID_UNKNOWN, "", VOR_LOCATION, {orkId});
        }
        if (ork->run(server, url, version, attributes) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

int32_t OrkManager::unregisterOrk(const ACE_CString& orkId) {
    const char* scope = "OrkManager::unregisterOrk()";
    LOG4CXX_DEBUG(logger(), scope << ": " << "Entered: orkId<" << orkId.c_str() << ">");
    Ref<IOrk> ork = findOrk(orkId);
    if (!ork) {
        LOG4CXX_WARN(logger(), scope << ": " << "Invalid orkID: " << orkId.c_str());
        vor::throwError(lum::ORK_ID_UNKNOWN, "", VOR_LOCATION, {orkId});
    }
    ork->unregister();
    admin_->orkGone(orkId);
    return 0;
}

int32_t OrkManager::restartORK(const ACE_CString& orkId) {
    const char* scope = "OrkManager::restartORK()";
    LOG4CXX_DEBUG(logger(), scope << ": " << "Entered: orkId: " << orkId.c_str());
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = findOrk(orkId);
        if (!ork) vor::throwError(lum::ORK_ID_UNKNOWN, "", VOR_LOCATION, {orkId});
        LOG4CXX_DEBUG(logger(), scope << ": " << " Restarting ORK id: " << orkId.c_str());
        admin_->orkGone(orkId);
        ork->restart();
        return 0;
    });
}

void OrkManager::connectOrkTimeout(const ACE_CString& channelName) {
    LOG4CXX_DEBUG(logger(), "OrkManager::connectOrkTimeout" << ": " << "Entered: localName = " << channelName.c_str());
    const ACE_CString::size_type separator = channelName.find('>');
    if (separator == ACE_CString::npos) return;
    Ref<IOrk> ork = findOrk(channelName.substring(separator + 1));
    if (ork) ork->restart();
}

int32_t OrkManager::adminAnswer(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                const void* payload, const IVorErrorInfo* error) {
    if (clientId == DIRECTOR_REQUESTS) return 0;
    return admin_->answerEntry(clientId, orkId, count, payload, error);
}
