#ifndef SERVERS_ORK_BOUNDARY_BOUNDARYMANAGER_H
#define SERVERS_ORK_BOUNDARY_BOUNDARYMANAGER_H

#include "servers/ork/boundary/BoundaryElement.h"
#include "servers/ork/boundary/IBoundaryManager.h"
#include "profile/IBoundaryManagerConfig.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class PeriodicManager;

// The session manager's watchdog over its own memory: named elements turn
// measured values into levels (see BoundaryElement), handlers hear of the
// changes, providers measure on every collection tick, and a memory reserve
// is held from startup on, given back when an element halts and taken
// again when it leaves the halt. Collection ticks run on a timer service of
// the manager's own.
//
// One recursive lock guards everything; handlers are called with it held,
// on the thread that caused the event. The process's manager is instance();
// tests may make managers of their own.
namespace boundaryManager {

class BoundaryManager : public IBoundaryManager, public IBoundaryManagerConfig, public IBoundaryManagerMisc {
public:
    // Made on first use and kept until the process ends.
    static BoundaryManager* instance();

    BoundaryManager();
    ~BoundaryManager() override;
    BoundaryManager(const BoundaryManager&) = delete;
    BoundaryManager& operator=(const BoundaryManager&) = delete;

    // Lifecycle; each raises a VorException on failure. init: once only
    // (the name is not otherwise used). startup: the timer service and the
    // reserve; no collection before a configuration value enables it.
    // cleanup: stops the collection, gives the reserve back, signals every
    // element's clients and unregisters whatever stays registered.
    void init(const ACE_CString& componentName);
    void startup();
    void cleanup();

    using IBoundaryManager::registerDataProvider;
    using IBoundaryManager::registerEventHandler;
    int32_t registerEventHandler(IBoundaryEventHandler* handler, const std::vector<ACE_CString>& elementNames,
                                 uint64_t* handle) override;
    int32_t registerDataProvider(const ACE_CString& elementName, IBoundaryDataProvider* provider,
                                 uint64_t* handle) override;
    int32_t registerDataPublisher(const ACE_CString& elementName, IBoundaryDataPublisher* publisher,
                                  uint64_t* handle) override;
    int32_t publishData(uint64_t handle, double value) override;
    int32_t unregister(uint64_t handle) override;
    int32_t getElementDefinition(const ACE_CString& elementName, Ref<IBoundaryElement>& element) override;
    int32_t forceHalt() override;
    int32_t forceResume() override;

    int32_t addElementDefinition(const BoundaryElementDefinition& definition) override;
    // The element must have been named before.
    int32_t addBoundaryDefinition(const BoundaryDefinition& definition) override;
    // "dataCollectionInterval" (seconds, below 1 means 3), "memoryReserveInKilobytes"
    // (a byte count, despite the name) and "disableDataCollection" ("true" stops the
    // collection, anything else starts it).
    int32_t addConfigValue(const ACE_CString& name, const ACE_CString& value) override;
    // Not supported.
    int32_t reset() override;

    void releaseReservedMemory() override;
    void acquireReservedMemory() override;

    // One collection tick: each active element's provider measures, the
    // value joins the element's samples and the element's level is
    // evaluated. Never throws; runs on the timer thread.
    void scheduleDataCollection();

    // The size of the reserve block held now; 0 for none.
    size_t reservedBlockSize();

private:
    enum RegistrationKind { EVENT_HANDLER = 1, DATA_PROVIDER = 2, DATA_PUBLISHER = 3 };
    struct Registration {
        RegistrationKind kind;
        std::vector<Ref<BoundaryElement>> elements;
    };

    void checkInitialised() const;
    Ref<BoundaryElement> elementOf(const ACE_CString& name);
    void unregisterHandle(uint64_t handle);
    void collect();
    void registerForDataCollection();
    void unregisterForCollection();
    // Allocates the reserve of the current size when none is held.
    bool takeReserve();
    void freeReserve();

    ACE_Recursive_Thread_Mutex lock_;
    std::atomic<bool> initialised_{false};
    bool started_ = false;
    bool halted_ = false;
    std::map<ACE_CString, Ref<BoundaryElement>> elements_;
    uint64_t lastHandle_ = 1000;
    std::map<uint64_t, Registration> registrations_;

    long collectionInterval_ = 3;
    long timerId_ = -1;
    PeriodicManager* collector_ = nullptr;

    size_t reserveSize_ = 4500;
    void* reserveBlock_ = nullptr;
    size_t reserveBlockSize_ = 0;
};

}  // namespace boundaryManager

#endif
