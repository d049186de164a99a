#include "servers/repositoryService/bax/modules/LinkModuleAppWork.h"

#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/storage/IndexFile.h"
#include "servers/repositoryService/bax/storage/ModuleNames.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"

#include <algorithm>

namespace {
const int32_t KIND_LINK = 3;
}

LinkModuleAppWork::LinkModuleAppWork(RepositoryService* service, IRepositoryRespClient* answer, int32_t linkFlag,
                                     const ACE_CString& applicationName, const ACE_CString& moduleName,
                                     const ACE_CString& consumerId, const ACE_CString& userName)
    : ModuleWork(service, answer),
      linkFlag_(linkFlag),
      applicationName_(applicationName),
      moduleName_(moduleName),
      consumerId_(consumerId),
      userName_(userName) {}

void LinkModuleAppWork::process() {
    runFramed("LinkModuleAppWork::process", [&] { link(); }, [&](const IVorErrorInfo* error) {
        logUnsent("LinkModuleAppWork::process", answer_->linkModuleApplicationResp(orSuccess(error)));
    });
}

void LinkModuleAppWork::link() {
    bax::checkConsumerPath(consumerId_);
    if (consumerId_.length()) requirePermission(userName_, consumerId_, KIND_LINK);
    IndexFile index(bax::areaPath(service_->getStorageRoot(), consumerId_));
    if (index.doesEntryExist(moduleName_) != 1) {
        if (linkFlag_ != 0) vor::throwError(bax::LINK_WITHOUT_MODULE, "", VOR_LOCATION, {moduleName_});
        return;
    }
    ACE_CString version, fileName, owner;
    int32_t timeAdded = 0, linkCount = 0;
    int64_t size = 0;
    bool removed = false;
    std::vector<ACE_CString> links;
    index.getServiceEntryByName(moduleName_, version, fileName, timeAdded, owner, removed, size, linkCount, links);
    const auto found = std::find(links.begin(), links.end(), applicationName_);
    if (linkFlag_ != 0 && found == links.end()) {
        links.push_back(applicationName_);
        ++linkCount;
    } else if (linkFlag_ == 0 && found != links.end()) {
        links.erase(found);
        --linkCount;
    }
    // The index line cannot hold "|", CR, LF or NUL in an application name.
    if (index.addServiceEntry(moduleName_, version, fileName, timeAdded, owner, removed, size, linkCount, &links) != 0)
        vor::throwError(bax::NAME_REFUSED, "", VOR_LOCATION, {applicationName_});
    if (index.writeServiceFile() != 0) vor::throwError(bax::NOT_WRITTEN, "", VOR_LOCATION, {".index"});
}
