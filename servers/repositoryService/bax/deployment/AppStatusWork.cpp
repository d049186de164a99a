#include "servers/repositoryService/bax/deployment/AppStatusWork.h"

#include "servers/repositoryService/bax/storage/AppPackageArea.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "interfaces/repository/DplStatusList.h"
#include "servers/repositoryService/bax/RepositoryService.h"
#include "base/VorException.h"

#include <memory>

namespace {

const int32_t KIND_STATUS = 9;

}  // namespace

AppSetPackageStatusWork::AppSetPackageStatusWork(RepositoryService* service, IAppDeploymentRespClient* answer,
                                                 int32_t state, corvCDRMarshal::Owned<IVorErrorInfo> error,
                                                 const ACE_CString& hostName, const ACE_CString& packageName,
                                                 const ACE_CString& userName, const ACE_CString& consumerId)
    : AppWork(service, answer),
      state_(state),
      error_(std::move(error)),
      hostName_(hostName),
      packageName_(packageName),
      userName_(userName),
      consumerId_(consumerId) {}

void AppSetPackageStatusWork::process() {
    runFramed(
        "AppSetPackageStatusWork::process",
        [&] {
            // The run's kind stays that of the record (RepositoryService::updateHMStatus).
            if (service_->updateHMStatus(packageName_, hostName_, userName_, state_, error_.get(), false) == -2)
                vor::throwError(bax::STATUS_REFUSED, "", VOR_LOCATION, {packageName_});
        },
        [&](const IVorErrorInfo* error) {
            logUnsent("AppSetPackageStatusWork::process", answer_->setPackageStatusResp(orSuccess(error)));
        });
}

AppGetPackageStatusWork::AppGetPackageStatusWork(RepositoryService* service, IAppDeploymentRespClient* answer,
                                                 int32_t stateFilter, const ACE_CString& packageName,
                                                 const ACE_CString& userName, const ACE_CString& consumerId)
    : AppWork(service, answer),
      stateFilter_(stateFilter),
      packageName_(packageName),
      userName_(userName),
      consumerId_(consumerId) {}

void AppGetPackageStatusWork::process() {
    std::unique_ptr<DplStatusList> list;
    runFramed(
        "AppGetPackageStatusWork::process",
        [&] {
            requirePermission(userName_, consumerId_, KIND_STATUS);
            if (!bax::isPackageKnown(service_->getStorageRoot(), packageName_))
                vor::throwError(bax::PACKAGE_UNKNOWN, "", VOR_LOCATION, {packageName_});
            list.reset(service_->getHMStatus(packageName_, stateFilter_));
            if (!list) vor::throwError(bax::SERVICE_INIT_FAILED, "", VOR_LOCATION);
        },
        [&](const IVorErrorInfo* error) {
            const DplStatusList empty;
            logUnsent("AppGetPackageStatusWork::process",
                      answer_->getPackageStatusResp(orSuccess(error), error || !list ? &empty : list.get()));
        });
}
