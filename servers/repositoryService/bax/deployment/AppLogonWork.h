#ifndef BAX_APPLOGONWORK_H
#define BAX_APPLOGONWORK_H

#include "servers/repositoryService/bax/deployment/AppWork.h"

class AppDeploymentServer;

// logon of a deployment client: checks the token and, when one is given,
// the consumer id; on success the connection takes the token owner's user
// name. Answers logonResp with the answer token and the user name as far as
// the token check gave them.
class AppLogonWork : public AppWork {
public:
    // Takes a counted reference on the servant, released once the log-on ran.
    AppLogonWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& token,
                 const ACE_CString& consumerId, AppDeploymentServer* server);

    void process() override;
    int32_t priority() const override { return 3; }
    bool isReadOnly() const override { return true; }

private:
    ACE_CString token_;
    ACE_CString consumerId_;
    Ref<AppDeploymentServer> server_;
};

#endif
