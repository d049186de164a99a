// The service function of kelo:lumStopSession; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumStopSession(struct soap* soap, char*, unsigned int, char*, char*, struct kelo__lumStopSessionResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumStopSession");
}
