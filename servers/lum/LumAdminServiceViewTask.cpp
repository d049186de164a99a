// The service function of kelo:lumViewTask; its command is not built yet.
#include "AdminSoap.h"
#include "LumAdminNotAvailable.h"

int kelo__lumViewTask(struct soap* soap, char*, unsigned int, unsigned int, char*, int,
        struct kelo__lumViewTaskResponse*) {
    return lumAdminNotAvailable(soap, "kelo:lumViewTask");
}
