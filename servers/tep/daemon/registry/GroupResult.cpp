#include "servers/tep/daemon/registry/GroupResult.h"

#include <memory>
#include <new>

namespace tep {

GroupResult* makeGroupResult(const ACE_CString& serviceName, const ACE_CString& serviceId,
                             const ACE_CString& instanceInfo, const IVorErrorInfo* error) {
    try {
        std::unique_ptr<GroupResult> result(new GroupResult());
        result->serviceName = new ACE_CString(serviceName);
        result->serviceId = new ACE_CString(serviceId);
        result->info = new ACE_CString(instanceInfo);
        if (error)
            result->error = new VorErrorInfo(error->getCode(), error->getLocation(), error->getDetail(),
                                             error->getName(), error->getArguments());
        return result.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace tep
