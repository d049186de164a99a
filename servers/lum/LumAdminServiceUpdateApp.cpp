// The service function of kelo:lumUpdateApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumUpdateApp(struct soap* soap, struct xsd__base64Binary*, char*, char*,
        struct kelo__lumUpdateAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumUpdateApp");
}
