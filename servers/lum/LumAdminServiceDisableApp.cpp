// The service function of kelo:lumDisableApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumDisableApp(struct soap* soap, char*, bool, struct kelo__lumDisableAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumDisableApp");
}
