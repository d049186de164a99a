#ifndef SERVERS_LUM_REGISTRYPARTS_H
#define SERVERS_LUM_REGISTRYPARTS_H

#include "servers/lum/registry/ApplicationTable.h"
#include "servers/lum/registry/ConfigStorage.h"

#include <memory>
#include <mutex>

class IOrkManager;

// What the registry's units share, owned by the registry: the table of
// applications, the profile store (from init on), the session-manager
// registry that enabling asks to register consumers and start managers (not
// owned; set before the first registration), and the consumer lock, held by
// whoever decides that an application of a consumer becomes enabled, from
// the check that no other is to the status change.
struct RegistryParts {
    ApplicationTable applications;
    std::unique_ptr<ConfigStorage> storage;
    IOrkManager* orkManager = nullptr;
    std::mutex consumerLock;
};

#endif
