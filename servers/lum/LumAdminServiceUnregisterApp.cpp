// The service function of kelo:lumUnregisterApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumUnregisterApp(struct soap* soap, char*, bool, struct kelo__lumUnregisterAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumUnregisterApp");
}
