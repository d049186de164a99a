#ifndef SERVERS_ORK_BOUNDARYMANAGERHELPER_H
#define SERVERS_ORK_BOUNDARYMANAGERHELPER_H

#include "IBoundaryEventHandler.h"

#include <ace/SString.h>

#include <cstdint>

// The session manager's own client of the boundary manager: it registers as
// event handler for "AvailableMemory" and "AvailableVirtualAddressSpace" at
// start and unregisters at the end. (Its data providers and its reaction to
// the levels come with the application resource manager.)
class BoundaryManagerHelper : public boundaryManager::defBoundaryEventHandler {
public:
    // Made on first use and kept until the process ends.
    static BoundaryManagerHelper* instance();

    // Logs only.
    void init(const ACE_CString& componentName);
    void startup();
    void cleanup();

private:
    BoundaryManagerHelper() = default;

    uint64_t registration_ = 0;
};

#endif
