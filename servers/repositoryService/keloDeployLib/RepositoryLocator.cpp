#include "servers/repositoryService/keloDeployLib/RepositoryLocator.h"

#include "servers/repositoryService/keloDeployLib/DeployError.h"
#include "common/logging/VorTraceDebugger.h"
#include "solo/librud/rud.h"

namespace kelodeploy {

ACE_CString locateRepositoryService() {
    VorTraceDebugger trace(logger(), "locateRepositoryService()");
    ACE_CString address;
    rud_handle* handle = rud_open(nullptr);
    if (!handle) return address;
    rud_clientinfo* info = nullptr;
    if (rud_locate(handle, "BAX_DEPLOY", &info) > 0 && info && info->description) address = info->description;
    if (info) rud_clear_clientinfo(info);
    rud_close(handle);
    return address;
}

}  // namespace kelodeploy
