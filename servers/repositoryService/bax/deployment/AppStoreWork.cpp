// Storing and removing application packages in the shared area. Names are
// checked before a file is touched (AppPackageArea.h), and a live package is
// replaced or removed only by its owner or a stronger role than the request
// needs: the area is shared by every consumer.
#include "servers/repositoryService/bax/deployment/AppStoreWork.h"

#include "servers/repositoryService/bax/storage/AppPackageArea.h"
#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/storage/IndexFile.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "servers/repositoryService/bax/storage/VorFileCache.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

enum : int32_t { APP_FIRST_CHUNK = 0, APP_LAST_CHUNK = 1 };
enum : int32_t { APP_KIND_ADD = 1, APP_KIND_REMOVE = 2 };

[[noreturn]] void appStoreNotWritten(const ACE_CString& what) { vor::throwError(bax::NOT_WRITTEN, "", VOR_LOCATION, {what}); }

// The owner of the key's live entry; empty when there is none.
ACE_CString liveOwner(const IndexFile& index, const ACE_CString& key) {
    ACE_CString version, fileName, owner;
    int32_t timeAdded = 0, linkCount = 0;
    int64_t size = 0;
    bool removed = true;
    std::vector<ACE_CString> links;
    if (index.getServiceEntryByName(key, version, fileName, timeAdded, owner, removed, size, linkCount, links) != 0 ||
        removed)
        return "";
    return owner;
}

// Refuses the request while an installation or uninstallation of the package runs.
void requireNoInstaller(RepositoryService* service, const ACE_CString& packageName) {
    service->cleanupPackageInstallers();
    if (service->checkPackageInstaller(packageName) != 0) vor::rethrowError(vor::takeLastError());
}

}  // namespace

AppAddModuleWork::AppAddModuleWork(RepositoryService* service, IAppDeploymentRespClient* answer, int32_t chunkFlag,
                                   const ACE_CString& packageName, const ACE_CString& userName,
                                   const ACE_CString& fileName, const ACE_CString& consumerId,
                                   const ACE_CString& packageType, corvCDRMarshal::Owned<ACE_Message_Block> data)
    : AppWork(service, answer),
      chunkFlag_(chunkFlag),
      packageName_(packageName),
      userName_(userName),
      fileName_(fileName),
      consumerId_(consumerId),
      packageType_(packageType),
      data_(std::move(data)) {}

void AppAddModuleWork::process() {
    runFramed(
        "AppAddModuleWork::process", [&] { store(); },
        [&](const IVorErrorInfo* error) {
            logUnsent("AppAddModuleWork::process", answer_->addPackageResp(orSuccess(error)));
        },
        [&](const IVorErrorInfo& error) {
            bax::writeAudit(bax::AUDIT_MODULE_NOT_STORED,
                            {bax::auditName(userName_), bax::auditName(key_), bax::auditErrorText(&error)});
        });
}

void AppAddModuleWork::store() {
    key_ = packageName_;
    bax::checkPackageNames(packageName_, packageType_, &fileName_);
    const ACE_CString area = bax::packageArea(service_->getStorageRoot());
    {
        // Over a live package only its owner (or a stronger role) may upload.
        const IndexFile index(area);
        requirePermission(userName_, consumerId_, APP_KIND_ADD,
                          liveOwner(index, bax::packageKey(packageName_, packageType_)));
    }
    requireNoInstaller(service_, packageName_);
    key_ = bax::packageKey(packageName_, packageType_);
    const ACE_CString directory = bax::pathIn(area, key_);
    const ACE_CString temporary = bax::uploadPath(directory, fileName_);
    baxmanagerutils::assertPath(directory);
    if (baxmanagerutils::createFile(temporary, data_.get(), chunkFlag_ == APP_FIRST_CHUNK ? O_TRUNC : O_APPEND) != 0)
        appStoreNotWritten(temporary);
    bax::checkUploadSize(temporary, fileName_);
    if (chunkFlag_ == APP_LAST_CHUNK) commit(directory, temporary);
}

