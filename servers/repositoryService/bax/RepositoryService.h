#ifndef BAX_REPOSITORYSERVICE_H
#define BAX_REPOSITORYSERVICE_H

#include "interfaces/repository/DplStatusList.h"
#include "servers/repositoryService/bax/storage/HMElement.h"
#include "servers/repositoryService/bax/IPackageInstaller.h"
#include "base/VorErrorInfo.h"
#include "servers/repositoryService/bax/RepositoryWorkerPool.h"
#include "security/VorSecurityServer.h"

#include <ace/Event.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class PstIndexFile;
class RepositoryServerManager;
namespace tranzo {
class ChannelAcceptor;
}

// The repository service's core object, one per process: the listener and
// its connection manager, the worker pool, the storage root and the
// installation bookkeeping (host records by package, kept in ".persist"
// once finished). The daemon drives init, startUp and shutdown and calls
// cleanupPackageInstallers every 15 seconds.
class RepositoryService {
public:
    static RepositoryService* instance();

    RepositoryService();
    virtual ~RepositoryService();
    RepositoryService(const RepositoryService&) = delete;
    RepositoryService& operator=(const RepositoryService&) = delete;

    void setStopEvent(ACE_Event* stopEvent);
    ACE_Event* getStopEvent() const { return stopEvent_; }
    void setStorageRoot(const ACE_CString& root) { storageRoot_ = root; }
    const ACE_CString& getStorageRoot() const { return storageRoot_; }

    // The host time-out 0 means 60 seconds. Throws a VorException.
    void init(int32_t port, int32_t hostTimeout, int32_t workerCount);
    // Starts accepting and the workers. Throws a VorException.
    void startUp();
    // Stops the workers first, then drops the tables and the listener.
    void shutdown();
    // Stops the worker pool only (the first step of shutdown; a second call does nothing).
    void stopWorkers();

    // Queues a worker-pool entry by its priority: -1, or the number queued.
    int queueWork(ACE_Message_Block* entry) { return pool_.queueWork(entry); }

    // Housekeeping of the installer registry (every 15 seconds).
    void cleanupPackageInstallers();

    // Host states of a record.
    enum HostState : int32_t {
        NOT_STARTED = 1, ALLOCATING = 2, ALLOCATED = 3, WAITING = 4, DOWNLOADING = 5, RUNNING = 6,
        INSTALLED = 7, UNINSTALLED = 8, ERROR = 9, CANCELLED = 10
    };
    static bool isFinished(int32_t state) { return state >= INSTALLED && state <= CANCELLED; }

    // Host table. true when the host's record ends ALLOCATED.
    bool createHMElement(const ACE_CString& package, const ACE_CString& host, const ACE_CString& user,
                         Ref<IXrmRes> resource, bool uninstall);
    // 0 updated, -2 the record refuses the change (CANCELLED, or the final
    // state of the run kind given), -1 no record. A user name replaces the
    // record's; the record keeps its own run kind.
    int updateHMStatus(const ACE_CString& package, const ACE_CString& host, const ACE_CString& user, int32_t state,
                       const IVorErrorInfo* error, bool uninstall);
    void resetCancelErrorStatus(const ACE_CString& package, const ACE_CString& host);
    void resetStatus(const ACE_CString& package, const ACE_CString& host, int32_t state);
    Ref<IXrmRes> getXRMByStatus(const ACE_CString& package, int32_t state);
    int clearXRM(const ACE_CString& package, const ACE_CString& host);
    void setHostStateIfTimeout(const ACE_CString& package, const ACE_CString& runWord);
    // 0, or the code of the error raised (also the thread's last error).
    int32_t setCancelStatus(const ACE_CString& package);
    void removeHMAll();
    // A new list (the caller's) of the package's hosts whose state passes the
    // filter, in host-name order: 0 every host, 2 ALLOCATING and ALLOCATED,
    // 5 DOWNLOADING and RUNNING, 7 INSTALLED and UNINSTALLED, another value
    // exactly that state. Empty for an unknown package; null only when the
    // lock or the list cannot be had.
    DplStatusList* getHMStatus(const ACE_CString& package, int32_t filter);
    // A copy of one record (state 0 when there is none), for the status requests.
    HMElement getHostRecord(const ACE_CString& package, const ACE_CString& host);

