// The service function of kelo:lumReregisterApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumReregisterApp(struct soap* soap, struct kelo__AppNameVector*, struct kelo__lumReregisterAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumReregisterApp");
}
