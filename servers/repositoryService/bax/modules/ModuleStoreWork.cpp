// Storing and removing modules. Every name is checked before a file is
// touched (ModuleNames.h): a module or file name is one plain path
// component, and a module directory that holds a storage area is never
// replaced or deleted.
#include "servers/repositoryService/bax/modules/ModuleStoreWork.h"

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

namespace {

enum : int32_t { FIRST_CHUNK = 0, LAST_CHUNK = 1 };
enum : int32_t { KIND_ADD = 1, KIND_REMOVE = 2 };

[[noreturn]] void notWritten(const ACE_CString& what) {
    vor::throwError(bax::NOT_WRITTEN, "", VOR_LOCATION, {what});
}

// The next version after the index's version text of the name ("0" when none).
ACE_CString nextVersion(const IndexFile& index, const ACE_CString& name) {
    const long current = std::strtol(index.getVersionByName(name).c_str(), nullptr, 10);
    return toString(static_cast<int32_t>(current < 0 || current >= INT32_MAX ? 0 : current) + 1);
}

void writeIndex(IndexFile& index) {
    if (index.writeServiceFile() != 0) notWritten(".index");
}

}  // namespace

AddModuleWork::AddModuleWork(RepositoryService* service, IRepositoryRespClient* answer, int32_t position,
                             const ACE_CString& moduleName, const ACE_CString& fileName,
                             corvCDRMarshal::Owned<ACE_Message_Block> data, const ACE_CString& consumerId,
                             const ACE_CString& userName)
    : ModuleWork(service, answer),
      position_(position),
      moduleName_(moduleName),
      userName_(userName),
      fileName_(fileName),
      consumerId_(consumerId),
      data_(std::move(data)) {}

void AddModuleWork::process() {
    runFramed(
        "AddModuleWork::process", [&] { consumerId_.length() ? storeChunk() : storeWhole(); },
        [&](const IVorErrorInfo* error) {
            logUnsent("AddModuleWork::process", answer_->addModuleResp(orSuccess(error), &version_));
        },
        [&](const IVorErrorInfo& error) {
            bax::writeAudit(bax::AUDIT_MODULE_NOT_STORED, {bax::auditName(userName_), bax::auditName(moduleName_),
                                                           bax::auditErrorText(&error)});
        });
}

void AddModuleWork::storeChunk() {
    bax::checkConsumerPath(consumerId_);
    bax::checkName(moduleName_);
    bax::checkName(fileName_);
    requirePermission(userName_, consumerId_, KIND_ADD);
    const ACE_CString area = bax::areaPath(service_->getStorageRoot(), consumerId_);
    const ACE_CString moduleDirectory = bax::pathIn(area, moduleName_);
    bax::checkNotArea(moduleDirectory, moduleName_);
    const ACE_CString temporary = bax::uploadPath(moduleDirectory, fileName_);
    baxmanagerutils::assertPath(moduleDirectory);

    if (position_ == FIRST_CHUNK) {
        const IndexFile index(area);
        const ACE_CString stored = index.getEntryAnyCase(moduleName_);
        if (stored.length() && stored != moduleName_)
            vor::throwError(bax::NAME_CASE_CONFLICT, "", VOR_LOCATION, {moduleName_, stored});
    }
    if (baxmanagerutils::createFile(temporary, data_.get(), position_ == FIRST_CHUNK ? O_TRUNC : O_APPEND) != 0)
        notWritten(temporary);
    bax::checkUploadSize(temporary, fileName_);
    if (position_ == LAST_CHUNK) commit(area, moduleDirectory, temporary);
}

// The finished upload becomes the module's file and its next version. The
// new file is in place before the previous one goes, so a failed rename
// leaves the previous version whole.
void AddModuleWork::commit(const ACE_CString& area, const ACE_CString& moduleDirectory,
                           const ACE_CString& temporary) {
    const ACE_CString finalPath = bax::pathIn(moduleDirectory, fileName_);
    IndexFile index(area);
    ACE_CString version, previousFile, owner;
    int32_t timeAdded = 0, linkCount = 0;
    int64_t size = 0;
    bool removed = true;
    std::vector<ACE_CString> links;
    if (index.getServiceEntryByName(moduleName_, version, previousFile, timeAdded, owner, removed, size, linkCount,
                                    links) != 0)
        removed = true;

    VorFileCache::instance()->closeFile(finalPath);
    if (std::rename(temporary.c_str(), finalPath.c_str()) != 0) notWritten(finalPath);
    if (previousFile.length() && previousFile != fileName_ && bax::isPlainName(previousFile)) {
        const ACE_CString previousPath = bax::pathIn(moduleDirectory, previousFile);
        VorFileCache::instance()->closeFile(previousPath);
        baxmanagerutils::deleteFile(previousPath);
    }
    if (removed) {
        linkCount = 0;
        links.clear();
    }
    version_ = nextVersion(index, moduleName_);
    const int64_t storedSize = baxmanagerutils::fileSize(finalPath);
    if (index.addServiceEntry(moduleName_, version_, fileName_, static_cast<int32_t>(std::time(nullptr)), userName_,
                              false, storedSize, linkCount, &links) != 0)
        notWritten(".index");
    writeIndex(index);
    bax::writeAudit(bax::AUDIT_MODULE_STORED,
                    {bax::auditName(userName_), bax::auditName(moduleName_), bax::MODULE_CATEGORY});
}

