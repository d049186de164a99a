#include "servers/repositoryService/bax/deployment/AppWork.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"

void AppWork::requirePermission(const ACE_CString& user, const ACE_CString& consumerId, int32_t kind,
                                const ACE_CString& owner) {
    if (service_->checkPermission(user, consumerId, kind, owner) < 0)
        vor::throwError(bax::NO_PERMISSION, "", VOR_LOCATION);
}
