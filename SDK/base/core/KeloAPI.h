#ifndef SDK_BASE_KELOAPI_H
#define SDK_BASE_KELOAPI_H

#include "SDK/base/core/IApiComponent.h"
#include "SDK/base/core/IApiShutdownClient.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/core/KeloTLS.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class KeloI18n;

namespace kelo {

class ConnectionManager;
class KeloConfigManager;
class OperationManager;
class SecurityManager;

// The process-wide root of the API, made and set up on first use (thread
// slot, ACE, logging, message catalogue, UUID generator) and kept until the
// process ends. It counts keloInitialize and keloUninitialize; while the
// count is above 0 its four components are made and initialised on their
// first request. When the count falls to 0 the shutdown clients are told,
// the components are shut down and uninitialised in fixed orders and let
// go, and the messaging layer and ACE are finalised; the next initialisation
// sets ACE up again and everything else comes back on demand. Failures are
// raised as InterfaceSmartPtr<IException>.
//
// Locks: the entry lock (initialize, uninitialize) before the singleton lock
// (count, components, shutdown clients); both recursive.
class KeloAPI {
public:
    static KeloAPI* instance();
    // The one root of the process owns its thread slot and the catalogue.
    KeloAPI(const KeloAPI&) = delete;
    KeloAPI& operator=(const KeloAPI&) = delete;

    // Raises the initialisation count.
    static void initialize();
    // Lowers it (a count of 0 stays 0 and nothing happens); at 0 the API
    // shuts down. On an operation thread the call that would bring the count
    // to 0 raises 0x86004E4C "The Operation Manager" and changes nothing.
    static void uninitialize();
    static bool isInitialized();
    // Raises 0x86004E88 "API Not Initialized" while the count is 0.
    static void checkInitialized();

    // The component, made and initialised on first use; 0x86004E88 while the
    // API is not initialised, 0x86004E3E when it cannot be made.
    static KeloConfigManager* getConfigManager();
    // The same under one taking of the lock, or null while the API is not
    // initialised (then no root is made, as isInitialized).
    static KeloConfigManager* configManagerIfInitialized();
    static SecurityManager* getSecurityManager();
    static ConnectionManager* getConnectionManager();
    static OperationManager* getOperationManager();

    // Keeps the client (counted) under a new id (1, 2, ...; never reused);
    // 0x86004E88 while the API is not initialised.
    static int32_t registerShutdownClient(IApiShutdownClient* client);
    // Lets the client of the id go; 0 and unknown ids do nothing.
    static void unregisterShutdownClient(int32_t id);

    // The message catalogue (asserted present).
    static KeloI18n* i18n();
    // A new version-1 UUID text of 36 characters (8-4-4-4-12, lower case).
    static std::string generateUuid();
    // The thread's last-exception slot.
    static ThreadSlot* getTLS();

private:
    KeloAPI();
    void initializeInstance();
    void setUpAce();
    void shutdownInstance();
    void uninitializeInstance();
    void requireInitialized();
    // The caller holds the singleton lock.
    static KeloAPI* initializedRoot();
    // The component when the API is initialised and the component made, else
    // null: read without the lock, for the caller to take it on null.
    template <class T>
    static T* madeComponent(std::atomic<T*> KeloAPI::*component);
    KeloConfigManager* configManagerLocked();
    void uninitializeOnOperationThread();
    static void endAtExit();

    ThreadSlot slot_;
    KeloI18n* catalogue_ = nullptr;
    log4cxx::LoggerPtr logger_;
    // Changed under the singleton lock; read without it on the way to a made component.
    std::atomic<uint32_t> initializationCount_{0};
    std::map<int32_t, InterfaceSmartPtr<IApiShutdownClient>> shutdownClients_;
    int32_t lastClientId_ = 0;
    // ACE was finalised by the last uninitialisation.
    bool aceFinalized_ = false;

    InterfaceSmartPtr<IApiComponent> operationHolder_;
    std::atomic<OperationManager*> operationManager_{nullptr};
    InterfaceSmartPtr<IApiComponent> connectionHolder_;
    ConnectionManager* connectionManager_ = nullptr;
    InterfaceSmartPtr<IApiComponent> securityHolder_;
    SecurityManager* securityManager_ = nullptr;
    InterfaceSmartPtr<IApiComponent> configHolder_;
    std::atomic<KeloConfigManager*> configManager_{nullptr};
};

}  // namespace kelo

#endif
