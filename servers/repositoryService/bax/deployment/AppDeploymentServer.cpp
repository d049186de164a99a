#include "servers/repositoryService/bax/deployment/AppDeploymentServer.h"

#include "servers/repositoryService/bax/deployment/AppInstallWork.h"
#include "servers/repositoryService/bax/deployment/AppLogonWork.h"
#include "servers/repositoryService/bax/deployment/AppQueryWork.h"
#include "servers/repositoryService/bax/deployment/AppStatusWork.h"
#include "servers/repositoryService/bax/deployment/AppStoreWork.h"
#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/logging/ErrorLog.h"
#include "servers/repositoryService/bax/QueuedOperation.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/TextUtil.h"
#include "common/process/VorAnkUtils.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <new>

namespace {

VOR_LOGGER(appDeploymentServerLogger, "bax.appDeploymentServer")

ACE_CString deploymentTextOf(const corvCDRMarshal::Owned<ACE_CString>& text) { return text ? *text : ACE_CString(); }

// The failure audit of a request that could not be queued: user, package, then the error's text.
std::function<void(const IVorErrorInfo*)> auditOf(int32_t id, const ACE_CString& user,
                                                  const corvCDRMarshal::Owned<ACE_CString>& package,
                                                  bool withHostMark = false) {
    const ACE_CString packageName = deploymentTextOf(package);
    return [id, user, packageName, withHostMark](const IVorErrorInfo* error) {
        if (withHostMark)
            bax::writeAudit(id, {bax::auditName(user), bax::auditName(packageName), "-", bax::auditErrorText(error)});
        else
            bax::writeAudit(id, {bax::auditName(user), bax::auditName(packageName), bax::auditErrorText(error)});
    };
}

}  // namespace

AppDeploymentServer::AppDeploymentServer(tranzo::Stub* stub, RepositoryService* service)
    : ServerSkeleton(stub, "AppDeploymentServer", "bax.appDeploymentServer"), service_(service) {}

void AppDeploymentServer::setUserName(const ACE_CString& userName) {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    userName_ = userName;
}

ACE_CString AppDeploymentServer::getUserName() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return userName_;
}

AppDeploymentServer::Connection AppDeploymentServer::connection() const {
    std::lock_guard<std::mutex> guard(fieldsLock_);
    return Connection{userName_, consumerId_};
}

void AppDeploymentServer::logon(corvCDRMarshal::Owned<ACE_CString> token,
                                corvCDRMarshal::Owned<ACE_CString> consumerId) {
    const ACE_CString empty;
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::logon", token && consumerId, false,
         // The token is never logged.
         [&] { return *consumerId; },
         [&]() -> Work* {
             Work* item = new (std::nothrow) AppLogonWork(service_, getClient(), *token, *consumerId, this);
             if (item) {
                 // Recorded before the log-on is checked; the user name waits for the check.
                 std::lock_guard<std::mutex> guard(fieldsLock_);
                 consumerId_ = *consumerId;
             }
             return item;
         },
         [&](const IVorErrorInfo* error) { getClient()->logonResp(error, &empty, &empty); }, nullptr, nullptr});
}

void AppDeploymentServer::addPackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                                     corvCDRMarshal::Owned<ACE_CString> packageType,
                                     corvCDRMarshal::Owned<ACE_CString> fileName,
                                     corvCDRMarshal::Owned<ACE_Message_Block> packageData, ACE_CDR::Long chunkFlag) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::addPackage", packageName && packageType && fileName && packageData,
         c.userName.length() == 0, [&] { return bax::joined({*packageType, *packageName, *fileName}); },
         [&]() -> Work* {
             return new (std::nothrow) AppAddModuleWork(service_, getClient(), chunkFlag, *packageName, c.userName,
                                                        *fileName, c.consumerId, *packageType, std::move(packageData));
         },
         [&](const IVorErrorInfo* error) { getClient()->addPackageResp(error); },
         auditOf(bax::AUDIT_MODULE_NOT_STORED, c.userName, packageName), nullptr});
}

void AppDeploymentServer::removePackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                                        corvCDRMarshal::Owned<ACE_CString> packageType) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::removePackage", packageName && packageType, c.userName.length() == 0,
         [&] { return bax::joined({*packageName, *packageType}); },
         [&]() -> Work* {
             return new (std::nothrow)
                 AppRemoveModuleWork(service_, getClient(), *packageName, c.userName, c.consumerId, *packageType);
         },
         [&](const IVorErrorInfo* error) { getClient()->removePackageResp(error); },
         auditOf(bax::AUDIT_MODULE_NOT_REMOVED, c.userName, packageName), nullptr});
}

