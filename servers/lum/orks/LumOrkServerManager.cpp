#include "servers/lum/orks/LumOrkServerManager.h"

#include "servers/lum/orks/LumOrkManager.h"
#include "servers/lum/orks/LumOrkRegisterServer.h"
#include "interfaces/marshal/ServeChannel.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <new>

namespace {

VOR_LOGGER(lumOrkServerManagerLogger, "lum.orkManager.OrkServerManager")

}  // namespace

OrkServerManager::OrkServerManager(OrkManager* manager, const char* interfaceName, ACE_Event* registerEvent)
    : LumListenerHandler(interfaceName, "lum.orkManager.OrkServerManager"),
      manager_(manager),
      registerEvent_(registerEvent) {}

void OrkServerManager::serve(const char* scope, const char* peerName, tranzo::Channel* channel) {
    OrkManager* manager = manager_;
    if (!corvCDRMarshal::serveChannel<IOrkRegister, IOrkRegisterResp, IOrkRegisterRespProxy, IOrkRegisterRespClient>(
            channel, [manager](tranzo::Stub* stub) { return new (std::nothrow) OrkRegisterServer(stub, manager); }))
        LOG4CXX_WARN(lumOrkServerManagerLogger(), scope << ": " << "No server could be bound for " << (peerName ? peerName : "")
                                     << "; its connection is closed.");
}

void OrkServerManager::accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    if (code != 0 || channel == nullptr) return;
    const char* scope = "OrkServerManager::accept_CB()";
    LOG4CXX_DEBUG(lumOrkServerManagerLogger(), scope << ": " << "Accepted connection from: " << (peerName ? peerName : ""));
    serve(scope, peerName, channel);
}

void OrkServerManager::connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    const char* scope = "OrkServerManager::connect_CB()";
    const ACE_CString name = takeConnectName(channel);
    if (code == 0 && channel != nullptr) {
        LOG4CXX_DEBUG(lumOrkServerManagerLogger(), scope << ": " << "Connected to: " << (peerName ? peerName : "") << " as "
                                      << name.c_str());
        serve(scope, peerName, channel);
        return;
    }
    LOG4CXX_DEBUG(lumOrkServerManagerLogger(), scope << ": " << "Connection " << name.c_str() << " failed: " << code);
    // A failure reported without its channel cannot be told apart; the
    // handle's own start-up time-out then ends its wait.
    if (channel != nullptr) manager_->connectOrkTimeout(name);
}

void OrkServerManager::expectConnect(tranzo::Channel* channel, const ACE_CString& name) {
    std::lock_guard<std::mutex> guard(connectsLock_);
    connects_[channel] = name;
}

void OrkServerManager::forgetConnect(tranzo::Channel* channel) { takeConnectName(channel); }

ACE_CString OrkServerManager::takeConnectName(tranzo::Channel* channel) {
    std::lock_guard<std::mutex> guard(connectsLock_);
    auto found = connects_.find(channel);
    if (found == connects_.end()) return ACE_CString();
    const ACE_CString name = found->second;
    connects_.erase(found);
    return name;
}
