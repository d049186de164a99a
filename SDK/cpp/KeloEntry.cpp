// The entry functions of the C++ API.
#include "SDK/cpp/Allocation.h"
#include "SDK/cpp/Client.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {
const char KELO_ENTRY_SOURCE[] = "KeloFactory";

Connection* wrapConnection(IObjectUnknown* made) {
    InterfaceSmartPtr<IObjectUnknown> held;
    *&held = made;  // arrives counted
    InterfaceSmartPtr<IConnection3> connection =
        queryAs<IConnection3>(held.get(), __uuidofIConnection3(), KELO_ENTRY_SOURCE, __LINE__);
    return new Connection(connection.get());
}
}  // namespace

void initialize() { checked(keloInitialize(), KELO_ENTRY_SOURCE, __LINE__); }

void uninitialize() { checked(keloUninitialize(), KELO_ENTRY_SOURCE, __LINE__); }

Connection* connect(const char* applicationName, IConnectionSecurityCallback* securityCallback) {
    IObjectUnknown* made = nullptr;
    checked(keloConnect(applicationName, nullptr, securityCallback, nullptr, &made), KELO_ENTRY_SOURCE, __LINE__);
    return wrapConnection(made);
}

Connection* connect(const char* clusterUrl, const char* applicationName,
                    IConnectionSecurityCallback* securityCallback) {
    IObjectUnknown* made = nullptr;
    checked(keloConnectToCluster(clusterUrl ? clusterUrl : "", applicationName, nullptr, securityCallback, nullptr,
                                 &made),
            KELO_ENTRY_SOURCE, __LINE__);
    return wrapConnection(made);
}

void* allocateSecurityBuffer(unsigned int size) {
    void* buffer = nullptr;
    checked(keloAllocateSecurityBuffer(size, &buffer), KELO_ENTRY_SOURCE, __LINE__);
    return buffer;
}

void freeSecurityBuffer(void* buffer) { checked(keloFreeSecurityBuffer(buffer), KELO_ENTRY_SOURCE, __LINE__); }

}  // namespace cppapi
}  // namespace kelo
