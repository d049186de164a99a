#ifndef RESOURCE_ORKRUDRESMANAGER_H
#define RESOURCE_ORKRUDRESMANAGER_H

#include "IResourceProvider.h"
#include "RUDConsumer.h"
#include "rud.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>

// The one object of a server process that talks to the orchestration layer
// for its resource consumers. Each consumer registered under an id becomes
// the orchestration client "<client name>_<id>" with a handle of its own;
// the manager keeps its state (RUDConsumer) by id, refreshes the service
// credential periodically and runs the housekeeping pass at the shortest
// period any consumer asked for.
//
// Calling order: instance, init, then any operation from any thread, then
// cleanup once at the end of the process. The reader-writer lock guards the
// consumer map and is taken before any consumer's lock.
class RUDResManager : public IResourceProvider {
public:
    static const uint32_t REFRESH_CREDENTIAL_INTERVAL = 7200;
    static const uint32_t REFRESH_RETRY_INTERVAL = 600;

    // Made on first use, during the process's single-threaded start, and
    // never destroyed: the orchestration library's thread may call in until
    // the process ends.
    static RUDResManager* instance();

    // Nothing; its place in the session manager's start-up.
    void start() {}
    // Takes the client name and the service credential of the environment;
    // with refreshCredentials, starts the periodic refresh and (with
    // keepAlive) registers the keep-alive consumer "/KeepAlive". An empty
    // client name raises 0x890080E9.
    void init(const ACE_CString& clientName, bool refreshCredentials, bool keepAlive);

    // A registration under an id already registered replaces that entry.
    int32_t registerConsumer(Ref<IResourceConsumer> resConsumer, const ACE_CString& consumerId,
                             const ACE_CString& description, uint32_t scheduleInterval, int32_t value,
                             bool useValue) override;
    int32_t unregisterConsumer(const ACE_CString& consumerId) override;
    int32_t provisionAs(const ACE_CString& rudCmd, const std::vector<ACE_CString>& environment,
                        const ACE_CString& runAs, const ACE_CString& workDir, Ref<IXrmRes> xrmRes) override;
    int32_t killContainer(Ref<IXrmRes> xrmRes) override;
    int32_t signalContainer1(Ref<IXrmRes> xrmRes) override;
    virtual ~RUDResManager();
    // After the orchestration connection came back: checks every allocation
    // still exists (filled by the housekeeping issue).
    virtual void checkAllocations();

    // Sends the signal to the slot's container.
    int32_t signalContainer(Ref<IXrmRes> xrmRes, int32_t signal);
    // Null when the id is not registered (no error is set then).
    rud_handle* getRudHandle(ACE_CString consumerId);
    int32_t getResConsumer(const ACE_CString& consumerId, Ref<RUDConsumer>& consumerState);
    // The service credential, renewed first through the first consumer.
    ACE_CString getCredential();
    // Renews the credential through the consumer's handle; a refresh that
    // succeeds without a text keeps it. Always 0: a failure is the thread's
    // last error.
    int32_t refreshCredential(const ACE_CString& consumerId, ACE_CString& credential);
    // The periodic pass (timer thread): logs on anew, renews the credential
    // of every consumer and checks the logon; a failure retries every 600
    // seconds until one succeeds. A failed logon check ends the process.
    void refreshCredentials();
    // Raises 0x890080FB when a logon with the service credential fails.
    void checkLogon();
    int32_t notifyAboutShutdown(bool& ready);
    int32_t shutdownRollBack();
    // Unregisters every consumer and stops the timers; the periodic timer
    // service is stopped when this manager had registered any.
    void cleanup();
    // The housekeeping pass (filled by the housekeeping issue).
    void houseKeeping();
    static const char* hostStateName(int32_t state);

    // The orchestration library's callback table, in its order. Entries 0 to
    // 3 are filled by the orchestration-events issue.
    static int addResource(rud_allocreply* reply);
    static int reclaimForce(rud_allocreclaim* reclaim);
    static int containerStateChg(rud_containerstatechg_t* change);
    static int hostStateChange(rud_hoststatechange_t* change);
    static int connectionLost(char* clientName);
    static int connectionOk(char* clientName);
    // Ends the process.
    static int connectionFailed(char* clientName, int number);

protected:
    RUDResManager();
    // The periodic timer service, reached only through these three.
    virtual long scheduleTimer(void (RUDResManager::*method)(), uint32_t seconds);
    virtual void cancelTimer(long timerId);
    virtual void stopTimers();

private:
    // The lookups below run with m_lock already held.
    rud_handle* findRudHandle(const ACE_CString& consumerId);
    int32_t refreshCredentialHeld(const ACE_CString& consumerId, ACE_CString& credential);
    void renewCredentials(bool firstOnly);
    // Shortens the housekeeping period when the interval asks for it.
    void lowerHousekeepingInterval(uint32_t scheduleInterval);
    // Re-registers the refresh at the normal or the retry period.
    void setRefreshRetrying(bool retrying);
    ACE_CString credential();
    void setCredential(const ACE_CString& credential);

    long m_houseKeepingTimerId;
    uint32_t ResourceBalanceInterval;
    // -1 when none: 0 is a timer id like any other.
    long m_refreshTimerId;
    Ref<IResourceConsumer> m_keepAliveConsumer;
    bool m_refreshRetrying;
    ACE_CString m_clientName;
    ACE_CString m_credential;
    std::map<ACE_CString, Ref<RUDConsumer>> m_rudConsumerMap;
    std::shared_mutex m_lock;
    // Guards the timer ids, the housekeeping period and the retry flag: two
    // registrations at once must not each start a housekeeping timer.
    std::mutex m_timerLock;
    std::mutex m_credentialLock;
};

#endif
