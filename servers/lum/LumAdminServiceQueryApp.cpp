// The service function of kelo:lumQueryApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumQueryApp(struct soap* soap, struct xsd__base64Binary*, char*, struct kelo__lumQueryAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumQueryApp");
}
