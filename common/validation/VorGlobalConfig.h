#ifndef COMMON_VORGLOBALCONFIG_H
#define COMMON_VORGLOBALCONFIG_H

#include "common/validation/IVorDataValidator.h"
#include "base/Referable.h"

#include <cstdint>
#include <map>
#include <string>

// The process-wide table of attribute validators by attribute name, made on
// first use and kept until the process ends: "sessionTag" and "taskTag"
// (at most 128 letters, digits, '-' and '_', not beginning with '-'),
// "serviceName" (at most 256 characters) and "sessionPriority" (1 to 10000).
// It locks nothing; its caller serialises lookups and validations. Its
// operations return 0 or a negative code with the error kept as the
// thread's last error.
class VorGlobalConfig {
public:
    static VorGlobalConfig* instance();

    // Sets out to the validator registered under the name; a name without one
    // fails with 0x8d00ea67 (the name as the message argument).
    int32_t getValidator(const char* name, Ref<IVorDataValidator>& out);
    // The same, for a value of the given kind: a validator of the other kind
    // would read the value as what it is not, so it counts as none (0x8d00ea67).
    int32_t getValidator(const char* name, IVorDataValidator::ValueKind kind, Ref<IVorDataValidator>& out);

    ~VorGlobalConfig();

private:
    VorGlobalConfig();
    std::map<std::string, Ref<IVorDataValidator>> validators_;
};

#endif
