#ifndef SERVERS_TEP_DAEMON_SERVICEMANAGER_H
#define SERVERS_TEP_DAEMON_SERVICEMANAGER_H

#include "servers/tep/daemon/brokers/EventHandler.h"
#include "servers/tep/daemon/brokers/IBrokerOwner.h"
#include "servers/tep/daemon/registry/GroupResult.h"
#include "servers/tep/daemon/registry/IManagerLink.h"
#include "servers/tep/daemon/brokers/ServiceEvent.h"
#include "messaging/wire/VorActionsInfo.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>

// The instance manager's process-wide service manager (made on first use,
// never deleted). It
// - runs the process reactor's event loop on the thread that calls run (the
//   main thread) until shutdown;
// - keeps one broker per service instance under a key it makes up (a UUID
//   text), and limits how many of them keep a live service process: a
//   broker that is used again after it was stopped first stops the least
//   recently used others, down to the smallest maxOtherInstances;
// - routes every request to the broker of its key and every broker result
//   to the manager link (handed in by the process, setOrkHandler), collecting the results of a group allocation until
//   the whole group (setNumBrokers) has answered.
// Requests arrive on the messaging thread, results on broker threads.
namespace tep {

class Command;
class CommandResp;
class ServiceBroker;

// One registry entry. started: the broker counts as running a service
// process; lastUse: calendar seconds.
struct BrokerEntry {
    ServiceBroker* broker = nullptr;
    bool started = false;
    // maxOtherInstances holds the instance's own limit: a group result set it,
    // or the entry was started once. Until then it is no limit at all.
    bool limitKnown = false;
    uint32_t maxOtherInstances = 0;
    time_t lastUse = 0;
};

class ServiceManager : public ServiceEvent, public IBrokerOwner {
public:
    // Makes the broker of a new service instance (not yet opened); null when
    // it cannot.
    // The owner to hand the broker is the manager.
    typedef std::function<ServiceBroker*(const ACE_CString& key, uint32_t brokerCount, IBrokerOwner& owner)> BrokerMaker;

    static ServiceManager* instance();

    // Starts the manager link and binds the timer registry to the process
    // reactor; negative when the link fails.
    int32_t init(const ACE_CString& id, const ACE_CString& url, const ACE_CString& programPath);
    // Handles reactor events until shutdown; 0.
    int32_t run();
    // The first call keeps the code and ends the event loop; later calls do nothing.
    void shutdown(int32_t exitCode);
    // True once shutdown has been called.
    bool isShuttingDown() const override { return shutdown_.load(); }
    // The stop-signal watcher took a stop signal and is about to shut down.
    void noteStopAsked() { stopAsked_.store(true); }
    // An orderly stop is under way: shutdown was called, a stop signal was
    // taken, or one waits for the watcher. At a stack's stop the session
    // manager may close the link before this process's watcher has run.
    bool isStopping() const;
    // The code the first shutdown was given (0: deregistered).
    int32_t getExitCode() const { return exitCode_.load(); }
    // Clears the group results, disconnects the link, releases every broker
    // (each returns when its thread has ended) and deletes them.
    void fini();

    // 0: the broker queued the command and owns it; -1: the broker refused
    // it; -3: no broker has the key. On refusal the caller keeps it.
    int32_t handleOrkRequest(const ACE_CString& key, Command* command) override;
    // The broker of the key (none when unknown); an empty key makes a new
    // broker under a new key. See the class comment for the stopping.
    ServiceBroker* getServiceBroker(const ACE_CString& key);
    void stopLeastUsedBroker();
    // The brokers with a live service process; lowers minimum to the
    // smallest maxOtherInstances among them.
    uint32_t numRunningBrokers(uint32_t& minimum);
    // A new group of count sections: the results of an earlier group that
    // never completed are dropped.
    void setNumBrokers(uint32_t count);
    uint32_t getNumBrokers() const;
    // A section of the group that no broker took: the group is answered as
    // soon as the handedOver sections before it have answered (at once when
    // they have), with the refusal as the group's error.
    void refuseGroupSection(uint32_t handedOver, const IVorErrorInfo& refusal);

    // What the link returned for the result, or for a group result the
    // group state (1 sent, 0 not complete, -1 failure).
    int32_t handleSiResponse(CommandResp& result) override;
    int32_t handleSiError(CommandResp& result) override;
    int32_t copyGroupResults(const CommandResp& result);
    int32_t clearGroupResults();
    void timerHandler(int32_t timerId) override;

    EventHandler& getEventHandler() override { return eventHandler_; }
    // The manager link, owned by the caller, which keeps it until fini has
    // returned: the process's link to the session manager, or a test's or
    // benchmark's double. Set before init; null: none, results are dropped.
    void setOrkHandler(IManagerLink* link);
    // Replaces how brokers are made (empty: the manager's own); for tests and
    // benchmarks whose service instances are doubles. Set before init.
    void setBrokerMaker(BrokerMaker maker);


    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

private:
    ServiceManager();
    ~ServiceManager() override;

    IManagerLink* link();
    int32_t forwardResult(CommandResp& result, IVorErrorInfo* error, bool failed);
    ServiceBroker* newBroker();
    ACE_CString newKey();

    // Keyed by the key's bytes; looked up by a key as it stands, with no
    // string made per task.
    std::map<std::string, BrokerEntry, std::less<>> registry_;
    std::atomic<IManagerLink*> link_{nullptr};
    BrokerMaker brokerMaker_;
    EventHandler eventHandler_;
    std::atomic<int32_t> exitCode_;
    // Taken by every task's look-up of its broker: in line while nobody waits.
    mutable tranzo::RecursiveFutexMutex registryLock_;
    std::atomic<bool> shutdownClaimed_;
    std::atomic<bool> shutdown_;
    std::atomic<bool> stopAsked_{false};
    uint32_t keyCounter_ = 0;
    uint32_t brokerCount_ = 0;
    GroupResultList* groupResults_ = nullptr;
    IVorErrorInfo* groupError_ = nullptr;
    VorActionsInfo defaultServiceActions_;
};

}  // namespace tep

#endif
