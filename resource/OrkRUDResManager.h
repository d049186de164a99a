#ifndef RESOURCE_ORKRUDRESMANAGER_H
#define RESOURCE_ORKRUDRESMANAGER_H

#include "resource/IResourceProvider.h"
#include "resource/RUDConsumer.h"
#include "solo/librud/rud.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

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
    int32_t getResources(const ACE_CString& consumer, uint32_t minRes, uint32_t maxRes, const ACE_CString& resReq,
                         const ACE_CString& resGrp, const ACE_CString& resType, int32_t allocOption) override;
    int32_t getOneResource(const ACE_CString& consumer, const ACE_CString& resReq, const ACE_CString& resGrp,
                           const ACE_CString& resType) override;
    int32_t cancel(const ACE_CString& consumerId) override;
    int32_t replace(Ref<IXrmRes> xrmRes, bool blackList, Ref<IResReleaseCallback> callback) override;
    int32_t release(Ref<IXrmRes> xrmRes) override;
    int32_t provisionAs(const ACE_CString& rudCmd, const std::vector<ACE_CString>& environment,
                        const ACE_CString& runAs, const ACE_CString& workDir, Ref<IXrmRes> xrmRes) override;
    int32_t killContainer(Ref<IXrmRes> xrmRes) override;
    int32_t signalContainer1(Ref<IXrmRes> xrmRes) override;
    int32_t modify(const ACE_CString& consumerId, uint32_t maxRes) override;
    virtual ~RUDResManager();
    // Hands over the slots the consumer held before a restart (only the first
    // call finds them) and whether an allocation was recovered; with
    // terminateNow their containers get signal 7. An unknown consumer gets
    // nothing and false, with result 0.
    virtual int32_t getAllocactedList(const ACE_CString& consumerId, std::vector<Ref<IXrmRes>>& resources,
                                      bool& terminateOldContainers, bool terminateNow);
    // The host names of the host group; its own orchestration handle.
    virtual int32_t getHostGroupInfo(const ACE_CString& hostGroup, std::vector<ACE_CString>& hosts);
    // Writes every consumer's state to the log at the dump level (ResLog.h).
    virtual void dump(int level);
    // After the orchestration connection came back: asks again for every
    // consumer's allocation with its wanted count. An allocation the layer no
    // longer knows ends the process; a re-allocation that was pending and
    // failed otherwise stays pending for the next housekeeping pass.
    virtual void checkAllocations();

    int32_t setAllocId(const ACE_CString& consumerId, const ACE_CString& allocId);
    // Re-allocates to maxRes slots: 0 when sent or failed for good, 1 when
    // the orchestration daemon does not answer; an allocation the layer no
    // longer knows ends the process.
    static int32_t modifyInHouseKeeping(rud_handle* rudHandle, const ACE_CString& allocId, uint32_t maxRes);
    // Gives back the slots of hostMap of one allocation with one release kind
    // and tells the callbacks: 0 per slot given back, 2 for a host given up
    // (errors 18 and 20). Result 0 when nothing is left, 1 when both maps
    // hold what a later pass must retry, or the code of an error caught.
    int32_t rudReleaseInHouseKeeping(rud_handle* rudHandle, const ACE_CString& allocId, RUDConsumer::HostMap& hostMap,
                                     RUDConsumer::CallbackMap& callbackMap, int32_t releaseKind);
    // Marks a pending re-allocation and tells the consumer, with no lock held,
    // that slots are taken back (the host once per slot). -1 when the
    // consumer has no consumer object; 0 otherwise.
    int32_t OnReclaimResource(const ACE_CString& consumerId, const ACE_CString& hostName, int32_t slots,
                              int gracePeriod, bool keepRunning, int releaseOnReclam);

    // Identity checks, each on an orchestration handle of its own.
    // Allowed when a role of the user, in the order returned, has level 1, or
    // names the consumer with a level not above the required one; and the
    // owner is empty, the role's level is below the required one or the user
    // is the owner. 0x890080F6 when none allows.
    int32_t checkUserRole(const ACE_CString& userName, const ACE_CString& consumerId, int requiredLevel,
                          const ACE_CString& owner);
    // Appends the consumer of every role of the user whose level is not above
    // highestLevel (0: any). 0x890080F6 for a user without roles.
    int32_t checkUserRole(std::vector<ACE_CString>& consumers, const ACE_CString& userName, int highestLevel);
    int32_t checkConsumer(const ACE_CString& consumer, const ACE_CString& resourceGroup);
    // "" and "any" are accepted without asking the orchestration layer.
    int32_t checkResReq(const ACE_CString& resReq);
    // Registers each client name with its address, in order, and keeps the
    // registrations for the life of the process; stops at the first failure
    // (0x890080EA), keeping those made before.
    int32_t registerURL(const std::vector<ACE_CString>& clientNames, const std::vector<ACE_CString>& urls);

    // Sends the signal to the slot's container.
    virtual int32_t signalContainer(Ref<IXrmRes> xrmRes, int32_t signal);
    // Whether the resource's container has ended, as its host's agent says:
    // 1 with its exit status, 0 while it runs, -1 when that is not known
    // (no container, or the agent not reached).
    virtual int32_t containerEnded(const Ref<IXrmRes>& xrmRes, int32_t& exitStatus);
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
    // The housekeeping pass: per consumer in key order, its recorded
    // releases of kind 1, 2 and 0, then its pending re-allocation. Release
    // callbacks are told with the manager's read lock held: an onRelease must
    // not call an operation that takes the write lock.
    void houseKeeping();
    static const char* hostStateName(int32_t state);

    // The orchestration library's callback table, in its order; each reaches
    // the process's manager. A grant calls onResource once per slot, in
    // reply order; a forced reclaim and an unavailable host (state 1) reclaim
    // through OnReclaimResource; container changes are only logged. A null
    // record gives -1 (a null grant 0x890080E9).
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
    // Puts a consumer state in the map as a registration does, without the
    // orchestration layer (a test's manager may store states a registration
    // never makes: no consumer object, no handle, a null entry).
    void storeConsumerState(const ACE_CString& consumerId, const Ref<RUDConsumer>& consumerState);

private:
    // The orchestration call of cancel.
    int32_t cancel(const ACE_CString& consumerId, rud_handle* rudHandle, const ACE_CString& allocId);
    uint32_t balanceInterval();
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
    // One renewal at a time: each reads the credential, renews it and writes
    // it back, so a slower one cannot put back a credential already replaced.
    std::mutex m_renewLock;
    // The handles of registerURL, open until the process ends.
    std::vector<rud_handle*> m_urlHandles;
    std::mutex m_urlLock;
};

#endif
