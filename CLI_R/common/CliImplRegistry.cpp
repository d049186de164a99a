/*
 * Maps sub-command names to factories and makes the matching object on request.
 */
#include "CLI_R/common/CliImplRegistry.h"

#include <strings.h>

CliImplRegistry& CliImplRegistry::instance() {
    // Built on first use, so registrations made before main find it in whatever order they run.
    static CliImplRegistry registry;
    return registry;
}

void CliImplRegistry::add(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

ICliImpl* CliImplRegistry::create(const std::string& name) const {
    // Scans all keys because the map's own lookup is case-sensitive and would miss "Create" for
    // "create".
    for (const auto& entry : factories_)
        if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return entry.second();
    return nullptr;
}
