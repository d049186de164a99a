#ifndef SERVERS_ORK_BOUNDARY_IBOUNDARYEVENTHANDLER_H
#define SERVERS_ORK_BOUNDARY_IBOUNDARYEVENTHANDLER_H

#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>

// What the boundary manager's clients implement and receive. Levels run from
// 1 (normal) to 5 (halt); handlers tell the elements apart by their names.
// Every operation returns 0, or a negative code on failure.
namespace boundaryManager {

class IBoundaryManager;

// A measured element.
class IBoundaryElement : public virtual Referable {
public:
    virtual int32_t getName(ACE_CString& name) = 0;
    // The element's current measured value (a percentage for the two
    // elements above); an element that measures nothing reads 0.
    virtual int32_t getCurrent(double& value) {
        value = 0;
        return 0;
    }
};

// Measures one element's value on the boundary manager's request.
class IBoundaryDataProvider : public virtual Referable {
public:
    // 0 and the value, or a negative code when it cannot be measured.
    virtual int32_t getData(double& value) = 0;
};

class IBoundaryManagerClient : public virtual Referable {
public:
    virtual int32_t onSignalShutdown(IBoundaryManager* manager) = 0;
    virtual int32_t onConfigUpdated(IBoundaryManager* manager) = 0;
};

// Receives the level changes of the elements it registered for, on the
// boundary manager's notifying thread.
class IBoundaryEventHandler : public IBoundaryManagerClient {
public:
    virtual int32_t onEventTriggered(int32_t event, IBoundaryElement* element) = 0;
};

// A handler that answers 0 to everything; components override what they need.
class defBoundaryEventHandler : public IBoundaryEventHandler {
public:
    int32_t onSignalShutdown(IBoundaryManager*) override { return 0; }
    int32_t onConfigUpdated(IBoundaryManager*) override { return 0; }
    int32_t onEventTriggered(int32_t, IBoundaryElement*) override { return 0; }
};

}  // namespace boundaryManager

#endif
