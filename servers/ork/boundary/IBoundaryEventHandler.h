#ifndef SERVERS_ORK_BOUNDARY_IBOUNDARYEVENTHANDLER_H
#define SERVERS_ORK_BOUNDARY_IBOUNDARYEVENTHANDLER_H

#include "servers/ork/boundary/IBoundaryElement.h"
#include "base/Referable.h"

#include <cstdint>

// What the boundary manager's clients implement. Levels run from 1 (normal)
// to 5 (halt); handlers tell the elements apart by their names. Every
// operation returns 0, or a negative code on failure.
namespace boundaryManager {

class IBoundaryManager;

class IBoundaryManagerClient : public virtual Referable {
public:
    // The manager is shutting down; the client may unregister itself here.
    virtual int32_t onSignalShutdown(IBoundaryManager* manager) = 0;
    // Never called by the manager.
    virtual int32_t onConfigUpdated(IBoundaryManager* manager) = 0;
};

// Hears the level changes of the elements it registered for, with the
// manager's and the element's locks held.
class IBoundaryEventHandler : public IBoundaryManagerClient {
public:
    virtual int32_t onEventTriggered(int32_t event, IBoundaryElement* element) = 0;
};

// Measures one element on each collection tick: 0 and the value written, a
// negative code on failure, or 1 when the system gave no figures (nothing
// written).
class IBoundaryDataProvider : public IBoundaryManagerClient {
public:
    virtual int32_t collectData(IBoundaryElement* element, double* value) = 0;
};

// The publishing side of the data interface; the manager accepts none.
class IBoundaryDataPublisher : public IBoundaryManagerClient {};

// Answers 0 to everything; components override what they need.
class defBoundaryEventHandler : public IBoundaryEventHandler {
public:
    int32_t onSignalShutdown(IBoundaryManager*) override { return 0; }
    int32_t onConfigUpdated(IBoundaryManager*) override { return 0; }
    int32_t onEventTriggered(int32_t, IBoundaryElement*) override { return 0; }
};

// Answers 0 to everything and writes no value; real providers override collectData.
class defDataProvider : public IBoundaryDataProvider {
public:
    int32_t onSignalShutdown(IBoundaryManager*) override { return 0; }
    int32_t onConfigUpdated(IBoundaryManager*) override { return 0; }
    int32_t collectData(IBoundaryElement*, double*) override { return 0; }
};

}  // namespace boundaryManager

#endif
