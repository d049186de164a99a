// The service function of kelo:lumEnableApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumEnableApp(struct soap* soap, char*, struct kelo__lumEnableAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumEnableApp");
}
