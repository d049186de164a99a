#ifndef SERVERS_LUM_LUMORKMANAGER_H
#define SERVERS_LUM_LUMORKMANAGER_H

#include "servers/lum/orks/IOrkGoneCallBack.h"
#include "servers/lum/contracts/IOrkManager.h"
#include "servers/lum/orks/VorPersistableMap.h"
#include "interfaces/marshal/VorStringVector.h"

#include <ace/Auto_Event.h>
#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

#include <atomic>
#include <map>
#include <mutex>

class ConfigManager;
class IAdminService;
class IOrkRegisterServer;
namespace SESSIONDIRECTOR {
class KeloSecurityManager;
}
using SESSIONDIRECTOR::KeloSecurityManager;
class IVorAPIConnectRespClient;
class LumListenerHandler;
class OrkServerManager;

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
// The registry keeps, per consumer, a record of the session manager that
// last registered (ork id, URL, version) in LumPersistFile.kelobk under
// LUM_PERSISTENT_DIR, else <KELO_HOME>/work/.lum; after a restart, recover
// gives the handles their old ork ids and connects to those managers, which
// register again instead of being started anew.
//
// It also knows which registration channel holds each ork id: a channel
// that registered an ork id successfully holds it until it ends, and no
// other channel can register or speak for that id meanwhile.
//
// Calling order: setManagers (which runs init), recover and startUp on the
// main thread; then any operation from the messaging, administration and
// timer threads. The registry's recursive mutex guards every look-up, bind
// and walk; a handle's own work never runs under it. The records and the
// channel table have locks of their own.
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
    // Once started: releases every application's session manager and drops
    // the records of those told to end (Shutting down), which end with the
    // stop. 0.
    int32_t shutDown() override;
    // Registers every enabled application's consumer, loads the records and
    // walks them (recoverOrk); 0 or the failure's code.
    int32_t recover() override;
    // Keeps the managers, then opens the listeners (init).
    int32_t setManagers(ConfigManager* config, IAdminService* admin, KeloSecurityManager* security);
    int32_t unregisterApp(const ACE_CString& appName, const VorData& credential, bool keepHistory) override;
    int32_t registerConsumer(Ref<IApplication> application, int32_t unused) override;
    int32_t unregisterConsumer(Ref<IApplication> application) override;
    int32_t requestOrk(Ref<IApplication> application, Ref<ISdkConnectionContext> context) override;
    Ref<IOrk> findOrk(const ACE_CString& orkId) override;
    int32_t removeAppPersist(Ref<IOrk> ork) override;

    // IOrkGoneCallBack
    void orkGone(const ACE_CString& orkId) override;
    bool findConsumerOrk(const ACE_CString& consumerId, Ref<IOrk>& ork) override;
    std::vector<SlotHolder> slotHolders() override;
    void askSlotHolders() override;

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
    // A session manager registered at its URL on the server's channel: the
    // handle's run event, then its record is written (a record that cannot
    // be written is logged at WARN; the registration stands). An unknown ork
    // id, or one another channel holds, is refused with 0xC80061B6 [id].
    // 0 or the failure's code.
    int32_t addOrkUrl(const ACE_CString& orkId, const ACE_CString& url, int32_t version,
                      const VorStringVector& attributes, IOrkRegisterServer* server);
    // The manager left: the handle unregisters it, its record is removed and
    // the administration service forgets it; the registry entry stays.
    // Raises 0xC80061B6 for an unknown id.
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

    // Opens the record file: a leftover temporary file is deleted, and a file
    // that cannot be read is renamed with ".bad" appended (replacing an older
    // one), leaving no records.
    void loadPersistFile();
    // The walk after a restart: each enabled application's handle finds its
    // slots again, takes its recorded ork id and is connected to its manager
    // (a channel "LUM>" + ork id, 180 seconds to connect), or is released;
    // each disabled application's consumer gives back what it still holds.
    void recoverOrk();
    // Binds the handle under the persisted ork id in place of its current
    // one and restores it to that id (Starting, waiting for the manager).
    // False (WARN, 0xC80061C8 as the last error) when another handle holds
    // that id, or when the handle refused.
    bool restoreConnection(Ref<IOrk> ork, const ACE_CString& persistedOrkId);
    // LUM_PERSISTENT_DIR when set and not empty, else <KELO_HOME>/work/.lum.
    static ACE_CString persistentDirectory();
    // A deep copy of the records; the caller releases it (releaseDeepCopy).
    void copyRecords(VorPersistableMap::Copy& copy) { records_.getDeepCopy(copy); }

    // The registration channels. True when this server's channel registered
    // the ork id.
    bool isRegisteredOn(const ACE_CString& orkId, const IOrkRegisterServer* server);
    // True when a channel other than the server's holds the ork id.
    bool isRegisteredElsewhere(const ACE_CString& orkId, const IOrkRegisterServer* server);
    // True when the server's channel registered any ork id.
    bool hasRegistration(const IOrkRegisterServer* server);
    // The server's channel ended: it holds no ork id any more.
    void forgetRegistrations(const IOrkRegisterServer* server);

    ConfigManager* getConfig() const { return config_; }

    // Cancels and destroys both listeners and the registration driver, before
    // the messaging layer ends; the destructor leaves them alone (at process
    // exit the driver's threads may still run).
    void closeListeners();

