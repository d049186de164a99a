#include "servers/lum/orks/LumVorAPIConnectServer.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrkManager.h"
#include "common/memory/VorData.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <string>

namespace {

VOR_LOGGER(lumVorAPIConnectServerLogger, "lum.orkManager.LumVorAPIConnectServer")

VorData bytesOf(const ACE_Message_Block& chain) {
    std::string bytes;
    for (const ACE_Message_Block* block = &chain; block; block = block->cont())
        bytes.append(block->rd_ptr(), block->length());
    return VorData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The thread's last error, logged at WARN; one is made when none was left.
std::unique_ptr<IVorErrorInfo> takeRefusal(int32_t code) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) error.reset(new VorErrorInfo(code, VOR_LOCATION, "", "", {}));
    vor::logError(lumVorAPIConnectServerLogger(), log4cxx::Level::getWarn(), *error);
    return error;
}

}  // namespace

VorAPIConnectServer::VorAPIConnectServer(tranzo::Stub* stub, OrkManager* manager)
    : IVorAPIConnectServer(stub), manager_(manager) {}

int32_t VorAPIConnectServer::handOn(ACE_CString& connectionId, const ACE_CString& contextId,
                                    const ACE_CString& appName,
                                    corvCDRMarshal::Owned<ACE_Message_Block>& userCredentials, bool reconnect) {
    const char* scope = reconnect ? "VorAPIConnectServer::reconnect()" : "VorAPIConnectServer::connect()";
    return VOR_GUARDED([&]() -> int32_t {
        // A call cut anywhere before its end has no credential.
        if (getState() != 0 || !userCredentials) {
            LOG4CXX_WARN(lumVorAPIConnectServerLogger(), scope << ": " << "NULL credential received. Context Id: " << contextId.c_str());
            vor::throwError(lum::NULL_CREDENTIAL, "", VOR_LOCATION, {contextId});
        }
        const VorData credential = bytesOf(*userCredentials);
        userCredentials.reset();
        if (manager_->sdkConnect(connectionId, contextId, credential, appName, getClient(), reconnect) < 0)
            vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

void VorAPIConnectServer::connect(const ACE_CString& contextId, const ACE_CString& appName,
                                  corvCDRMarshal::Owned<ACE_Message_Block> userCredentials) {
    const char* scope = "VorAPIConnectServer::connect()";
    LOG4CXX_DEBUG(lumVorAPIConnectServerLogger(), scope << ": " << "Context Id: " << contextId.c_str() << ", App Name: " << appName.c_str());
    ACE_CString connectionId;
    const int32_t result = handOn(connectionId, contextId, appName, userCredentials, false);
    if (result >= 0) return;
    LOG4CXX_DEBUG(lumVorAPIConnectServerLogger(), scope << ": " << "API connectionFailed. Context Id: " << contextId.c_str());
    const std::unique_ptr<IVorErrorInfo> error = takeRefusal(result);
    if (IVorAPIConnectRespClient* sender = getClient()) sender->connectionFailed(contextId, error.get());
}

void VorAPIConnectServer::reconnect(const ACE_CString& connectionId, const ACE_CString& appName,
                                    corvCDRMarshal::Owned<ACE_Message_Block> userCredentials) {
    const char* scope = "VorAPIConnectServer::reconnect()";
    LOG4CXX_DEBUG(lumVorAPIConnectServerLogger(), scope << ": " << "App Name:" << appName.c_str() << ", Conn id:" << connectionId.c_str());
    ACE_CString kept(connectionId);
    const int32_t result = handOn(kept, "", appName, userCredentials, true);
    if (result >= 0) return;
    LOG4CXX_DEBUG(lumVorAPIConnectServerLogger(), scope << ": " << "API reconnectionFailed. Connection Id: " << connectionId.c_str());
    const std::unique_ptr<IVorErrorInfo> error = takeRefusal(result);
    if (IVorAPIConnectRespClient* sender = getClient()) sender->reconnectionFailed(connectionId, error.get());
}

void VorAPIConnectServer::complete(int32_t error, tranzo::Call* call) {
    if (error == 0) {
        IVorAPIConnectServer::complete(error, call);
        return;
    }
    LOG4CXX_DEBUG(lumVorAPIConnectServerLogger(), "VorAPIConnectServer::retrieve_CB()" << ": " << "Destroying server object");
    delete call;
    destroy();
}
