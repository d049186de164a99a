#include "interfaces/repository/AppDeploymentClient.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "interfaces/marshal/ClientParts.h"
#include "messaging/core/IODriver.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "messaging/calls/Stub.h"
#include "base/VorErrorInfo.h"

#include <ace/OS_NS_sys_time.h>

#include <new>

namespace AppDeploymentStub {

namespace {

const int ANSWER_SECONDS = 60;
const int CONNECT_MS = 30 * 1000;

ACE_Time_Value inSeconds(int seconds) { return ACE_OS::gettimeofday() + ACE_Time_Value(seconds); }

std::string textOf(const corvCDRMarshal::Owned<ACE_CString>& text) {
    return text ? std::string(text->c_str(), text->length()) : std::string();
}

}  // namespace

AppDeploymentClient::~AppDeploymentClient() { disconnect(); }

int AppDeploymentClient::connect(const std::string& url) {
    tranzo::IODriver* io = RepositoryServiceStub::RepositoryClientRouter::instance()->getIODriver();
    if (io == nullptr) return -1;
    disconnect();
    ACE_Auto_Event connected;
    channel_ = new tranzo::Channel(IAppDeployment::InterfaceNameTable[0], io);
    connector_ = new tranzo::ChannelConnector(io);
    proxy_ = new IAppDeploymentProxy(IAppDeployment::InterfaceNameTable[0], &connected);
    if (connector_->connect(url.c_str(), channel_, proxy_, CONNECT_MS) != 0) {
        disconnect();
        return -1;
    }
    const ACE_Time_Value deadline = inSeconds(CONNECT_MS / 1000 + 5);
    if (connected.wait(&deadline, 1) != 0 || proxy_->getConnectResult() != 0) {
        connector_->cancel(channel_);
        disconnect();
        return -1;
    }
    stub_ = new tranzo::Stub(IAppDeploymentResp::InterfaceNameTable[0], channel_);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IAppDeploymentResp::registerPrototypes(prototypes);
    if (stub_->bind(prototypes, this) != 0) {
        disconnect();
        return -1;
    }
    client_ = new IAppDeploymentClient(proxy_);
    return 0;
}

void AppDeploymentClient::disconnect() {
    clientparts::disconnect(connector_, stub_, client_, proxy_, channel_, true);
}

int AppDeploymentClient::destroy() {
    disconnect();
    return release();
}

template <class Send>
int32_t AppDeploymentClient::request(Send send) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_ = Answer();
        answered_.reset();
    }
    answer_ = Answer();
    if (!client_ || send(*client_) != 0) return -1;
    const ACE_Time_Value deadline = inSeconds(ANSWER_SECONDS);
    if (answered_.wait(&deadline, 1) != 0) return -1;
    std::lock_guard<std::mutex> guard(lock_);
    answer_ = std::move(pending_);
    pending_ = Answer();
    if (answer_.failed) return -1;
    return answer_.error ? answer_.error->getCode() : 0;
}

void AppDeploymentClient::store(corvCDRMarshal::Owned<IVorErrorInfo> error) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The service answers success with an empty error object.
        if (error && error->getCode() != 0) pending_.error = std::move(error);
    }
    answered_.signal();
}

void AppDeploymentClient::complete(int32_t error, tranzo::Call* call) {
    if (error == 0 && call != nullptr) {
        IAppDeploymentResp::CallCompletionImp::complete(error, call);
        return;
    }
    delete call;
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.failed = true;
    }
    answered_.signal();
}

int32_t AppDeploymentClient::logon(const std::string& token, const std::string& consumerId, std::string* user) {
    const ACE_CString t(token.c_str()), c(consumerId.c_str());
    const int32_t code = request([&](IAppDeploymentClient& client) { return client.logon(&t, &c); });
    if (user) *user = answer_.text2;
    return code;
}

int32_t AppDeploymentClient::addPackage(const std::string& name, const std::string& type, const std::string& fileName,
                                     const std::string& data, int32_t chunkFlag) {
    const ACE_CString n(name.c_str()), t(type.c_str()), f(fileName.c_str());
    ACE_Message_Block block(data.size() + 1);
    block.copy(data.data(), data.size());
    return request([&](IAppDeploymentClient& client) { return client.addPackage(&n, &t, &f, &block, chunkFlag); });
}

int32_t AppDeploymentClient::removePackage(const std::string& name, const std::string& type) {
    const ACE_CString n(name.c_str()), t(type.c_str());
    return request([&](IAppDeploymentClient& client) { return client.removePackage(&n, &t); });
}

