#ifndef BAX_APPQUERYWORK_H
#define BAX_APPQUERYWORK_H

#include "servers/repositoryService/bax/deployment/AppWork.h"

// getPackageList: every live application package of the area, each with
// the caller's consumer id.
class AppGetModuleListWork : public AppWork {
public:
    AppGetModuleListWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& consumerId,
                         const ACE_CString& userName);

    void process() override;
    int32_t priority() const override { return 3; }
    bool isReadOnly() const override { return true; }

private:
    ACE_CString consumerId_;
    ACE_CString userName_;
};

// getPackage: the package's file, from its typed folder when there is one,
// else from the plain one, with the area's list.
class AppGetModuleWork : public AppWork {
public:
    AppGetModuleWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& packageName,
                     const ACE_CString& extraText, const ACE_CString& consumerId, const ACE_CString& userName,
                     const ACE_CString& packageType);

    void process() override;
    int32_t priority() const override { return 1; }
    bool isReadOnly() const override { return true; }

private:
    ACE_CString packageName_;
    // The call's third text; not used.
    ACE_CString extraText_;
    ACE_CString consumerId_;
    ACE_CString userName_;
    ACE_CString packageType_;
};

#endif
