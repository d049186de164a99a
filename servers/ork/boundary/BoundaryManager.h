#ifndef SERVERS_ORK_BOUNDARY_BOUNDARYMANAGER_H
#define SERVERS_ORK_BOUNDARY_BOUNDARYMANAGER_H

#include "IBoundaryEventHandler.h"
#include "IBoundaryManagerConfig.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// The process's boundary manager: components register event handlers for
// named elements ("AvailableMemory", "AvailableVirtualAddressSpace") and data
// providers that measure them, and get a handle (the first is 1001; 0 means
// none) to unregister with. This form keeps the registrations only: it
// collects nothing on its own, so an event is raised only when raiseEvent is
// called, and the element it passes reads its value from the element's
// provider. A registration holds one reference
// to its handler per element it names. The configuration side takes the
// profile's boundary settings and keeps them (nothing is measured against
// them yet).
namespace boundaryManager {

class IBoundaryManager {
public:
    // 0 and the handle, or a negative code.
    virtual int32_t registerEventHandler(IBoundaryEventHandler* handler, const std::vector<ACE_CString>& elementNames,
                                         uint64_t& handle) = 0;
    // 0 and the handle, or a negative code (no provider). A later provider
    // of the same element takes over from an earlier one.
    virtual int32_t registerDataProvider(const ACE_CString& elementName, IBoundaryDataProvider* provider,
                                         uint64_t& handle) = 0;
    // 0, or a negative code for a handle that is not registered.
    virtual int32_t unregister(uint64_t handle) = 0;

protected:
    virtual ~IBoundaryManager() = default;
};

class BoundaryManager : public IBoundaryManager, public IBoundaryManagerConfig {
public:
    // Made on first use and kept until the process ends.
    static BoundaryManager* instance();

    // The component name is not otherwise used.
    void init(const ACE_CString& componentName);
    void startup();
    // Drops every registration.
    void cleanup();

    int32_t registerEventHandler(IBoundaryEventHandler* handler, const std::vector<ACE_CString>& elementNames,
                                 uint64_t& handle) override;
    int32_t registerDataProvider(const ACE_CString& elementName, IBoundaryDataProvider* provider,
                                 uint64_t& handle) override;
    int32_t unregister(uint64_t handle) override;

    int32_t addElementDefinition(const BoundaryElementDefinition& definition) override;
    int32_t addBoundaryDefinition(const BoundaryDefinition& definition) override;
    int32_t addConfigValue(const ACE_CString& name, const ACE_CString& value) override;
    int32_t reset() override;
    // How many element definitions the configuration gave.
    size_t elementDefinitionCount();

    // The handlers registered for the element, in registration order.
    std::vector<Ref<IBoundaryEventHandler>> handlersOf(const ACE_CString& elementName);
    // The element's latest registered provider, or null.
    Ref<IBoundaryDataProvider> providerOf(const ACE_CString& elementName);
    // Tells every handler registered for the element, on the calling thread,
    // that the element's event is now at the level, as the data collection
    // will; returns how many handlers were told.
    size_t raiseEvent(const ACE_CString& elementName, int32_t level);

private:
    BoundaryManager() = default;

    struct Registration {
        // One reference per element name.
        std::vector<Ref<IBoundaryEventHandler>> handlers;
        std::vector<ACE_CString> elementNames;
        // Set for a data provider's registration (one element).
        Ref<IBoundaryDataProvider> provider;
    };

    std::recursive_mutex lock_;
    uint64_t lastHandle_ = 1000;
    std::map<uint64_t, Registration> registrations_;
    std::map<ACE_CString, BoundaryElementDefinition> elementDefinitions_;
    std::map<ACE_CString, BoundaryDefinition> boundaryDefinitions_;
    std::map<ACE_CString, ACE_CString> configValues_;
};

}  // namespace boundaryManager

#endif
