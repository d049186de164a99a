#ifndef CLI_R_COMMON_CLIIMPLREGISTRY_H
#define CLI_R_COMMON_CLIIMPLREGISTRY_H

#include "CLI_R/common/ICliImpl.h"

#include <functional>
#include <map>
#include <string>

// A tool's sub-commands by name, filled before main by static
// CliImplRegistration objects:
//   static CliImplRegistration createRegistration("create", [] { return new CliCreateImpl(); });
class CliImplRegistry {
public:
    typedef std::function<ICliImpl*()> Factory;

    static CliImplRegistry& instance();
    void add(const std::string& name, Factory factory);
    // The first key in key order equal to the name ignoring case makes the
    // object (the caller owns it); null when none matches.
    ICliImpl* create(const std::string& name) const;

private:
    std::map<std::string, Factory> factories_;
};

struct CliImplRegistration {
    CliImplRegistration(const std::string& name, CliImplRegistry::Factory factory) {
        CliImplRegistry::instance().add(name, std::move(factory));
    }
};

#endif
