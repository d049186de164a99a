// The service function of kelo:lumShutDown; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumShutDown(struct soap* soap, bool, char*, char*, struct kelo__lumShutDownResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumShutDown");
}
