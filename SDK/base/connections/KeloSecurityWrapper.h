#ifndef SDK_BASE_KELOSECURITYWRAPPER_H
#define SDK_BASE_KELOSECURITYWRAPPER_H

#include "guard.h"

#include <cstdint>

namespace kelo {

// The API's calls of the security library (platform/guard). Each returns 0
// or a negative code with the error (logged at ERROR, source
// "KeloAnkSecurityWrapper") as the thread's last exception; none throws.
class KeloSecurityWrapper {
public:
    // Initialises the library with the plug-in named by the orchestration
    // parameter ANK_SEC_PLUGIN plus the library suffix and the configuration
    // ANK_SEC_CONF. A failure is 0x91015F9D with the plug-in's file name and
    // "(no params provided)" or "(params provided)": the configuration's own
    // text never reaches a log or an error.
    static int32_t init();
    // Opens the library's client context: 0x91015F92 for any non-zero answer.
    static int32_t clientInitialize(uint32_t* handle, const sec_callback_entry* callbacks);
    // Makes a token: 0x91015F9F when the library answers 10 or 11; every
    // other answer is success.
    static int32_t clientStart(uint32_t handle, void** token, int32_t* length);
    // Closes the client context; the answer is not looked at.
    static int32_t clientFinalize(uint32_t* handle);
    // Closes the library; the answer is not looked at. The API does not call it.
    static int32_t fini();
};

}  // namespace kelo

#endif
