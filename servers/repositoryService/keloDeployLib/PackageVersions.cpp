#include "servers/repositoryService/keloDeployLib/PackageVersions.h"

#include "servers/repositoryService/keloDeployLib/DeployError.h"
#include "interfaces/repository/RepositoryAppList.h"
#include "interfaces/repository/RepositoryServiceStub.h"
#include "servers/repositoryService/keloDeployLib/SessionList.h"

namespace kelodeploy {

DeployErrorInfo* getPackageVersions(int session, int timeout, std::vector<PackageVersion>& versions) {
    versions.clear();
    DeployErrorInfo* made = nullptr;
    finishFrame(guarded(__LINE__,
                        [&] {
                            RepositoryServiceStub::RepositoryService* client =
                                SessionList::instance().getSession(session);
                            if (!client) {
                                made = makeError(NO_CLIENT);
                                return 0;
                            }
                            corvCDRMarshal::Owned<RepositoryAppList> packages;
                            if (IVorErrorInfo* failed = client->getModuleList(packages, timeout)) {
                                made = getError(failed);
                                return 0;
                            }
                            for (int32_t i = 0; packages && i < packages->getCount(); ++i)
                                if (!packages->isRemoved(i))
                                    versions.push_back({packages->getConsumerId(i).c_str(),
                                                        packages->getPackageName(i).c_str(),
                                                        packages->getVersion(i).c_str()});
                            return 0;
                        }),
                &made);
    return made;
}

}  // namespace kelodeploy
