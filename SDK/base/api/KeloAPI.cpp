#include "SDK/base/core/KeloAPI.h"

#include "SDK/base/api/ApiManagers.h"

#include "SDK/base/core/ApiLogging.h"
#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/connections/ConnectionManager.h"
#include "SDK/base/connections/ConnectionRouter.h"
#include "SDK/base/core/DisconnectedWaitLimit.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "messaging/core/IODriver.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "base/KeloI18n.h"
#include "SDK/base/actions/OperationManager.h"
#include "common/sync/PeriodicManager.h"
#include "interfaces/client/ReceiverNames.h"
#include "SDK/base/connections/SecurityManager.h"

#include <ace/Guard_T.h>
#include <ace/Init_ACE.h>
#include <ace/Log_Msg.h>
#include <ace/UUID.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace kelo {

namespace {
const char KELO_API_UNIT[] = "KeloAPI";

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

// Both locks live as long as the process: the root is never destroyed.
ACE_Recursive_Thread_Mutex& singletonLock() {
    static ACE_Recursive_Thread_Mutex* lock = new ACE_Recursive_Thread_Mutex();
    return *lock;
}

ACE_Recursive_Thread_Mutex& entryLock() {
    static ACE_Recursive_Thread_Mutex* lock = new ACE_Recursive_Thread_Mutex();
    return *lock;
}

// Set once, when the root is set up, and never changed: every API call asks
// for the root (its thread slot, its components), so a reader takes no lock,
// only the acquire that shows it the finished set-up.
std::atomic<KeloAPI*> published{nullptr};
// The root while it is being set up: a report made during the set-up reaches
// the thread slot through instance() on the same thread.
KeloAPI* settingUp = nullptr;

// Makes the component, keeps its IApiComponent in the holder and initialises it.
template <class T, class... Arguments>
T* makeComponent(InterfaceSmartPtr<IApiComponent>& holder, const char* createText, const char* queryText,
                 Arguments&... arguments) {
    T* made = new (std::nothrow) T(arguments...);
    if (!made) raise(KELO_E_ALLOCATION, createText, KELO_API_UNIT, __LINE__);
    int32_t queried = made->QueryInterface(IID_IApiComponent, reinterpret_cast<void**>(&holder));
    if (queried < 0) {
        made->Release();
        raiseLastOr(queried, queryText, KELO_API_UNIT, __LINE__);
    }
    reportAssertion(static_cast<bool>(holder), "API::getComponent[KELO_NULL_PTR != holder]", KELO_API_UNIT, __LINE__);
    // Its failure stays as the thread's last exception; the component is kept.
    holder->initializeComponent(0);
    made->Release();
    return made;
}

// The four holders in the order their components shut down.
struct Components {
    InterfaceSmartPtr<IApiComponent> operations;
    InterfaceSmartPtr<IApiComponent> connections;
    InterfaceSmartPtr<IApiComponent> security;
    InterfaceSmartPtr<IApiComponent> config;
};
}  // namespace

KeloAPI::KeloAPI() = default;

KeloAPI* KeloAPI::instance() {
    if (KeloAPI* made = published.load(std::memory_order_acquire)) return made;
    Guard guard(singletonLock());
    if (KeloAPI* made = published.load(std::memory_order_relaxed)) return made;
    if (settingUp) return settingUp;
    settingUp = new KeloAPI();
    settingUp->initializeInstance();
    KeloAPI* const made = settingUp;
    settingUp = nullptr;
    published.store(made, std::memory_order_release);
    return made;
}

void KeloAPI::initializeInstance() {
    slot_.allocate();
    setUpAce();
    configureApiLogging();
    logger_ = log4cxx::Logger::getLogger("api.base");
    catalogue_ = KeloI18n::instance();
    reportAssertion(catalogue_ != nullptr, "API::initializeInstance[m_I18N = KELOI18N::instance()]", KELO_API_UNIT, __LINE__);
    // A catalogue that cannot be opened leaves every text to its fallback.
    if (catalogue_) catalogue_->init(0, nullptr);
    ACE_Utils::UUID_GENERATOR::instance()->init();
    lastClientId_ = 0;
    shutdownClients_.clear();
}

// ACE's own diagnostics are kept to shutdown-priority messages, process-wide.
void KeloAPI::setUpAce() {
    ACE::init();
    ACE_LOG_MSG->priority_mask(LM_SHUTDOWN, ACE_Log_Msg::PROCESS);
}

void KeloAPI::initialize() {
    Guard entry(entryLock());
    KeloAPI* api = instance();
    Guard guard(singletonLock());
    if (api->initializationCount_ == 0 && api->aceFinalized_) {
        // Brought back after an earlier shutdown; the rest returns on demand.
        api->setUpAce();
        ACE_Utils::UUID_GENERATOR::instance()->init();
        api->aceFinalized_ = false;
    }
    ++api->initializationCount_;
    // Registered after the loggers and the catalogue were made, so it runs
    // before they are destroyed.
    static const bool endsAtExit = std::atexit(endAtExit) == 0;
    (void)endsAtExit;
}

