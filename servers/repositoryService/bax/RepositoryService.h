#ifndef BAX_REPOSITORYSERVICE_H
#define BAX_REPOSITORYSERVICE_H

#include "HMElement.h"
#include "RepositoryWorkerPool.h"

#include <ace/Event.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <memory>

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

    int32_t getHostTimeout() const { return hostTimeout_; }
    const ACE_CString& getPortText() const { return portText_; }
    const ACE_CString& installWord() const { return installWord_; }
    const ACE_CString& uninstallWord() const { return uninstallWord_; }

protected:
    // The host table, package -> host -> record, under hostLock_.
    HMPackageTable hosts_;
    ACE_Recursive_Thread_Mutex hostLock_;
    ACE_Recursive_Thread_Mutex persistLock_;
    std::unique_ptr<PstIndexFile> persisted_;

private:
    void loadPersistedState();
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
};

#endif