void AddModuleWork::storeWhole() {
    bax::checkName(moduleName_);
    bax::checkName(fileName_);
    const ACE_CString& root = service_->getStorageRoot();
    const ACE_CString moduleDirectory = bax::pathIn(root, moduleName_);
    bax::checkDeletable(moduleDirectory, moduleName_);
    int made = baxmanagerutils::assertPath(moduleDirectory);
    if (made == 1 && baxmanagerutils::deleteDir(moduleDirectory) != -1) made = baxmanagerutils::assertPath(moduleDirectory);
    if (made == -1) vor::throwError(bax::DIRECTORY_NOT_MADE, "", VOR_LOCATION, {moduleDirectory});
    const ACE_CString path = bax::pathIn(moduleDirectory, fileName_);
    if (VorFileCache::instance()->createFile(path, data_.get(), O_TRUNC) != 0) notWritten(path);

    IndexFile index(root);
    version_ = nextVersion(index, moduleName_);
    if (index.addServiceEntry(moduleName_, version_, fileName_, static_cast<int32_t>(std::time(nullptr)), userName_,
                              false, 0, 0, nullptr) != 0)
        notWritten(".index");
    writeIndex(index);
}

RemoveModuleWork::RemoveModuleWork(RepositoryService* service, IRepositoryRespClient* answer,
                                   const ACE_CString& moduleName, const ACE_CString& consumerId,
                                   const ACE_CString& userName)
    : ModuleWork(service, answer), moduleName_(moduleName), consumerId_(consumerId), userName_(userName) {}

void RemoveModuleWork::process() {
    runFramed(
        "RemoveModuleWork::process", [&] { remove(); },
        [&](const IVorErrorInfo* error) {
            logUnsent("RemoveModuleWork::process", answer_->removeModuleResp(orSuccess(error)));
            if (!error)
                bax::writeAudit(bax::AUDIT_MODULE_REMOVED,
                                {bax::auditName(userName_), bax::auditName(moduleName_), bax::MODULE_CATEGORY});
        },
        [&](const IVorErrorInfo& error) {
            bax::writeAudit(bax::AUDIT_MODULE_NOT_REMOVED, {bax::auditName(userName_), bax::auditName(moduleName_),
                                                            bax::auditErrorText(&error)});
        });
}

void RemoveModuleWork::remove() {
    bax::checkConsumerPath(consumerId_);
    bax::checkName(moduleName_);
    if (consumerId_.length()) requirePermission(userName_, consumerId_, KIND_REMOVE);
    const ACE_CString area = bax::areaPath(service_->getStorageRoot(), consumerId_);
    const ACE_CString moduleDirectory = bax::pathIn(area, moduleName_);
    bax::checkDeletable(moduleDirectory, moduleName_);

    IndexFile index(area);
    if (index.doesEntryExist(moduleName_) != 1)
        vor::throwError(bax::MODULE_NOT_FOUND, "", VOR_LOCATION, {moduleName_, consumerId_});
    if (index.getLinkCountByName(moduleName_) != 0)
        vor::throwError(bax::MODULE_LINKED, "", VOR_LOCATION, {moduleName_});
    index.deleteServiceByName(moduleName_);
    writeIndex(index);
    const int deleted = baxmanagerutils::deleteDir(moduleDirectory);
    if (deleted == -1) vor::throwError(bax::DIRECTORY_NOT_DELETED, "", VOR_LOCATION, {moduleDirectory});
    if (deleted == 1) vor::throwError(bax::MODULE_NOT_FOUND, "", VOR_LOCATION, {moduleName_, consumerId_});
}