// A client that ends without uninitialising the API: its messaging workers
// and operation thread are stopped before the process's static objects
// (loggers, the catalogue) are destroyed, as those threads still use them.
// An exit from a callback cannot wait for its own thread and leaves them.
void KeloAPI::endAtExit() {
    if (OperationManager::onOperationThread()) return;
    Guard entry(entryLock());
    KeloAPI* api = published.load(std::memory_order_acquire);
    if (!api) return;
    {
        Guard guard(singletonLock());
        if (api->initializationCount_ == 0) return;
        api->initializationCount_ = 0;
    }
    api->shutdownInstance();
    api->uninitializeInstance();
}

void KeloAPI::uninitialize() {
    KeloAPI* api = instance();
    if (OperationManager::onOperationThread()) {
        api->uninitializeOnOperationThread();
        return;
    }
    Guard entry(entryLock());
    bool reachedZero = false;
    {
        Guard guard(singletonLock());
        if (api->initializationCount_ > 0) reachedZero = --api->initializationCount_ == 0;
    }
    if (!reachedZero) return;
    api->shutdownInstance();
    api->uninitializeInstance();
}

// A callback cannot shut the API down: the operation thread would wait for
// itself. The entry lock is not taken here, as a thread that is shutting the
// API down holds it while it waits for this thread.
void KeloAPI::uninitializeOnOperationThread() {
    Guard guard(singletonLock());
    if (initializationCount_ == 1) raise(KELO_E_OPERATION_THREAD_STOP, "The Operation Manager", KELO_API_UNIT, __LINE__);
    if (initializationCount_ > 1) --initializationCount_;
}

// Clients and components are called without the singleton lock, so they may
// reach the API again: a connection told takes its own lock, which a thread
// making a connection holds while it asks the API for its security manager.
void KeloAPI::shutdownInstance() {
    Components components;
    // A client may leave the map while it is told.
    std::vector<InterfaceSmartPtr<IApiShutdownClient>> clients;
    {
        Guard guard(singletonLock());
        for (const auto& entry : shutdownClients_) clients.push_back(entry.second);
    }
    for (const InterfaceSmartPtr<IApiShutdownClient>& client : clients) {
        const int32_t told = runBoundary(KELO_API_UNIT, __LINE__, [&]() -> int32_t {
            client->signalForShutdown();
            return 0;
        });
        if (told < 0) {
            InterfaceSmartPtr<IException> failure;
            keloGetException(&failure);
            logException(logger_, failure.get());
        }
    }
    {
        Guard guard(singletonLock());
        components = Components{operationHolder_, connectionHolder_, securityHolder_, configHolder_};
    }
    // No bound on a lost connection's wait runs beside the shutdown.
    DisconnectedWaitLimit::instance().stop();
    if (components.operations) components.operations->shutdownComponent();
    if (components.connections) components.connections->shutdownComponent();
    if (components.security) components.security->shutdownComponent();
    if (components.config) components.config->shutdownComponent();
    PeriodicManagerSingleton::instance()->cleanup();
}

// The holders are emptied once their components are uninitialised, so the
// next initialisation makes new ones; the old ones go when this ends.
void KeloAPI::uninitializeInstance() {
    Components components;
    {
        Guard guard(singletonLock());
        components = Components{operationHolder_, connectionHolder_, securityHolder_, configHolder_};
    }
    if (components.operations) components.operations->uninitializeComponent();
    if (components.connections) components.connections->uninitializeComponent();
    if (components.config) components.config->uninitializeComponent();
    if (components.security) components.security->uninitializeComponent();
    // The clients' last references go outside the lock, before the
    // components: an object's end unbinds its security context, which asks
    // the API again.
    std::map<int32_t, InterfaceSmartPtr<IApiShutdownClient>> clients;
    {
        Guard guard(singletonLock());
        clients.swap(shutdownClients_);
    }
    clients.clear();
    {
        Guard guard(singletonLock());
        operationHolder_.release();
        operationManager_ = nullptr;
        connectionHolder_.release();
        connectionManager_ = nullptr;
        securityHolder_.release();
        securityManager_ = nullptr;
        configHolder_.release();
        configManager_ = nullptr;
    }
    components = Components();
    ConnectionRouter::endParkedDrivers();
    tranzo::fini();
    // The stopped timer service goes too, whoever else holds ACE: the next
    // request makes a running one.
    PeriodicManagerSingleton::close();
    ACE::fini();
    Guard guard(singletonLock());
    aceFinalized_ = true;
}

bool KeloAPI::isInitialized() {
    Guard guard(singletonLock());
    return initializedRoot() != nullptr;
}

