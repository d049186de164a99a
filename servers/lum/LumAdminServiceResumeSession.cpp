// The service function of kelo:lumResumeSession; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumResumeSession(struct soap* soap, char*, unsigned int, char*, char*,
        struct kelo__lumResumeSessionResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumResumeSession");
}
