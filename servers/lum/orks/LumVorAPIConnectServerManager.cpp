#include "LumVorAPIConnectServerManager.h"

#include "ServeChannel.h"
#include "LumVorAPIConnectServer.h"

#include <log4cxx/logger.h>

#include <new>

namespace {

log4cxx::LoggerPtr lumVorAPIConnectServerManagerLogger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.VorAPIConnectServerManager");
    return instance;
}

// Binds a new server on the channel; false when something could not be made
// (errno ENOMEM) or bound, and then nothing holds the channel.
bool serve(tranzo::Channel* channel, OrkManager* manager) {
    auto makeServer = [manager](tranzo::Stub* stub) { return new (std::nothrow) VorAPIConnectServer(stub, manager); };
    return corvCDRMarshal::serveChannel<IVorAPIConnect, IVorAPIConnectResp, IVorAPIConnectRespProxy, IVorAPIConnectRespClient>(
               channel, makeServer) != nullptr;
}

}  // namespace

VorAPIConnectServerManager::VorAPIConnectServerManager(OrkManager* manager)
    : LumListenerHandler("IVorAPIConnect", "lum.orkManager.VorAPIConnectServerManager"), manager_(manager) {}

void VorAPIConnectServerManager::accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    if (code != 0 || channel == nullptr) return;
    const char* scope = "VorAPIConnectServerManager::accept_CB()";
    LOG4CXX_DEBUG(lumVorAPIConnectServerManagerLogger(), scope << ": " << "Accepted connection from: " << (peerName ? peerName : ""));
    if (!serve(channel, manager_))
        LOG4CXX_WARN(lumVorAPIConnectServerManagerLogger(), scope << ": " << "No server could be bound for "
                                     << (peerName ? peerName : "") << "; its connection is closed.");
}
