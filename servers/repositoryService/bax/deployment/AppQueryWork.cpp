#include "servers/repositoryService/bax/deployment/AppQueryWork.h"

#include "interfaces/repository/AppDplList.h"
#include "servers/repositoryService/bax/storage/AppPackageArea.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/storage/IndexFile.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"
#include "servers/repositoryService/bax/storage/VorFileCache.h"
#include "interfaces/marshal/WireRecords.h"
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"

namespace {

const int32_t KIND_LIST = 4;

}  // namespace

AppGetModuleListWork::AppGetModuleListWork(RepositoryService* service, IAppDeploymentRespClient* answer,
                                           const ACE_CString& consumerId, const ACE_CString& userName)
    : AppWork(service, answer), consumerId_(consumerId), userName_(userName) {}

void AppGetModuleListWork::process() {
    AppDplList list;
    runFramed(
        "AppGetModuleListWork::process",
        [&] {
            requirePermission(userName_, consumerId_, KIND_LIST);
            const IndexFile index(bax::packageArea(service_->getStorageRoot()));
            bax::appendPackageList(list, index, consumerId_);
        },
        [&](const IVorErrorInfo* error) {
            logUnsent("AppGetModuleListWork::process", answer_->getPackageListResp(orSuccess(error), &list));
        });
}

AppGetModuleWork::AppGetModuleWork(RepositoryService* service, IAppDeploymentRespClient* answer,
                                   const ACE_CString& packageName, const ACE_CString& extraText,
                                   const ACE_CString& consumerId, const ACE_CString& userName,
                                   const ACE_CString& packageType)
    : AppWork(service, answer),
      packageName_(packageName),
      extraText_(extraText),
      consumerId_(consumerId),
      userName_(userName),
      packageType_(packageType) {}

void AppGetModuleWork::process() {
    ACE_CString reportedName;
    ACE_CString fileName;
    ACE_Message_Block* data = nullptr;
    AppDplList list;
    runFramed(
        "AppGetModuleWork::process",
        [&] {
            bax::checkPackageNames(packageName_, packageType_);
            const ACE_CString area = bax::packageArea(service_->getStorageRoot());
            const ACE_CString plainDirectory = bax::pathIn(area, packageName_);
            // The typed folder is asked first even for an empty type ("<name>.type_").
            const ACE_CString typedKey = packageName_ + bax::TYPE_MARK + packageType_;
            ACE_CString directory = bax::pathIn(area, typedKey);
            if (baxmanagerutils::findFile(directory, fileName) == 0) {
                reportedName = typedKey;
            } else if (baxmanagerutils::findFile(plainDirectory, fileName) == 0) {
                directory = plainDirectory;
                reportedName = packageName_;
            } else {
                vor::throwError(bax::MODULE_FILE_MISSING, "", VOR_LOCATION, {plainDirectory});
            }
            const ACE_CString path = bax::pathIn(directory, fileName);
            if (VorFileCache::instance()->readFile(path, &data) != 0)
                vor::throwError(bax::MODULE_NOT_READ, "", VOR_LOCATION, {path});
            const IndexFile index(area);
            bax::appendPackageList(list, index, consumerId_);
        },
        [&](const IVorErrorInfo* error) {
            ACE_Message_Block empty(size_t(0));
            logUnsent("AppGetModuleWork::process",
                      answer_->getPackageResp(orSuccess(error), &reportedName, &fileName,
                                              data && !error ? data : &empty, &list));
        });
    corvCDRMarshal::releaseBlock(data);
}
