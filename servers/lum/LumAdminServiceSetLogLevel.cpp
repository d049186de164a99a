// The service function of kelo:lumSetLogLevel; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumSetLogLevel(struct soap* soap, char*, char*, int, struct kelo__lumSetLogLevelResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumSetLogLevel");
}
