// The service function of kelo:lumTerminateTask; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumTerminateTask(struct soap* soap, char*, unsigned int, struct kelo__TaskIDVector*, char*, char*,
        struct kelo__lumTerminateTaskResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumTerminateTask");
}