void AppDeploymentServer::installPackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                                         corvCDRMarshal::Owned<ACE_CString> resourceGroupName,
                                         corvCDRMarshal::Owned<ACE_CString> hostName) {
    installPackageCommon(packageName, resourceGroupName, hostName, false);
}

void AppDeploymentServer::installPackageRecheck(corvCDRMarshal::Owned<ACE_CString> packageName,
                                                corvCDRMarshal::Owned<ACE_CString> resourceGroupName,
                                                corvCDRMarshal::Owned<ACE_CString> hostName) {
    installPackageCommon(packageName, resourceGroupName, hostName, true);
}

void AppDeploymentServer::installPackageCommon(corvCDRMarshal::Owned<ACE_CString>& packageName,
                                               corvCDRMarshal::Owned<ACE_CString>& resourceGroupName,
                                               corvCDRMarshal::Owned<ACE_CString>& hostName, bool recheck) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::installPackageCommon", packageName && resourceGroupName && hostName,
         c.userName.length() == 0, [&] { return bax::joined({*packageName, *resourceGroupName, *hostName}); },
         [&]() -> Work* {
             return new (std::nothrow) AppInstallPackageWork(service_, getClient(), *hostName, c.userName,
                                                             c.consumerId, *packageName, *resourceGroupName, recheck);
         },
         [&](const IVorErrorInfo* error) { getClient()->installPackageResp(error); },
         auditOf(bax::AUDIT_INSTALL_NOT_STARTED, c.userName, packageName, true), nullptr});
}

void AppDeploymentServer::cancelPackage(corvCDRMarshal::Owned<ACE_CString> packageName) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::cancelPackage", packageName != nullptr, c.userName.length() == 0,
         [&] { return *packageName; },
         [&]() -> Work* {
             return new (std::nothrow) AppCancelPackageWork(service_, getClient(), c.userName, c.consumerId,
                                                            *packageName);
         },
         [&](const IVorErrorInfo* error) { getClient()->cancelPackageResp(error); },
         auditOf(bax::AUDIT_NOT_CANCELLED, c.userName, packageName), nullptr});
}

void AppDeploymentServer::uninstallPackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                                           corvCDRMarshal::Owned<ACE_CString> resourceGroupName,
                                           corvCDRMarshal::Owned<ACE_CString> hostName) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::uninstallPackage", packageName && resourceGroupName && hostName,
         c.userName.length() == 0, [&] { return bax::joined({*packageName, *resourceGroupName, *hostName}); },
         [&]() -> Work* {
             return new (std::nothrow) AppUninstallPackageWork(service_, getClient(), *hostName, c.userName,
                                                               c.consumerId, *packageName, *resourceGroupName);
         },
         [&](const IVorErrorInfo* error) { getClient()->uninstallPackageResp(error); },
         auditOf(bax::AUDIT_UNINSTALL_NOT_STARTED, c.userName, packageName, true), nullptr});
}

void AppDeploymentServer::getPackageList() {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::getPackageList", true, c.userName.length() == 0, [] { return ACE_CString(); },
         [&]() -> Work* {
             return new (std::nothrow) AppGetModuleListWork(service_, getClient(), c.consumerId, c.userName);
         },
         [&](const IVorErrorInfo* error) {
             const AppDplList none;
             getClient()->getPackageListResp(error, &none);
         },
         nullptr, nullptr});
}

void AppDeploymentServer::getPackage(corvCDRMarshal::Owned<ACE_CString> packageName,
                                     corvCDRMarshal::Owned<ACE_CString> packageType,
                                     corvCDRMarshal::Owned<ACE_CString> extraText) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::getPackage", packageName && packageType && extraText, c.userName.length() == 0,
         [&] { return bax::joined({*packageName, *extraText, *packageType}); },
         [&]() -> Work* {
             return new (std::nothrow) AppGetModuleWork(service_, getClient(), *packageName, *extraText,
                                                        c.consumerId, c.userName, *packageType);
         },
         [&](const IVorErrorInfo* error) {
             const ACE_CString none;
             ACE_Message_Block noData(size_t(0));
             const AppDplList noList;
             getClient()->getPackageResp(error, &none, &none, &noData, &noList);
         },
         nullptr, nullptr});
}

