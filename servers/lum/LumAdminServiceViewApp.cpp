// The service function of kelo:lumViewApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumViewApp(struct soap* soap, char*, char*, char*, bool, struct kelo__lumViewAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumViewApp");
}
