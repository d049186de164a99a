#ifndef INTERFACES_APPDEPLOYMENTCLIENT_H
#define INTERFACES_APPDEPLOYMENTCLIENT_H

#include "interfaces/repository/IAppDeployment.h"
#include "interfaces/repository/IAppDeploymentResp.h"

#include <ace/Auto_Event.h>
#include <ace/SString.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tranzo {
class Channel;
class ChannelConnector;
class Stub;
}  // namespace tranzo

namespace AppDeploymentStub {

// A deployment client: one IAppDeployment connection to the repository
// service, each request a blocking call that waits for its answer. The
// host-side download command (report a host's state, fetch its package) and
// the repository service's tests use it. Requests give
// the answer's error code (0 success; -1 when nothing was answered within a
// minute, or the connection failed). One call at a time. Counted: the
// creator's reference goes with destroy(), which also disconnects.
class AppDeploymentClient : public IAppDeploymentResp::CallCompletionImp {
public:
    AppDeploymentClient() = default;

    // 0 connected, -1 not.
    int connect(const std::string& url);
    void disconnect();
    int destroy() override;

    int32_t logon(const std::string& token, const std::string& consumerId, std::string* user = nullptr);
    int32_t addPackage(const std::string& name, const std::string& type, const std::string& fileName,
                       const std::string& data, int32_t chunkFlag);
    int32_t removePackage(const std::string& name, const std::string& type);
    int32_t installPackage(const std::string& name, const std::string& group, const std::string& host,
                           bool recheck = false);
    int32_t uninstallPackage(const std::string& name, const std::string& group, const std::string& host);
    int32_t cancelPackage(const std::string& name);
    int32_t getPackageList(std::unique_ptr<AppDplList>& list);
    int32_t getPackage(const std::string& name, const std::string& type, std::string& reportedName,
                       std::string& fileName, std::string& data);
    // error: the code of the reported error (0: none sent), with texts as arguments.
    int32_t setPackageStatus(const std::string& name, const std::string& host, int32_t state, int32_t error = 0,
                             const std::vector<std::string>& arguments = {});
    int32_t getPackageStatus(const std::string& name, int32_t filter, std::unique_ptr<DplStatusList>& list);
    int32_t getBAXVersion(const VorVersion& version, int32_t& major, int32_t& flag);

    // The last answer's error object (null on success).
    const IVorErrorInfo* lastError() const { return answer_.error.get(); }

    void complete(int32_t error, tranzo::Call* call) override;

protected:
    ~AppDeploymentClient() override;

    void logonResp(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<ACE_CString> responseToken,
                   corvCDRMarshal::Owned<ACE_CString> responseUser) override;
    void addPackageResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override { store(std::move(error)); }
    void removePackageResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override { store(std::move(error)); }
    void installPackageResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override { store(std::move(error)); }
    void cancelPackageResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override { store(std::move(error)); }
    void uninstallPackageResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override { store(std::move(error)); }
    void getPackageListResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                            corvCDRMarshal::Owned<AppDplList> applicationList) override;
    void getPackageResp(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<ACE_CString> packageName,
                        corvCDRMarshal::Owned<ACE_CString> packageFileName,
                        corvCDRMarshal::Owned<ACE_Message_Block> moduleData,
                        corvCDRMarshal::Owned<AppDplList> applicationList) override;
    void setPackageStatusResp(corvCDRMarshal::Owned<IVorErrorInfo> error) override { store(std::move(error)); }
    void getPackageStatusResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                              corvCDRMarshal::Owned<DplStatusList> list) override;
    void getBAXVersionResp(corvCDRMarshal::Owned<IVorErrorInfo> error, corvCDRMarshal::Owned<VorVersion> ankVersion,
                           ACE_CDR::Long result) override;

private:
    struct Answer {
        corvCDRMarshal::Owned<IVorErrorInfo> error;
        bool failed = false;
        std::string text1, text2, data;
        corvCDRMarshal::Owned<AppDplList> packages;
        corvCDRMarshal::Owned<DplStatusList> states;
        corvCDRMarshal::Owned<VorVersion> version;
        int32_t number = 0;
    };
    template <class Send>
    int32_t request(Send send);
    void store(corvCDRMarshal::Owned<IVorErrorInfo> error);

    std::mutex lock_;
    ACE_Auto_Event answered_;
    Answer pending_;
    Answer answer_;
    tranzo::Channel* channel_ = nullptr;
    tranzo::ChannelConnector* connector_ = nullptr;
    IAppDeploymentProxy* proxy_ = nullptr;
    tranzo::Stub* stub_ = nullptr;
    IAppDeploymentClient* client_ = nullptr;
};

}  // namespace AppDeploymentStub

#endif
