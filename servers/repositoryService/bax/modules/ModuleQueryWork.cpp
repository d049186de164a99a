#include "servers/repositoryService/bax/modules/ModuleQueryWork.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "common/logging/ErrorLog.h"
#include "servers/repositoryService/bax/storage/IndexFile.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"
#include "interfaces/repository/RepositoryAppList.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"
#include "servers/repositoryService/bax/storage/VorFileCache.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"
#include "interfaces/marshal/WireRecords.h"
#include "base/VorLogger.h"

#include <dirent.h>
#include <log4cxx/logger.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace {


VOR_LOGGER(moduleQueryWorkLogger, "repository.work")

// Appends the entries of the area's index in file order, live ones only or all.
void appendEntries(RepositoryAppList& list, const ACE_CString& area, const ACE_CString& consumerId, bool liveOnly) {
    const IndexFile index(area);
    for (const ACE_CString& name : index.getPackageNameList()) {
        ACE_CString version, fileName, owner;
        int32_t timeAdded = 0, linkCount = 0;
        int64_t size = 0;
        bool removed = false;
        std::vector<ACE_CString> links;
        if (index.getServiceEntryByName(name, version, fileName, timeAdded, owner, removed, size, linkCount, links) != 0)
            continue;
        if (liveOnly && removed) continue;
        list.addEntry(version, name, links, consumerId, fileName, bax::wireSize(size), timeAdded, owner,
                      removed);
    }
}

}  // namespace

GetModuleListWork::GetModuleListWork(RepositoryService* service, IRepositoryRespClient* answer,
                                     const ACE_CString& consumerId, const ACE_CString& userName)
    : ModuleWork(service, answer), consumerId_(consumerId), userName_(userName) {}

void GetModuleListWork::process() {
    RepositoryAppList list;
    runFramed(
        "GetModuleListWork::process",
        [&] {
            for (const AreaPair& area : collectAreas()) appendEntries(list, area.first, area.second, false);
        },
        [&](const IVorErrorInfo* error) {
            const RepositoryAppList empty;
            logUnsent("GetModuleListWork::process",
                      answer_->getModuleListResp(orSuccess(error), error ? &empty : &list));
        });
}

std::vector<GetModuleListWork::AreaPair> GetModuleListWork::collectAreas() {
    const ACE_CString& root = service_->getStorageRoot();
    std::vector<AreaPair> areas;
    if (consumerId_ == WHOLE_TREE) {
        std::vector<ACE_CString> ids;
        getConsumerPathList(WHOLE_TREE, ids);
        for (const ACE_CString& id : ids) {
            // The right is asked for the whole tree, not for each area found.
            int32_t kind = KIND_LIST;
            if (service_->checkPermission(userName_, WHOLE_TREE, kind, "") >= 0)
                areas.emplace_back(bax::areaPath(root, id), id);
            vor::setLastError(nullptr);
        }
    } else if (consumerId_.length()) {
        bax::checkConsumerPath(consumerId_);
        requirePermission(userName_, consumerId_, KIND_LIST);
        areas.emplace_back(bax::areaPath(root, consumerId_), consumerId_);
    } else {
        areas.emplace_back(root, "");
    }
    return areas;
}

int32_t GetModuleListWork::getConsumerPathList(const ACE_CString& relativeId, std::vector<ACE_CString>& ids) {
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        walk(relativeId, ids);
        return 0;
    });
    if (result >= 0) return 0;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(moduleQueryWorkLogger(), log4cxx::Level::getError(), *error);
    LOG4CXX_DEBUG(moduleQueryWorkLogger(), "getConsumerPathList failed.");
    return result;
}

void GetModuleListWork::walk(const ACE_CString& relativeId, std::vector<ACE_CString>& ids) {
    const ACE_CString directory = bax::areaPath(service_->getStorageRoot(), relativeId);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    if (!listing) return;
    while (const dirent* entry = readdir(listing.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat status;
        // lstat: a link in the tree must not lead the walk in a circle.
        if (lstat(bax::pathIn(directory, entry->d_name).c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            walk(relativeId + (relativeId.length() <= 1 ? "" : "/") + entry->d_name, ids);
        } else if (S_ISREG(status.st_mode) && std::strcmp(entry->d_name, ".index") == 0) {
            ids.push_back(relativeId);
        }
    }
}

GetModuleWork::GetModuleWork(RepositoryService* service, IRepositoryRespClient* answer, const ACE_CString& moduleName,
                             const ACE_CString& version, const ACE_CString& consumerId, const ACE_CString& userName)
    : ModuleWork(service, answer),
      moduleName_(moduleName),
      version_(version),
      consumerId_(consumerId),
      userName_(userName) {}

void GetModuleWork::process() {
    ACE_CString fileName;
    ACE_Message_Block* data = nullptr;
    RepositoryAppList list;
    runFramed(
        "GetModuleWork::process",
        [&] {
            bax::checkConsumerPath(consumerId_);
            bax::checkName(moduleName_);
            // Fetching reads another consumer's module only with a role there.
            if (consumerId_.length()) requirePermission(userName_, consumerId_, KIND_LIST);
            const ACE_CString area = bax::areaPath(service_->getStorageRoot(), consumerId_);
            const ACE_CString moduleDirectory = bax::pathIn(area, moduleName_);
            {
                const IndexFile index(area);
                if (index.getVersionByName(moduleName_) != version_)
                    vor::throwError(bax::VERSION_NOT_CURRENT, "", VOR_LOCATION, {moduleName_, version_});
            }
            if (baxmanagerutils::findFile(moduleDirectory, fileName) != 0)
                vor::throwError(bax::MODULE_FILE_MISSING, "", VOR_LOCATION, {moduleDirectory});
            const ACE_CString path = bax::pathIn(moduleDirectory, fileName);
            if (VorFileCache::instance()->readFile(path, &data) != 0)
                vor::throwError(bax::MODULE_NOT_READ, "", VOR_LOCATION, {path});
            appendEntries(list, area, consumerId_, true);
        },
        [&](const IVorErrorInfo* error) {
            ACE_Message_Block empty(size_t(0));
            logUnsent("GetModuleWork::process", answer_->getModuleResp(orSuccess(error), &moduleName_, &fileName,
                                                                       data ? data : &empty, &list));
        });
    corvCDRMarshal::releaseBlock(data);
}
