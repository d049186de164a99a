#include "SDK/base/core/KeloEntryPoints.h"

#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/connections/ConnectionManager.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "base/VorLogger.h"

// The connect entry points of libkelobase.so.
using namespace kelo;

namespace {
const char KELO_CONNECT_UNIT[] = "KeloEntryPoints";

VOR_LOGGER_REF(apiLogger, "api.base")
}  // namespace

extern "C" {

int32_t keloConnectToCluster(const char* clusterUrl, const char* applicationName, void*,
                             KeloConnectionSecurityCallback* securityCallback, void*, KeloObjectUnknown** connection) {
    return runBoundary(KELO_CONNECT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("::keloConnectToCluster", apiLogger(), nullptr);
        if (!clusterUrl) raise(KELO_E_NULL_ARGUMENT, "CURL", KELO_CONNECT_UNIT, __LINE__);
        if (!connection) raise(KELO_E_NULL_ARGUMENT, "connection", KELO_CONNECT_UNIT, __LINE__);
        *connection = nullptr;
        InterfaceSmartPtr<IObjectUnknown> made;
        const int32_t created = CreateInstance<BaseConnection>(IID_IObjectUnknown, reinterpret_cast<void**>(&made));
        if (created < 0) raiseLastOr(created, "Create.Instance.Connection", KELO_CONNECT_UNIT, __LINE__);
        BaseConnection* object = dynamic_cast<BaseConnection*>(made.get());
        KeloAPI::checkInitialized();
        object->initialize(ApiManagers::process(), clusterUrl, applicationName ? applicationName : "",
                           securityCallback);
        ApiManagers::process().connectionManager()->refreshLogicalConnection(object);
        *connection = made.detach();
        return 0;
    });
}

int32_t keloConnect(const char* applicationName, void* reserved, KeloConnectionSecurityCallback* securityCallback,
                    void* reserved2, KeloObjectUnknown** connection) {
    ApiTraceScope trace("::keloConnect", apiLogger(), nullptr);
    return keloConnectToCluster("", applicationName, reserved, securityCallback, reserved2, connection);
}

}  // extern "C"
