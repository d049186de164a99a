// The service function of kelo:lumModSession; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumModSession(struct soap* soap, char*, unsigned int, char*, char*, struct kelo__lumModSessionResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumModSession");
}
