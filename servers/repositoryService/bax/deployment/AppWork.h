#ifndef BAX_APPWORK_H
#define BAX_APPWORK_H

#include "interfaces/repository/IAppDeploymentResp.h"
#include "servers/repositoryService/bax/Work.h"

#include <ace/SString.h>

class RepositoryService;

// The common part of the items that serve IAppDeployment requests: the core
// object they work on and the connection's answer sender, held by one
// counted reference until the item is deleted. Their failure audits carry
// the category word "BAXDEPLOY".
class AppWork : public Work {
protected:
    AppWork(RepositoryService* service, IAppDeploymentRespClient* answer) : service_(service), answer_(answer) {}

    // Raises NO_PERMISSION unless the user's role on the consumer allows the
    // kind; with an owner, only the owner or a stronger role than the kind
    // needs passes.
    void requirePermission(const ACE_CString& user, const ACE_CString& consumerId, int32_t kind,
                           const ACE_CString& owner = "");

    RepositoryService* const service_;
    const Ref<IAppDeploymentRespClient> answer_;
};

#endif
