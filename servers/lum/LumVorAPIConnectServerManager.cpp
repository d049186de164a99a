#include "LumVorAPIConnectServerManager.h"

#include "LumVorAPIConnectServer.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <new>

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.VorAPIConnectServerManager");
    return instance;
}

// Binds a new server on the channel; false when something could not be made
// (errno ENOMEM) or bound, and then nothing holds the channel.
bool serve(tranzo::Channel* channel, OrkManager* manager) {
    tranzo::Stub* stub = new (std::nothrow) tranzo::Stub(IVorAPIConnect::InterfaceNameTable[0], channel);
    if (stub == nullptr) {
        errno = ENOMEM;
        return false;
    }
    VorAPIConnectServer* server = new (std::nothrow) VorAPIConnectServer(stub, manager);
    if (server == nullptr) {
        stub->destroy();
        errno = ENOMEM;
        return false;
    }
    IVorAPIConnectRespProxy* proxy =
        new (std::nothrow) IVorAPIConnectRespProxy(IVorAPIConnectResp::InterfaceNameTable[0], channel);
    IVorAPIConnectRespClient* sender = proxy ? new (std::nothrow) IVorAPIConnectRespClient(proxy) : nullptr;
    if (sender == nullptr) {
        if (proxy) proxy->release();
        server->destroy();
        errno = ENOMEM;
        return false;
    }
    // The sender is in place before the first call can be dispatched.
    server->setClient(sender);
    try {
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        IVorAPIConnect::registerPrototypes(prototypes);
        if (stub->bind(prototypes, server) == 0) return true;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    server->destroy();
    return false;
}

}  // namespace

VorAPIConnectServerManager::VorAPIConnectServerManager(OrkManager* manager)
    : LumListenerHandler("IVorAPIConnect", "lum.orkManager.VorAPIConnectServerManager"), manager_(manager) {}

void VorAPIConnectServerManager::accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    if (code != 0 || channel == nullptr) return;
    const char* scope = "VorAPIConnectServerManager::accept_CB()";
    LOG4CXX_DEBUG(logger(), scope << ": " << "Accepted connection from: " << (peerName ? peerName : ""));
    if (!serve(channel, manager_))
        LOG4CXX_WARN(logger(), scope << ": " << "No server could be bound for "
                                     << (peerName ? peerName : "") << "; its connection is closed.");
}
