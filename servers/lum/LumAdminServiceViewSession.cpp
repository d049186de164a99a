// The service function of kelo:lumViewSession; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumViewSession(struct soap* soap, char*, unsigned int, char*, int, struct kelo__lumViewSessionResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumViewSession");
}
