#ifndef SERVERS_ORK_BOUNDARY_IBOUNDARYMANAGER_H
#define SERVERS_ORK_BOUNDARY_IBOUNDARYMANAGER_H

#include "servers/ork/boundary/IBoundaryEventHandler.h"

#include <ace/SString.h>

#include <cstdint>
#include <vector>

namespace boundaryManager {

// The clients' side of the boundary manager. Every operation returns 0, or
// a negative code with the thread's last error set.
class IBoundaryManager {
public:
    // Registers the handler on each named element (made when first named)
    // and fills the handle (the first is 1001; 0 means none). An element
    // that is active tells the new handler its current level at once.
    virtual int32_t registerEventHandler(IBoundaryEventHandler* handler, const std::vector<ACE_CString>& elementNames,
                                         uint64_t* handle) = 0;
    // The element's one provider.
    virtual int32_t registerDataProvider(const ACE_CString& elementName, IBoundaryDataProvider* provider,
                                         uint64_t* handle) = 0;
    // Not supported.
    virtual int32_t registerDataPublisher(const ACE_CString& elementName, IBoundaryDataPublisher* publisher,
                                          uint64_t* handle) = 0;
    // Not supported.
    virtual int32_t publishData(uint64_t handle, double value) = 0;
    virtual int32_t unregister(uint64_t handle) = 0;
    // The element of that name, defined or not.
    virtual int32_t getElementDefinition(const ACE_CString& elementName, Ref<IBoundaryElement>& element) = 0;
    // Gives the reserve back and drives every active element to its highest level.
    virtual int32_t forceHalt() = 0;
    // Takes the reserve again and drives every active element back to its lowest level.
    virtual int32_t forceResume() = 0;
    virtual ~IBoundaryManager() = default;

    // Shorthands for callers that keep the handle in a variable of their own.
    int32_t registerEventHandler(IBoundaryEventHandler* handler, const std::vector<ACE_CString>& elementNames,
                                 uint64_t& handle) {
        return registerEventHandler(handler, elementNames, &handle);
    }
    int32_t registerDataProvider(const ACE_CString& elementName, IBoundaryDataProvider* provider, uint64_t& handle) {
        return registerDataProvider(elementName, provider, &handle);
    }
};

// The memory reserve, as the elements use it; both throw a VorException.
class IBoundaryManagerMisc {
public:
    virtual void releaseReservedMemory() = 0;
    virtual void acquireReservedMemory() = 0;

protected:
    virtual ~IBoundaryManagerMisc() = default;
};

}  // namespace boundaryManager

#endif