    void updatePersistedState(const ACE_CString& package, const ACE_CString& host, const HMElement& record);
    void removePersistedState(const ACE_CString& package);

    // Installer registry: at most one installer at a time. 0, or the code of
    // the error raised (also the thread's last error).
    int32_t addPackageInstaller(const ACE_CString& package, Ref<IPackageInstaller> installer);
    int32_t checkPackageInstaller(const ACE_CString& package);
    // Drops an installer whose init failed (it would block every later run).
    void removePackageInstaller(const ACE_CString& package);
    void removeInstallers();

    // Orchestration consumers whose unregistration is still due.
    void addConsumerForCleanup(const ACE_CString& consumerId);
    // 0 when the list is empty afterwards, -1 otherwise.
    int cleanupConsumers();

    // Checks a client's security token with the security library: 0 with
    // the token owner's user name and the answer token (the plug-in's reply),
    // or the refusal's code, also the thread's last error, and the answer
    // token left as it was.
    virtual int32_t authenticate(const ACE_CString& token, ACE_CString& answerToken, ACE_CString& userName);

    // Access control, against the orchestration layer. checkConsumerId and
    // getConsumerIdsForUser leave no last error; the others leave theirs.
    int32_t checkConsumerId(const ACE_CString& consumerId, ACE_CString resourceGroup);
    int32_t checkResourceGroup(const ACE_CString& group);
    // Whether the host is one of "InternalResourceGroup".
    int32_t checkHostName(const ACE_CString& host);
    static bool compareHostName(const ACE_CString& a, const ACE_CString& b);
    // Kinds 4, 8, 9, 10 need level 3, the other kinds 1 to 10 level 2.
    int32_t checkPermission(const ACE_CString& user, const ACE_CString& consumerId, int32_t& kind,
                            const ACE_CString& owner);
    static int requiredLevel(int32_t kind);
    int32_t getConsumerIdsForUser(ACE_CString user, std::vector<ACE_CString>& consumerIds);

    int32_t getHostTimeout() const { return hostTimeout_; }
    const ACE_CString& getPortText() const { return portText_; }
    const ACE_CString& installWord() const { return installWord_; }
    const ACE_CString& uninstallWord() const { return uninstallWord_; }

protected:
    const ACE_CString& runWord(bool install) const { return install ? installWord_ : uninstallWord_; }
    void writeHostAudit(const HMElement& record, const ACE_CString& package, const ACE_CString& host);

    // The installer registry, under installerLock_.
    std::map<ACE_CString, Ref<IPackageInstaller>> installers_;
    ACE_Recursive_Thread_Mutex installerLock_;
    // The host table, package -> host -> record, under hostLock_.
    HMPackageTable hosts_;
    ACE_Recursive_Thread_Mutex hostLock_;
    ACE_Recursive_Thread_Mutex persistLock_;
    std::unique_ptr<PstIndexFile> persisted_;
    std::list<ACE_CString> consumers_;
    ACE_Recursive_Thread_Mutex consumerLock_;

    // Reads ".persist" under the storage root into the host table.
    void loadPersistedState();

private:
    void closeListener();

    std::atomic<ACE_Event*> stopEvent_{nullptr};
    ACE_CString storageRoot_;
    int32_t hostTimeout_ = 60;
    int32_t workerCount_ = 0;
    int32_t port_ = 0;
    ACE_CString portText_;
    ACE_CString installWord_;
    ACE_CString uninstallWord_;
    RepositoryServerManager* manager_ = nullptr;
    tranzo::ChannelAcceptor* acceptor_ = nullptr;
    RepositoryWorkerPool pool_;
    bool workersStopped_ = false;
    // The log-ons' token check; its handle serves one check at a time.
    VorSecurityServer securityServer_;
    std::mutex securityLock_;
};

#endif
