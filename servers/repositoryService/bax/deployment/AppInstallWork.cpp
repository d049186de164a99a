#include "servers/repositoryService/bax/deployment/AppInstallWork.h"

#include "servers/repositoryService/bax/storage/AppPackageArea.h"
#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/deployment/PackageInstaller.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"

#include <new>

namespace {

enum : int32_t { KIND_INSTALL = 5, KIND_UNINSTALL = 6, KIND_CANCEL = 7 };

// Replaces a check's own error by the request's.
[[noreturn]] void refuse(int32_t code, const vor::ArgList& arguments) {
    delete vor::takeLastError();
    vor::throwError(code, "", VOR_LOCATION, arguments);
}

}  // namespace

AppInstallPackageWork::AppInstallPackageWork(RepositoryService* service, IAppDeploymentRespClient* answer,
                                             const ACE_CString& hostName, const ACE_CString& userName,
                                             const ACE_CString& consumerId, const ACE_CString& packageName,
                                             const ACE_CString& resourceGroupName, bool recheck, bool uninstall)
    : AppWork(service, answer),
      hostName_(hostName),
      userName_(userName),
      consumerId_(consumerId),
      packageName_(packageName),
      resourceGroupName_(resourceGroupName),
      recheck_(recheck),
      uninstall_(uninstall) {}

void AppInstallPackageWork::process() {
    const char* scope = uninstall_ ? "AppUninstallPackageWork::process" : "AppInstallPackageWork::process";
    runFramed(
        scope, [&] { start(); },
        [&](const IVorErrorInfo* error) {
            logUnsent(scope, uninstall_ ? answer_->uninstallPackageResp(orSuccess(error))
                                        : answer_->installPackageResp(orSuccess(error)));
        },
        [&](const IVorErrorInfo& error) {
            bax::writeAudit(uninstall_ ? bax::AUDIT_UNINSTALL_NOT_STARTED : bax::AUDIT_INSTALL_NOT_STARTED,
                            {bax::auditName(userName_), bax::auditName(packageName_), "-",
                             bax::auditErrorText(&error)});
        });
}

void AppInstallPackageWork::start() {
    requirePermission(userName_, consumerId_, uninstall_ ? KIND_UNINSTALL : KIND_INSTALL);
    if (!bax::isPackageKnown(service_->getStorageRoot(), packageName_))
        vor::throwError(bax::PACKAGE_UNKNOWN, "", VOR_LOCATION, {packageName_});
    if (consumerId_.length() && resourceGroupName_.length()) {
        if (service_->checkConsumerId(consumerId_, resourceGroupName_) < 0)
            refuse(bax::CONSUMER_GROUP_REFUSED, {consumerId_, resourceGroupName_});
    } else if (resourceGroupName_.length() && service_->checkResourceGroup(resourceGroupName_) < 0) {
        refuse(bax::GROUP_UNKNOWN, {resourceGroupName_});
    }
    if (hostName_.length() && service_->checkHostName(hostName_) < 0) refuse(bax::HOST_REFUSED, {hostName_});
    service_->cleanupPackageInstallers();
    Ref<PackageInstaller> installer(new (std::nothrow) PackageInstaller());
    if (!installer) vor::throwError(bax::SERVICE_INIT_FAILED, "", VOR_LOCATION);
    // The one point that decides which request owns the package.
    if (service_->addPackageInstaller(packageName_, installer.get()) != 0) vor::rethrowError(vor::takeLastError());
    if (recheck_ && !uninstall_) service_->removePersistedState(packageName_);
    const int32_t started = VOR_GUARDED([&]() -> int32_t {
        installer->init(packageName_, userName_, consumerId_, resourceGroupName_, hostName_, uninstall_);
        return 0;
    });
    if (started < 0) {
        // An installer that never started would refuse every later run.
        IVorErrorInfo* error = vor::takeLastError();
        service_->removePackageInstaller(packageName_);
        vor::rethrowError(error);
    }
}

AppCancelPackageWork::AppCancelPackageWork(RepositoryService* service, IAppDeploymentRespClient* answer,
                                           const ACE_CString& userName, const ACE_CString& consumerId,
                                           const ACE_CString& packageName)
    : AppWork(service, answer), userName_(userName), consumerId_(consumerId), packageName_(packageName) {}

void AppCancelPackageWork::process() {
    runFramed(
        "AppCancelPackageWork::process",
        [&] {
            requirePermission(userName_, consumerId_, KIND_CANCEL);
            if (!bax::isPackageKnown(service_->getStorageRoot(), packageName_))
                vor::throwError(bax::PACKAGE_UNKNOWN, "", VOR_LOCATION, {packageName_});
            if (service_->setCancelStatus(packageName_) != 0) vor::rethrowError(vor::takeLastError());
        },
        [&](const IVorErrorInfo* error) {
            logUnsent("AppCancelPackageWork::process", answer_->cancelPackageResp(orSuccess(error)));
        },
        [&](const IVorErrorInfo& error) {
            bax::writeAudit(bax::AUDIT_NOT_CANCELLED, {bax::auditName(userName_), bax::auditName(packageName_),
                                                       bax::auditErrorText(&error)});
        });
}