void AppAddModuleWork::commit(const ACE_CString& directory, const ACE_CString& temporary) {
    const ACE_CString finalPath = bax::pathIn(directory, fileName_);
    VorFileCache::instance()->closeFile(finalPath);
    IndexFile index(bax::packageArea(service_->getStorageRoot()));
    ACE_CString version, previousFile, owner;
    int32_t timeAdded = 0, linkCount = 0;
    int64_t size = 0;
    bool removed = true;
    std::vector<ACE_CString> links;
    const bool known =
        index.getServiceEntryByName(key_, version, previousFile, timeAdded, owner, removed, size, linkCount, links) == 0;
    // Rename first, so a failed rename leaves the previous version whole.
    if (std::rename(temporary.c_str(), finalPath.c_str()) != 0) appStoreNotWritten(finalPath);
    if (known && previousFile.length() && previousFile != fileName_ && bax::isPlainName(previousFile)) {
        const ACE_CString previousPath = bax::pathIn(directory, previousFile);
        VorFileCache::instance()->closeFile(previousPath);
        baxmanagerutils::deleteFile(previousPath);
    }
    if (!known || removed) {
        linkCount = 0;
        links.clear();
    }
    const long current = std::strtol(index.getVersionByName(key_).c_str(), nullptr, 10);
    const ACE_CString next = toString(static_cast<int32_t>(current < 0 || current >= INT32_MAX ? 0 : current) + 1);
    const int64_t storedSize = baxmanagerutils::fileSize(finalPath);
    if (index.addServiceEntry(key_, next, fileName_, static_cast<int32_t>(std::time(nullptr)), userName_, false,
                              storedSize, linkCount, &links) != 0 ||
        index.writeServiceFile() != 0)
        appStoreNotWritten(".index");
    bax::writeAudit(bax::AUDIT_MODULE_STORED, {bax::auditName(userName_), bax::auditName(key_), bax::DEPLOY_CATEGORY});
}

AppRemoveModuleWork::AppRemoveModuleWork(RepositoryService* service, IAppDeploymentRespClient* answer,
                                         const ACE_CString& packageName, const ACE_CString& userName,
                                         const ACE_CString& consumerId, const ACE_CString& packageType)
    : AppWork(service, answer),
      packageName_(packageName),
      userName_(userName),
      consumerId_(consumerId),
      packageType_(packageType) {}

void AppRemoveModuleWork::process() {
    runFramed(
        "AppRemoveModuleWork::process", [&] { remove(); },
        [&](const IVorErrorInfo* error) {
            logUnsent("AppRemoveModuleWork::process", answer_->removePackageResp(orSuccess(error)));
            if (error) return;
            service_->removePersistedState(packageName_);
            bax::writeAudit(bax::AUDIT_MODULE_REMOVED,
                            {bax::auditName(userName_), bax::auditName(key_), bax::DEPLOY_CATEGORY});
        },
        [&](const IVorErrorInfo& error) {
            bax::writeAudit(bax::AUDIT_MODULE_NOT_REMOVED,
                            {bax::auditName(userName_), bax::auditName(key_), bax::auditErrorText(&error)});
        });
}

void AppRemoveModuleWork::remove() {
    key_ = packageName_;
    bax::checkPackageNames(packageName_, packageType_);
    const ACE_CString area = bax::packageArea(service_->getStorageRoot());
    const ACE_CString key = bax::packageKey(packageName_, packageType_);
    IndexFile index(area);
    // Only the owner of the package (or a stronger role) removes it.
    requirePermission(userName_, consumerId_, APP_KIND_REMOVE, liveOwner(index, key));
    requireNoInstaller(service_, packageName_);
    key_ = key;
    if (index.doesEntryExist(key_) != 1)
        vor::throwError(bax::PACKAGE_NOT_FOUND, "", VOR_LOCATION, {packageName_, packageType_});
    index.deleteServiceByName(key_);
    if (index.writeServiceFile() != 0) appStoreNotWritten(".index");
    const ACE_CString directory = bax::pathIn(area, key_);
    const int deleted = baxmanagerutils::deleteDir(directory);
    if (deleted == -1) vor::throwError(bax::DIRECTORY_NOT_DELETED, "", VOR_LOCATION, {directory});
    if (deleted == 1) vor::throwError(bax::PACKAGE_NOT_FOUND, "", VOR_LOCATION, {packageName_, packageType_});
}
