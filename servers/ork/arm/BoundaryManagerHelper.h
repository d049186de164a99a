#ifndef SERVERS_ORK_BOUNDARYMANAGERHELPER_H
#define SERVERS_ORK_BOUNDARYMANAGERHELPER_H

#include "IBoundaryEventHandler.h"

#include <ace/SString.h>

#include <cstdint>

// The session manager's own client of the boundary manager: it feeds it the
// data providers of "AvailableMemory" and "AvailableVirtualAddressSpace" and
// turns the events of those elements into operator notices. A rise in
// severity (3 severe, 4 critical, 5 halt) above the last one announced, and
// the first normal event (1) after one, become system event 75025; every
// other event becomes message 32052 at INFO. The application resource
// managers react to the levels themselves.
class BoundaryManagerHelper : public boundaryManager::defBoundaryEventHandler {
public:
    // Made on first use and kept until the process ends.
    static BoundaryManagerHelper* instance();

    // Logs only.
    void init(const ACE_CString& componentName);
    // After the boundary manager has started: makes and registers the two
    // providers, then registers the helper for both elements.
    void startup();
    // Drops the providers and cancels the three registrations.
    void cleanup();

    // Cancels the handler's registration with the manager that calls.
    int32_t onSignalShutdown(boundaryManager::IBoundaryManager* manager) override;
    // Announces or logs the event; returns 0.
    int32_t onEventTriggered(int32_t event, boundaryManager::IBoundaryElement* element) override;

    // The event type last announced (1 at the start).
    uint32_t lastSevereEvent() const { return lastSevereEvent_; }

    // For tests: a helper of its own, with a reference held for the caller.
    static BoundaryManagerHelper* createForTest();

private:
    BoundaryManagerHelper();

    Ref<boundaryManager::IBoundaryDataProvider> memoryProvider_;
    uint64_t memoryRegistration_ = 0;
    Ref<boundaryManager::IBoundaryDataProvider> addressSpaceProvider_;
    uint64_t addressSpaceRegistration_ = 0;
    uint64_t handlerRegistration_ = 0;
    // Touched only by the boundary manager's one collector thread.
    uint32_t lastSevereEvent_ = 1;
};

#endif
