// The service function of kelo:lumAuthenticate.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAuthenticateCommand.h"

int kelo__lumAuthenticate(struct soap* soap, struct kelo__lumAuthenticateResponse*) {
    Ref<IAdminCommand> command(new LumAuthenticateCommand(soap));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
