// The service function of kelo:lumRegisterApp; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumRegisterApp(struct soap* soap, bool, struct xsd__base64Binary*, struct kelo__lumRegisterAppResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumRegisterApp");
}
