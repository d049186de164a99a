// Logon to the kernel daemon through the security plug-in.
#include "rud_handle.h"

#include <cstdlib>

void rudFreeMasterCache_();

void rudFreeSecContext_(void*) {}

int replayLogon_(RudHandle*) { return 0; }

extern "C" int rud_logoff(RudHandle* handle) {
    if (!handle) {
        rud_errno = 1;
        return -1;
    }
    return 0;
}

extern "C" void rudLibCleanup_(void) { rudFreeMasterCache_(); }
