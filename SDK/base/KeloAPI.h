#ifndef SDK_BASE_KELOAPI_H
#define SDK_BASE_KELOAPI_H

#include "IApiComponent.h"
#include "InterfaceSmartPtr.h"
#include "KeloTLS.h"

#include <log4cxx/logger.h>

#include <cstdint>

class KeloI18n;

namespace kelo {

class ConnectionManager;
class KeloConfigManager;
class SecurityManager;

// The process-wide root of the API, made on first use and kept until the
// process ends: the thread's last-exception slot, the message catalogue
// (initialised when the root is made), the "api.base" logger, the
// initialisation count of keloInitialize and keloUninitialize, and the
// components, each made and initialised on its first request. Failures are
// raised as InterfaceSmartPtr<IException>.
class KeloAPI {
public:
    static KeloAPI* instance();

    // Raises the initialisation count.
    static void initialize();
    // Lowers it; when it falls to 0 every component made so far is shut down
    // and then uninitialised (a count of 0 stays 0 and nothing happens).
    static void uninitialize();
    static bool isInitialized();
    // Raises 0x86004E88 "API Not Initialized" while the count is 0.
    static void checkInitialized();

    // The component, made and initialised on first use; 0x86004E88 before
    // the API is initialised, 0x86004E3E when it cannot be made.
    static KeloConfigManager* getConfigManager();
    static SecurityManager* getSecurityManager();
    static ConnectionManager* getConnectionManager();

    // The message catalogue (asserted present).
    static KeloI18n* i18n();
    // The thread's last-exception slot.
    static ThreadSlot* getTLS();

private:
    KeloAPI();
    void initializeInstance();
    void shutdownInstance();
    void uninitializeInstance();
    void requireInitialized();

    ThreadSlot slot_;
    KeloI18n* catalogue_ = nullptr;
    log4cxx::LoggerPtr logger_;
    uint32_t initializationCount_ = 0;
    InterfaceSmartPtr<IApiComponent> configHolder_;
    KeloConfigManager* configManager_ = nullptr;
    InterfaceSmartPtr<IApiComponent> securityHolder_;
    SecurityManager* securityManager_ = nullptr;
    InterfaceSmartPtr<IApiComponent> connectionHolder_;
    ConnectionManager* connectionManager_ = nullptr;
};

}  // namespace kelo

#endif