int32_t AppDeploymentClient::installPackage(const std::string& name, const std::string& group, const std::string& host,
                                         bool recheck) {
    const ACE_CString n(name.c_str()), g(group.c_str()), h(host.c_str());
    return request([&](IAppDeploymentClient& client) {
        return recheck ? client.installPackageRecheck(&n, &g, &h) : client.installPackage(&n, &g, &h);
    });
}

int32_t AppDeploymentClient::uninstallPackage(const std::string& name, const std::string& group,
                                           const std::string& host) {
    const ACE_CString n(name.c_str()), g(group.c_str()), h(host.c_str());
    return request([&](IAppDeploymentClient& client) { return client.uninstallPackage(&n, &g, &h); });
}

int32_t AppDeploymentClient::cancelPackage(const std::string& name) {
    const ACE_CString n(name.c_str());
    return request([&](IAppDeploymentClient& client) { return client.cancelPackage(&n); });
}

int32_t AppDeploymentClient::getPackageList(std::unique_ptr<AppDplList>& list) {
    const int32_t code = request([&](IAppDeploymentClient& client) { return client.getPackageList(); });
    list.reset(answer_.packages.release());
    return code;
}

int32_t AppDeploymentClient::getPackage(const std::string& name, const std::string& type, std::string& reportedName,
                                     std::string& fileName, std::string& data) {
    const ACE_CString n(name.c_str()), t(type.c_str()), extra("");
    const int32_t code = request([&](IAppDeploymentClient& client) { return client.getPackage(&n, &t, &extra); });
    reportedName = answer_.text1;
    fileName = answer_.text2;
    data = answer_.data;
    return code;
}

int32_t AppDeploymentClient::setPackageStatus(const std::string& name, const std::string& host, int32_t state,
                                           int32_t error, const std::vector<std::string>& arguments) {
    const ACE_CString n(name.c_str()), h(host.c_str());
    vor::ArgList texts;
    for (const std::string& argument : arguments) texts.push_back(argument.c_str());
    const VorErrorInfo reported(error, "host", "", "", texts);
    return request([&](IAppDeploymentClient& client) { return client.setPackageStatus(&reported, &n, &h, state); });
}

int32_t AppDeploymentClient::getPackageStatus(const std::string& name, int32_t filter,
                                           std::unique_ptr<DplStatusList>& list) {
    const ACE_CString n(name.c_str());
    const int32_t code = request([&](IAppDeploymentClient& client) { return client.getPackageStatus(&n, filter); });
    list.reset(answer_.states.release());
    return code;
}

int32_t AppDeploymentClient::getBAXVersion(const VorVersion& version, int32_t& major, int32_t& flag) {
    const int32_t code = request([&](IAppDeploymentClient& client) { return client.getBAXVersion(&version, 7); });
    major = answer_.version ? answer_.version->getMajor() : -1;
    flag = answer_.number;
    return code;
}

void AppDeploymentClient::logonResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                 corvCDRMarshal::Owned<ACE_CString> responseToken,
                                 corvCDRMarshal::Owned<ACE_CString> responseUser) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.text1 = textOf(responseToken);
        pending_.text2 = textOf(responseUser);
    }
    store(std::move(error));
}

void AppDeploymentClient::getPackageListResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                          corvCDRMarshal::Owned<AppDplList> applicationList) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.packages = std::move(applicationList);
    }
    store(std::move(error));
}

void AppDeploymentClient::getPackageResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                      corvCDRMarshal::Owned<ACE_CString> packageName,
                                      corvCDRMarshal::Owned<ACE_CString> packageFileName,
                                      corvCDRMarshal::Owned<ACE_Message_Block> moduleData,
                                      corvCDRMarshal::Owned<AppDplList> applicationList) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.text1 = textOf(packageName);
        pending_.text2 = textOf(packageFileName);
        for (const ACE_Message_Block* block = moduleData.get(); block; block = block->cont())
            pending_.data.append(block->rd_ptr(), block->length());
        pending_.packages = std::move(applicationList);
    }
    store(std::move(error));
}

void AppDeploymentClient::getPackageStatusResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                            corvCDRMarshal::Owned<DplStatusList> list) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.states = std::move(list);
    }
    store(std::move(error));
}

void AppDeploymentClient::getBAXVersionResp(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                         corvCDRMarshal::Owned<VorVersion> ankVersion, ACE_CDR::Long result) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.version = std::move(ankVersion);
        pending_.number = result;
    }
    store(std::move(error));
}

}  // namespace AppDeploymentStub
