#ifndef SDK_BASE_VORGLOBALCONFIG_H
#define SDK_BASE_VORGLOBALCONFIG_H

#include "IVorDataValidator.h"
#include "Referable.h"

#include <cstdint>
#include <map>
#include <string>

// The process-wide table of attribute validators by attribute name, made on
// first use and kept until the process ends. Its operations return 0 or a
// negative code with the error kept as the thread's last error.
class VorGlobalConfig {
public:
    static VorGlobalConfig* instance();

    // Sets out to the validator registered under the name; a name without one
    // fails with 0x8d00ea67 (the name as the message argument).
    int32_t getValidator(const char* name, Ref<IVorDataValidator>& out);

private:
    VorGlobalConfig() = default;
    std::map<std::string, Ref<IVorDataValidator>> validators_;
};

#endif