KeloAPI* KeloAPI::initializedRoot() {
    // Asking makes no root: a process that never made one is not initialised.
    KeloAPI* made = published.load(std::memory_order_relaxed);
    KeloAPI* api = made ? made : settingUp;
    return api && api->initializationCount_ > 0 ? api : nullptr;
}

void KeloAPI::requireInitialized() {
    if (initializationCount_ > 0) return;
    raise(KELO_E_API_NOT_INITIALIZED,
          catalogueText(messageIdOf(KELO_E_API_NOT_INITIALIZED), vor::ArgList(), "API Not Initialized"), KELO_API_UNIT,
          __LINE__);
}

// A component is published with a release under the lock once it is made
// and initialised, and emptied under it only after the count fell to 0: a
// reader that sees both gets what a taking of the lock would have given it.
// Every session call asks, so the lock is taken only when the answer may be no.
template <class T>
T* KeloAPI::madeComponent(std::atomic<T*> KeloAPI::*component) {
    KeloAPI* api = published.load(std::memory_order_acquire);
    if (!api || api->initializationCount_.load(std::memory_order_acquire) == 0) return nullptr;
    return (api->*component).load(std::memory_order_acquire);
}

void KeloAPI::checkInitialized() {
    KeloAPI* api = instance();
    if (api->initializationCount_.load(std::memory_order_acquire) > 0) return;
    Guard guard(singletonLock());
    api->requireInitialized();
}

KeloConfigManager* KeloAPI::getConfigManager() {
    if (KeloConfigManager* made = madeComponent(&KeloAPI::configManager_)) return made;
    Guard guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    return api->configManagerLocked();
}

KeloConfigManager* KeloAPI::configManagerIfInitialized() {
    if (KeloConfigManager* made = madeComponent(&KeloAPI::configManager_)) return made;
    Guard guard(singletonLock());
    KeloAPI* api = initializedRoot();
    return api ? api->configManagerLocked() : nullptr;
}

KeloConfigManager* KeloAPI::configManagerLocked() {
    if (!configHolder_)
        configManager_.store(makeComponent<KeloConfigManager>(configHolder_, "API.getConfigManager.create config manager",
                                                              "ConfigManager.QI.IApiComponent"),
                             std::memory_order_release);
    return configManager_.load(std::memory_order_relaxed);
}

SecurityManager* KeloAPI::getSecurityManager() {
    Guard guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    if (!api->securityHolder_)
        api->securityManager_ = makeComponent<SecurityManager>(
            api->securityHolder_, "API.getSecurityManager.create security manager", "secManager.QI.IApiComponent");
    return api->securityManager_;
}

ConnectionManager* KeloAPI::getConnectionManager() {
    Guard guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    if (!api->connectionHolder_) {
        // Its result is not examined: a router reports a missing IO driver itself.
        tranzo::init(0, nullptr, nullptr, nullptr);
        api->connectionManager_ = makeComponent<ConnectionManager>(
            api->connectionHolder_, "API.getConnectionManager.create connection manager",
            "ConnectionManager.QI.IApiComponent", ApiManagers::process());
    }
    return api->connectionManager_;
}

OperationManager* KeloAPI::getOperationManager() {
    if (OperationManager* made = madeComponent(&KeloAPI::operationManager_)) return made;
    Guard guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    if (!api->operationHolder_)
        api->operationManager_.store(
            makeComponent<OperationManager>(api->operationHolder_, "API.getOperationManager.create operation manager",
                                            "opManager.QI.IApiComponent"),
            std::memory_order_release);
    return api->operationManager_.load(std::memory_order_relaxed);
}

int32_t KeloAPI::registerShutdownClient(IApiShutdownClient* client) {
    Guard guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    if (!client) raise(KELO_E_NULL_ARGUMENT, "KeloAPI::registerShutdownClient.client", KELO_API_UNIT, __LINE__);
    const int32_t id = ++api->lastClientId_;
    api->shutdownClients_[id] = client;
    return id;
}

void KeloAPI::unregisterShutdownClient(int32_t id) {
    if (id == 0) return;
    KeloAPI* api = instance();
    // Let go outside the lock: the client's last release may reach the API.
    InterfaceSmartPtr<IApiShutdownClient> leaving;
    {
        Guard guard(singletonLock());
        auto found = api->shutdownClients_.find(id);
        if (found == api->shutdownClients_.end()) return;
        leaving = std::move(found->second);
        api->shutdownClients_.erase(found);
    }
}

KeloI18n* KeloAPI::i18n() {
    KeloAPI* api = instance();
    reportAssertion(api->catalogue_ != nullptr, "<inline>API::I18N[KELO_NULL PTR != m_I18N]", KELO_API_UNIT, __LINE__);
    return api->catalogue_;
}

// The standard variant: ACE then appends nothing to the text.
std::string KeloAPI::generateUuid() {
    instance();
    return corvCDRMarshal::newReceiverName().c_str();
}

ThreadSlot* KeloAPI::getTLS() { return &instance()->slot_; }

}  // namespace kelo
