#include "KeloAPI.h"

#include "ApiRaise.h"
#include "ConnectionManager.h"
#include "InterfaceIds.h"
#include "KeloConfigManager.h"
#include "KeloErrors.h"
#include "KeloI18n.h"
#include "SecurityManager.h"

#include <ace/Guard_T.h>

#include <new>

namespace kelo {

namespace {
const char UNIT[] = "KeloAPI";

// Both locks live as long as the process: the root is never destroyed.
ACE_Recursive_Thread_Mutex& singletonLock() {
    static ACE_Recursive_Thread_Mutex* lock = new ACE_Recursive_Thread_Mutex();
    return *lock;
}

ACE_Recursive_Thread_Mutex& entryLock() {
    static ACE_Recursive_Thread_Mutex* lock = new ACE_Recursive_Thread_Mutex();
    return *lock;
}

KeloAPI* published = nullptr;
// The root while it is being set up: a report made during the set-up reaches
// the thread slot through instance() on the same thread.
KeloAPI* settingUp = nullptr;

// Makes the component, keeps its IApiComponent in the holder and initialises it.
template <class T>
T* makeComponent(InterfaceSmartPtr<IApiComponent>& holder, const char* createText, const char* queryText) {
    T* made = new (std::nothrow) T();
    if (!made) raise(KELO_E_ALLOCATION, createText, UNIT, __LINE__);
    int32_t queried = made->QueryInterface(IID_IApiComponent, reinterpret_cast<void**>(&holder));
    if (queried < 0) {
        made->Release();
        raiseLastOr(queried, queryText, UNIT, __LINE__);
    }
    // Its failure stays as the thread's last exception; the component is kept.
    holder->initializeComponent(0);
    made->Release();
    return made;
}
}  // namespace

KeloAPI::KeloAPI() = default;

KeloAPI* KeloAPI::instance() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
    if (published) return published;
    if (settingUp) return settingUp;
    settingUp = new KeloAPI();
    settingUp->initializeInstance();
    published = settingUp;
    settingUp = nullptr;
    return published;
}

void KeloAPI::initializeInstance() {
    slot_.allocate();
    logger_ = log4cxx::Logger::getLogger("api.base");
    catalogue_ = KeloI18n::instance();
    // A catalogue that cannot be opened leaves every text to its fallback.
    catalogue_->init(0, nullptr);
}

void KeloAPI::initialize() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> entry(entryLock());
    KeloAPI* api = instance();
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
    ++api->initializationCount_;
}

void KeloAPI::uninitialize() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> entry(entryLock());
    KeloAPI* api = instance();
    bool reachedZero = false;
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
        if (api->initializationCount_ > 0) reachedZero = --api->initializationCount_ == 0;
    }
    if (!reachedZero) return;
    api->shutdownInstance();
    api->uninitializeInstance();
}

// Components are called without the singleton lock, so they may reach the API
// again. The connections go first, while the other components still serve them.
void KeloAPI::shutdownInstance() {
    InterfaceSmartPtr<IApiComponent> connections;
    InterfaceSmartPtr<IApiComponent> security;
    InterfaceSmartPtr<IApiComponent> config;
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
        connections = connectionHolder_;
        security = securityHolder_;
        config = configHolder_;
    }
    if (connections) connections->shutdownComponent();
    if (security) security->shutdownComponent();
    if (config) config->shutdownComponent();
}

void KeloAPI::uninitializeInstance() {
    InterfaceSmartPtr<IApiComponent> connections;
    InterfaceSmartPtr<IApiComponent> security;
    InterfaceSmartPtr<IApiComponent> config;
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
        connections = connectionHolder_;
        security = securityHolder_;
        config = configHolder_;
    }
    if (connections) connections->uninitializeComponent();
    if (config) config->uninitializeComponent();
    if (security) security->uninitializeComponent();
}

bool KeloAPI::isInitialized() {
    KeloAPI* api = instance();
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
    return api->initializationCount_ > 0;
}

void KeloAPI::requireInitialized() {
    if (initializationCount_ > 0) return;
    raise(KELO_E_API_NOT_INITIALIZED,
          catalogueText(messageIdOf(KELO_E_API_NOT_INITIALIZED), vor::ArgList(), "API Not Initialized"), UNIT,
          __LINE__);
}

void KeloAPI::checkInitialized() {
    KeloAPI* api = instance();
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
    api->requireInitialized();
}

KeloConfigManager* KeloAPI::getConfigManager() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    if (!api->configHolder_)
        api->configManager_ = makeComponent<KeloConfigManager>(
            api->configHolder_, "API.getConfigManager.create config manager", "ConfigManager.QI.IApiComponent");
    return api->configManager_;
}

SecurityManager* KeloAPI::getSecurityManager() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    if (!api->securityHolder_)
        api->securityManager_ = makeComponent<SecurityManager>(
            api->securityHolder_, "API.getSecurityManager.create security manager", "secManager.QI.IApiComponent");
    return api->securityManager_;
}

ConnectionManager* KeloAPI::getConnectionManager() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(singletonLock());
    KeloAPI* api = instance();
    api->requireInitialized();
    if (!api->connectionHolder_)
        api->connectionManager_ =
            makeComponent<ConnectionManager>(api->connectionHolder_, "API.getConnectionManager.create connection manager",
                                             "ConnectionManager.QI.IApiComponent");
    return api->connectionManager_;
}

KeloI18n* KeloAPI::i18n() {
    KeloAPI* api = instance();
    reportAssertion(api->catalogue_ != nullptr, "<inline>API::I18N[KELO_NULL PTR != m_I18N]", UNIT, __LINE__);
    return api->catalogue_;
}

ThreadSlot* KeloAPI::getTLS() { return &instance()->slot_; }

}  // namespace kelo
