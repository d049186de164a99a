// The platform layer's view of the system: its root folder.
#include "qrt_env.h"

#include <cstdlib>

// Linux: the system root is SYSTEMROOT when set, else "/".
extern "C" const char* getSystemRoot_(void) {
    const char* root = std::getenv("SYSTEMROOT");
    return root && *root ? root : "/";
}
