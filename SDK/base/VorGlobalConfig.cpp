#include "VorGlobalConfig.h"

#include "VorException.h"

namespace {
const int32_t NO_VALIDATOR = static_cast<int32_t>(0x8d00ea67);
}

VorGlobalConfig* VorGlobalConfig::instance() {
    static VorGlobalConfig* config = new VorGlobalConfig();
    return config;
}

int32_t VorGlobalConfig::getValidator(const char* name, Ref<IVorDataValidator>& out) {
    return VOR_GUARDED([&]() -> int32_t {
        auto found = name ? validators_.find(name) : validators_.end();
        if (found == validators_.end())
            vor::throwError(NO_VALIDATOR, "", VOR_LOCATION, vor::ArgList{ACE_CString(name ? name : "")});
        out = found->second;
        return 0;
    });
}
