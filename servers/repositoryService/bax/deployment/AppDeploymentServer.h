#ifndef BAX_APPDEPLOYMENTSERVER_H
#define BAX_APPDEPLOYMENTSERVER_H

#include "interfaces/repository/IAppDeployment.h"
#include "interfaces/repository/IAppDeploymentResp.h"
#include "interfaces/marshal/ServerSkeleton.h"

#include <ace/SString.h>

#include <cstdint>
#include <mutex>

class RepositoryService;

// The servant of IAppDeployment on one connection. Package requests become
// work items for the worker pool, with copies of the connection's user name
// and consumer id; the version exchange is answered at once. A request that
// cannot be queued is answered at once with its error. Every request but the
// log-on and the version exchange needs a log-on on the connection.
//
// The connection remembers the last host state it reported: when it breaks
// before that host reached a final state, the host's record becomes ERROR
// (85049). The connection's fields are guarded by a mutex of their own.
class AppDeploymentServer : public corvCDRMarshal::ServerSkeleton<IAppDeployment, IAppDeploymentRespClient> {
public:
    // Takes over the creator's reference on the stub.
    AppDeploymentServer(tranzo::Stub* stub, RepositoryService* service);

    // Set by a successful log-on.
    void setUserName(const ACE_CString& userName);
    ACE_CString getUserName() const;

    void logon(corvCDRMarshal::Owned<ACE_CString> token, corvCDRMarshal::Owned<ACE_CString> consumerId) override;
    void addPackage(corvCDRMarshal::Owned<ACE_CString> packageName, corvCDRMarshal::Owned<ACE_CString> packageType,
                    corvCDRMarshal::Owned<ACE_CString> fileName, corvCDRMarshal::Owned<ACE_Message_Block> packageData,
                    ACE_CDR::Long chunkFlag) override;
    void removePackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                       corvCDRMarshal::Owned<ACE_CString> packageType) override;
    void installPackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                        corvCDRMarshal::Owned<ACE_CString> resourceGroupName,
                        corvCDRMarshal::Owned<ACE_CString> hostName) override;
    void cancelPackage(corvCDRMarshal::Owned<ACE_CString> packageName) override;
    void uninstallPackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                          corvCDRMarshal::Owned<ACE_CString> resourceGroupName,
                          corvCDRMarshal::Owned<ACE_CString> hostName) override;
    void getPackageList() override;
    void getPackage(corvCDRMarshal::Owned<ACE_CString> packageName, corvCDRMarshal::Owned<ACE_CString> packageType,
                    corvCDRMarshal::Owned<ACE_CString> extraText) override;
    void setPackageStatus(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<ACE_CString> packageName,
                          corvCDRMarshal::Owned<ACE_CString> hostName, ACE_CDR::Long hostState) override;
    void getPackageStatus(corvCDRMarshal::Owned<ACE_CString> packageName, ACE_CDR::Long stateFilter) override;
    void installPackageRecheck(corvCDRMarshal::Owned<ACE_CString> packageName,
                               corvCDRMarshal::Owned<ACE_CString> resourceGroupName,
                               corvCDRMarshal::Owned<ACE_CString> hostName) override;
    void getBAXVersion(corvCDRMarshal::Owned<VorVersion> version, ACE_CDR::Long versionFlag) override;

    // Received calls are dispatched; the channel's end marks an unfinished
    // reported host ERROR and detaches the servant.
    void complete(int32_t error, tranzo::Call* call) override;

protected:
    ~AppDeploymentServer() override = default;

private:
    // The connection's fields at the moment a request arrives.
    struct Connection {
        ACE_CString userName;
        ACE_CString consumerId;
    };
    Connection connection() const;

    void installPackageCommon(corvCDRMarshal::Owned<ACE_CString>& packageName,
                              corvCDRMarshal::Owned<ACE_CString>& resourceGroupName,
                              corvCDRMarshal::Owned<ACE_CString>& hostName, bool recheck);
    void markLostReport();

    RepositoryService* const service_;
    mutable std::mutex fieldsLock_;
    ACE_CString userName_;
    ACE_CString consumerId_;
    // What setPackageStatus last reported on this connection.
    ACE_CString reportedHost_;
    ACE_CString reportedPackage_;
    int32_t reportedState_ = 1;
};

#endif
