#ifndef BAX_APPINSTALLWORK_H
#define BAX_APPINSTALLWORK_H

#include "servers/repositoryService/bax/deployment/AppWork.h"

// installPackage and installPackageRecheck (recheck true: the package's host
// records are discarded before the new run), and uninstallPackage: the
// request is checked, a package installer is registered for the package and
// started; the answer comes at once, the run goes on in the installer.
class AppInstallPackageWork : public AppWork {
public:
    AppInstallPackageWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& hostName,
                          const ACE_CString& userName, const ACE_CString& consumerId, const ACE_CString& packageName,
                          const ACE_CString& resourceGroupName, bool recheck, bool uninstall = false);

    void process() override;
    int32_t priority() const override { return 1; }
    bool isReadOnly() const override { return true; }

private:
    void start();

    ACE_CString hostName_;
    ACE_CString userName_;
    ACE_CString consumerId_;
    ACE_CString packageName_;
    ACE_CString resourceGroupName_;
    bool recheck_;
    bool uninstall_;
};

class AppUninstallPackageWork : public AppInstallPackageWork {
public:
    AppUninstallPackageWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& hostName,
                            const ACE_CString& userName, const ACE_CString& consumerId,
                            const ACE_CString& packageName, const ACE_CString& resourceGroupName)
        : AppInstallPackageWork(service, answer, hostName, userName, consumerId, packageName, resourceGroupName,
                                false, true) {}
};

// cancelPackage: every host of the package not yet running becomes CANCELLED.
class AppCancelPackageWork : public AppWork {
public:
    AppCancelPackageWork(RepositoryService* service, IAppDeploymentRespClient* answer, const ACE_CString& userName,
                         const ACE_CString& consumerId, const ACE_CString& packageName);

    void process() override;
    int32_t priority() const override { return 4; }
    bool isReadOnly() const override { return true; }

private:
    ACE_CString userName_;
    ACE_CString consumerId_;
    ACE_CString packageName_;
};

#endif