void AppDeploymentServer::setPackageStatus(corvCDRMarshal::Owned<IVorErrorInfo> error,
                                           corvCDRMarshal::Owned<ACE_CString> packageName,
                                           corvCDRMarshal::Owned<ACE_CString> hostName, ACE_CDR::Long hostState) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::setPackageStatus", packageName && hostName, c.userName.length() == 0,
         [&] { return *packageName + ", " + *hostName + "," + toString(hostState); },
         [&]() -> Work* {
             return new (std::nothrow) AppSetPackageStatusWork(service_, getClient(), hostState, std::move(error),
                                                               *hostName, *packageName, c.userName, c.consumerId);
         },
         [&](const IVorErrorInfo* failure) { getClient()->setPackageStatusResp(failure); }, nullptr,
         // Kept even when queuing then fails: a later connection loss judges
         // the host by it. Only a logged-on connection gets this far, so an
         // anonymous one cannot fail a host by dropping its connection.
         [&] {
             std::lock_guard<std::mutex> guard(fieldsLock_);
             reportedPackage_ = *packageName;
             reportedHost_ = *hostName;
             reportedState_ = hostState;
         }});
}

void AppDeploymentServer::getPackageStatus(corvCDRMarshal::Owned<ACE_CString> packageName,
                                           ACE_CDR::Long stateFilter) {
    const Connection c = connection();
    bax::queueOperation(
        service_, appDeploymentServerLogger(),
        {"AppDeploymentServer::getPackageStatus", packageName != nullptr, c.userName.length() == 0,
         [&] { return bax::joined({*packageName, toString(stateFilter)}); },
         [&]() -> Work* {
             return new (std::nothrow)
                 AppGetPackageStatusWork(service_, getClient(), stateFilter, *packageName, c.userName, c.consumerId);
         },
         [&](const IVorErrorInfo* error) {
             const DplStatusList none;
             getClient()->getPackageStatusResp(error, &none);
         },
         nullptr, nullptr});
}

void AppDeploymentServer::getBAXVersion(corvCDRMarshal::Owned<VorVersion> version, ACE_CDR::Long versionFlag) {
    auto answer = [&]() -> int32_t {
        if (!version) vor::throwError(bax::ARGUMENT_MISSING, "", VOR_LOCATION);
        LOG4CXX_DEBUG(appDeploymentServerLogger(), "AppDeploymentServer::getBAXVersion Got parameters: "
                                    << version->getVersionText().c_str() << ", " << versionFlag);
        uint32_t major = 0, minor = 0, patch = 0;
        VorAnkUtils::instance()->getAnkVersion(major, minor, patch);
        const VorVersion layer(static_cast<int32_t>(major), static_cast<int32_t>(minor), static_cast<int32_t>(patch),
                               "");
        const VorErrorInfo success;
        getClient()->getBAXVersionResp(&success, &layer, 1);
        return 0;
    };
    const int32_t result = VOR_GUARDED(answer);
    if (result >= 0) return;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) return;
    const VorVersion none;
    getClient()->getBAXVersionResp(error.get(), &none, 0);
    vor::logError(appDeploymentServerLogger(), log4cxx::Level::getError(), *error);
}

// A host whose reporting program lost its connection before the host
// finished failed: nothing else would ever end that host's run.
void AppDeploymentServer::markLostReport() {
    ACE_CString package, host, user;
    int32_t state;
    {
        std::lock_guard<std::mutex> guard(fieldsLock_);
        package = reportedPackage_;
        host = reportedHost_;
        user = userName_;
        state = reportedState_;
    }
    if (package.length() == 0 || host.length() == 0 || RepositoryService::isFinished(state)) return;
    VOR_GUARDED([&]() -> int32_t { vor::throwError(bax::REPORTER_LOST, "", VOR_LOCATION, {package, host}); });
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(appDeploymentServerLogger(), log4cxx::Level::getWarn(), *error);
    service_->updateHMStatus(package, host, user, RepositoryService::ERROR, error.get(), false);
}

void AppDeploymentServer::complete(int32_t error, tranzo::Call* call) {
    if (error == 0 && call != nullptr) {
        IAppDeployment::CallCompletionImp::complete(error, call);
        return;
    }
    LOG4CXX_DEBUG(appDeploymentServerLogger(), "AppDeploymentServer::retrieve_CB()" << ": " << "Detaching from the connection");
    markLostReport();
    delete call;
    destroy();
}
