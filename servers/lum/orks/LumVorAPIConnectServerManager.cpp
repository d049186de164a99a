#include "servers/lum/orks/LumVorAPIConnectServerManager.h"

#include "interfaces/marshal/ServeChannel.h"
#include "servers/lum/orks/LumVorAPIConnectServer.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <new>

namespace {

VOR_LOGGER(lumVorAPIConnectServerManagerLogger, "lum.orkManager.VorAPIConnectServerManager")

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
