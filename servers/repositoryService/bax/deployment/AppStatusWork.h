#ifndef BAX_APPSTATUSWORK_H
#define BAX_APPSTATUSWORK_H

#include "servers/repositoryService/bax/deployment/AppWork.h"
#include "interfaces/marshal/ArgumentKinds.h"

// setPackageStatus: a host-side program reports its host's state. A report
// for a host without a record is a success that stores nothing; a record in
// CANCELLED or INSTALLED refuses it (85042).
class AppSetPackageStatusWork : public AppWork {
public:
    AppSetPackageStatusWork(RepositoryService* service, IAppDeploymentRespClient* answer, int32_t state,
                            corvCDRMarshal::Owned<IVorErrorInfo> error, const ACE_CString& hostName,
                            const ACE_CString& packageName, const ACE_CString& userName,
                            const ACE_CString& consumerId);

    void process() override;
    int32_t priority() const override { return 2; }
    bool isReadOnly() const override { return false; }

private:
    int32_t state_;
    corvCDRMarshal::Owned<IVorErrorInfo> error_;
    ACE_CString hostName_;
    ACE_CString packageName_;
    ACE_CString userName_;
    ACE_CString consumerId_;
};

// getPackageStatus: the package's hosts whose state passes the filter.
class AppGetPackageStatusWork : public AppWork {
public:
    AppGetPackageStatusWork(RepositoryService* service, IAppDeploymentRespClient* answer, int32_t stateFilter,
                            const ACE_CString& packageName, const ACE_CString& userName,
                            const ACE_CString& consumerId);

    void process() override;
    int32_t priority() const override { return 3; }
    bool isReadOnly() const override { return true; }

private:
    int32_t stateFilter_;
    ACE_CString packageName_;
    ACE_CString userName_;
    ACE_CString consumerId_;
};

#endif
