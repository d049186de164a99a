#ifndef BAX_LOGONWORK_H
#define BAX_LOGONWORK_H

#include "servers/repositoryService/bax/modules/ModuleWork.h"

class RepositoryServer;

// logon: checks the token and the consumer id; on success the connection
// takes the token owner's user name. Answers logonResp with the answer
// token and the user name as far as the token check gave them.
class LogonWork : public ModuleWork {
public:
    // Takes a counted reference on the servant, released once the log-on ran.
    LogonWork(RepositoryService* service, IRepositoryRespClient* answer, const ACE_CString& token,
              const ACE_CString& consumerId, RepositoryServer* server);

    void process() override;
    int32_t priority() const override { return 3; }
    bool isReadOnly() const override { return true; }

private:
    ACE_CString token_;
    ACE_CString consumerId_;
    Ref<RepositoryServer> server_;
};

#endif
