// The service function of kelo:lumTerminateSession; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumTerminateSession(struct soap* soap, char*, unsigned int, char*, char*,
        struct kelo__lumTerminateSessionResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumTerminateSession");
}
