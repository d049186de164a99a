#ifndef SDK_BASE_KELOSECURITYWRAPPER_H
#define SDK_BASE_KELOSECURITYWRAPPER_H

#include <cstdint>

namespace kelo {

// The API's calls of the security library (platform/guard). Each returns 0
// or a negative code with the error as the thread's last exception; none
// throws.
class KeloSecurityWrapper {
public:
    // Initialises the library with the plug-in named by the orchestration
    // parameter ANK_SEC_PLUGIN (with the library suffix ".so") and the
    // configuration ANK_SEC_CONF; a failure is 0x91015F9D, logged at ERROR.
    static int32_t init();
};

}  // namespace kelo

#endif