protected:
    // Makes a new handle (a hook for tests).
    virtual Ref<IOrk> makeOrk(Ref<IApplication> application);

private:
    // The handles that hold a session-manager slot, each once.
    std::vector<Ref<IOrk>> slotHoldingHandles();
    void openOrkListener();
    void openSdkListener();
    // Stores (ork id, URL, version) under the consumer id and commits: 0 or
    // the failure's code.
    int32_t storeRecord(const ACE_CString& consumerId, const ACE_CString& orkId, const ACE_CString& url,
                        int32_t version);
    void recoverEnabled(const VorPersistableMap::Copy& records,
                        std::map<ACE_CString, Ref<IApplication>>& enabledConsumers);
    void recoverDisabled(const std::map<ACE_CString, Ref<IApplication>>& enabledConsumers);
    // Connects to the manager the record names; false when the connect
    // could not be started.
    bool connectToOrk(const ACE_CString& orkId, const ACE_CString& url);
    // The server's channel takes the ork id unless another channel holds
    // it: false then. newClaim tells whether the id was not held before.
    bool claimRegistration(const ACE_CString& orkId, const IOrkRegisterServer* server, bool& newClaim);
    void dropRegistration(const ACE_CString& orkId, const IOrkRegisterServer* server);

    ConfigManager* config_ = nullptr;
    IAdminService* admin_ = nullptr;
    KeloSecurityManager* security_ = nullptr;
    LumListenerHandler* connectHandler_ = nullptr;
    tranzo::ChannelAcceptor* sdkAcceptor_ = nullptr;
    ACE_CString sdkAddress_;
    OrkServerManager* registerHandler_ = nullptr;
    tranzo::ChannelAcceptor* orkAcceptor_ = nullptr;
    // The registration listener's: the internal links' driver.
    tranzo::IODriver* registrationDriver_ = nullptr;
    // The connects to a recorded manager's client listener: the managers' client transport.
    tranzo::IODriver* orkDriver_ = nullptr;
    ACE_CString orkAddress_;
    tranzo::ChannelConnector* orkConnector_ = nullptr;
    ACE_Auto_Event registerEvent_;
    std::atomic<bool> started_{false};
    VorPersistableMap records_;
    std::map<ACE_CString, Ref<IOrk>> registry_;
    std::recursive_mutex registryLock_;
    // Ork id -> the registration server whose channel holds it (identity only).
    std::map<ACE_CString, const IOrkRegisterServer*> channels_;
    std::mutex channelsLock_;
};

typedef ACE_Singleton<OrkManager, ACE_Thread_Mutex> OrkManagerSingleton;

#endif
