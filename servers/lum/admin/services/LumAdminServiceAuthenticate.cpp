// The service function of kelo:lumAuthenticate.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAuthenticateCommand.h"

int kelo__lumAuthenticate(struct soap* soap, struct kelo__lumAuthenticateResponse*) {
    return LumAdminExec::instance()->runCommand<LumAuthenticateCommand>(soap);
}
