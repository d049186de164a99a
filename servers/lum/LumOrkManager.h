#ifndef SERVERS_LUM_LUMORKMANAGER_H
#define SERVERS_LUM_LUMORKMANAGER_H

#include "IOrkGoneCallBack.h"
#include "IOrkManager.h"
#include "VorStringVector.h"

#include <ace/Auto_Event.h>
#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

#include <atomic>
#include <map>
#include <mutex>

class IOrkRegisterServer;
class IVorAPIConnectRespClient;
class LumListenerHandler;

namespace tranzo {
class ChannelAcceptor;
class ChannelConnector;
class IODriver;
}  // namespace tranzo

// The director's registry of session-manager handles, one per application
// that has one, by ork id, and the owner of the director's two listeners:
// client connects on the SDK port (open to every user) and session-manager
// registrations on a port the driver picks (only the stack owner's
// processes on this host, the acceptor's owner-only option).
//
// Calling order: setManagers (which runs init), recover and startUp on the
// main thread; then any operation from the messaging, administration and
// timer threads. The registry's recursive mutex guards every look-up, bind
// and walk; a handle's own work never runs under it.
class OrkManager : public IOrkManager, public IOrkGoneCallBack {
public:
    static OrkManager* instance();
    // A new 36-character UUID text: the id of a new handle, or of a client
    // connection.
    static ACE_CString newOrkId();

    OrkManager();
    ~OrkManager() override;
    OrkManager(const OrkManager&) = delete;
    OrkManager& operator=(const OrkManager&) = delete;

    // Opens both listeners and starts the resource link; raises.
    int32_t init() override;
    // Publishes the three listener addresses, then asks for a session
    // manager of every enabled application with pre-start or save-workload.
    int32_t startUp() override;
    // Once started: releases every application's session manager. 0.
    int32_t shutDown() override;
    // Nothing to rebuild until the persisted records exist. 0.
    int32_t recover() override;
    int32_t setManagers(ConfigManager* config, LumAdminManager* admin, KeloSecurityManager* security) override;
    int32_t unregisterApp(const ACE_CString& appName, const VorData& credential, bool keepHistory) override;
    int32_t registerConsumer(Ref<IApplication> application, int32_t unused) override;
    int32_t requestOrk(Ref<IApplication> application, Ref<ISdkConnectionContext> context) override;
    Ref<IOrk> findOrk(const ACE_CString& orkId) override;

    // IOrkGoneCallBack
    void orkGone(const ACE_CString& orkId) override;
    bool findConsumerOrk(const ACE_CString& consumerId, Ref<IOrk>& ork) override;

    // A client asks to be connected to an application: authenticates the
    // credential, checks the user's role on the application's consumer,
    // gives a connect a new connection id (a reconnect keeps the client's),
    // and hands a new context to the application's handle, which answers it
    // later. 0, or the code of the refusal.
    int32_t sdkConnect(ACE_CString& connectionId, const ACE_CString& contextId, const VorData& credential,
                       const ACE_CString& appName, IVorAPIConnectRespClient* sender, bool reconnect);
    // The application's handle, made and bound in the registry when it has
    // none; null when it cannot be made. Raises.
    Ref<IOrk> assignOrk(Ref<IApplication> application);
    // Registers the consumer of every enabled application; one failure is
    // logged and the others go on.
    void registerConsumers();
    // A session manager registered at its URL; 0 or the failure's code.
    int32_t addOrkUrl(const ACE_CString& orkId, const ACE_CString& url, int32_t version,
                      const VorStringVector& attributes, IOrkRegisterServer* server);
    // The manager left: the handle unregisters it and the administration
    // service forgets it; the registry entry stays. Raises 0xC80061B6 for
    // an unknown id.
    int32_t unregisterOrk(const ACE_CString& orkId);
    // The manager asked to be restarted; 0 or the failure's code.
    int32_t restartORK(const ACE_CString& orkId);
    // A connection that recovery made ("LUM>" and the ork id) failed: the
    // handle restarts its manager. A name without ">" is ignored.
    void connectOrkTimeout(const ACE_CString& channelName);
    // A session manager's answer to an administration request: dropped for
    // the client id "RESMGR_ID" (the director's own requests), else handed
    // to the administration service, whose result is returned.
    int32_t adminAnswer(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count, const void* payload,
                        const IVorErrorInfo* error);

    // The messaging URL of the client connect listener (its address, with
    // the client transport settings when any is given).
    ACE_CString getSdkUrl();
    const ACE_CString& getOrkUrl() const { return orkAddress_; }

    // Cancels and destroys both listeners and the registration driver, before
    // the messaging layer ends; the destructor leaves them alone (at process
    // exit the driver's threads may still run).
    void closeListeners();

protected:
    // Makes a new handle (a hook for tests).
    virtual Ref<IOrk> makeOrk(Ref<IApplication> application);

private:
    void openOrkListener();
    void openSdkListener();

    ConfigManager* config_ = nullptr;
    LumAdminManager* admin_ = nullptr;
    KeloSecurityManager* security_ = nullptr;
    LumListenerHandler* connectHandler_ = nullptr;
    tranzo::ChannelAcceptor* sdkAcceptor_ = nullptr;
    ACE_CString sdkAddress_;
    LumListenerHandler* registerHandler_ = nullptr;
    tranzo::ChannelAcceptor* orkAcceptor_ = nullptr;
    tranzo::IODriver* orkDriver_ = nullptr;
    ACE_CString orkAddress_;
    tranzo::ChannelConnector* orkConnector_ = nullptr;
    ACE_Auto_Event registerEvent_;
    std::atomic<bool> started_{false};
    std::map<ACE_CString, Ref<IOrk>> registry_;
    std::recursive_mutex registryLock_;
};

typedef ACE_Singleton<OrkManager, ACE_Thread_Mutex> OrkManagerSingleton;

#endif
