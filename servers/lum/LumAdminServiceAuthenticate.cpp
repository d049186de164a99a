// The service function of kelo:lumAuthenticate; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumAuthenticate(struct soap* soap, struct kelo__lumAuthenticateResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumAuthenticate");
}
