#include "servers/repositoryService/bax/modules/ModuleWork.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"

void ModuleWork::requirePermission(const ACE_CString& user, const ACE_CString& consumerId, int32_t kind) {
    if (service_->checkPermission(user, consumerId, kind, "") < 0)
        vor::throwError(bax::NO_PERMISSION, "", VOR_LOCATION);
}
