#ifndef BAX_REPOSITORYSERVER_H
#define BAX_REPOSITORYSERVER_H

#include "interfaces/repository/IRepository.h"
#include "interfaces/repository/IRepositoryResp.h"
#include "interfaces/marshal/ServerSkeleton.h"

#include <ace/Event.h>
#include <ace/SString.h>

#include <atomic>
#include <functional>
#include <mutex>

class RepositoryService;
class Work;

// The servant of IRepository on one connection. Module requests become work
// items for the worker pool, with copies of the connection's user name and
// consumer id; the version exchange and the stop request are answered at
// once. A request that cannot be queued is answered at once with its error.
// A stop request signals the service's stop event as it is when the request
// arrives (none once the service is stopping).
// The connection's fields are guarded by a mutex of their own: they are
// written by log-ons on messaging and worker threads and read by every
// request. The servant ends with its channel; queued items keep what they
// need.
class RepositoryServer : public corvCDRMarshal::ServerSkeleton<IRepository, IRepositoryRespClient> {
public:
    // Takes over the creator's reference on the stub.
    RepositoryServer(tranzo::Stub* stub, RepositoryService* service);

    // Whether this connection may stop the service: its peer is a process of
    // this host run by the service's own user or root. The address names the
    // peer in the line of a refused stop.
    void setStopAllowed(bool allowed, const ACE_CString& peerAddress);

    // Set by a successful log-on.
    void setUserName(const ACE_CString& userName);
    ACE_CString getUserName() const;
    ACE_CString getConsumerId() const;

    void addModule(corvCDRMarshal::Owned<ACE_CString> packageName, corvCDRMarshal::Owned<ACE_CString> moduleFileName,
                   corvCDRMarshal::Owned<ACE_Message_Block> moduleData, ACE_CDR::Long partFlag) override;
    void removeModule(corvCDRMarshal::Owned<ACE_CString> packageName) override;
    void getModuleList() override;
    void getModule(corvCDRMarshal::Owned<ACE_CString> packageName, corvCDRMarshal::Owned<ACE_CString> version,
                   corvCDRMarshal::Owned<ACE_CString> consumerId) override;
    void linkModuleApplication(corvCDRMarshal::Owned<ACE_CString> applicationName,
                               corvCDRMarshal::Owned<ACE_CString> packageName, ACE_CDR::Long linkFlag) override;
    void logon(corvCDRMarshal::Owned<ACE_CString> token, corvCDRMarshal::Owned<ACE_CString> consumerId) override;
    void shutdownBAX(corvCDRMarshal::Owned<ACE_CString> anyToken) override;
    void getBAXVersion(corvCDRMarshal::Owned<VorVersion> keloVersion, corvCDRMarshal::Owned<VorVersion> ankVersion,
                       ACE_CDR::Long versionFlag) override;

    // Received calls are dispatched; the channel's end detaches the servant.
    void complete(int32_t error, tranzo::Call* call) override;

protected:
    ~RepositoryServer() override = default;

private:
    // The connection's fields at the moment a request arrives.
    struct Connection {
        ACE_CString userName;
        ACE_CString consumerId;
    };
    Connection connection() const;

    // The frame of a queued operation: the required arguments are there, the
    // connection has logged on (logon excepted), the DEBUG line, the item is
    // made and queued. A failure is answered at once with `answer`, logged,
    // and audited with `audit` when given.
    void queue(const char* scope, const Connection& connection, bool argumentsPresent, bool needsLogon, const std::function<ACE_CString()>& parameters,
               const std::function<Work*()>& makeItem, const std::function<void(const IVorErrorInfo*)>& answer,
               const std::function<void(const IVorErrorInfo*)>& audit = nullptr);

    RepositoryService* const service_;
    bool stopAllowed_ = false;
    ACE_CString peerAddress_;
    mutable std::mutex fieldsLock_;
    ACE_CString userName_;
    ACE_CString consumerId_;
    ACE_CString lastToken_;
};

#endif
