#include "servers/repositoryService/bax/RepositoryServerManager.h"

#include "servers/repositoryService/bax/deployment/AppDeploymentServer.h"
#include "messaging/core/Channel.h"
#include "platform/peercred/PeerCredentials.h"
#include "servers/repositoryService/bax/modules/RepositoryServer.h"
#include "interfaces/marshal/ServeChannel.h"
#include "base/VorLogger.h"

#include <arpa/inet.h>
#include <log4cxx/logger.h>

#include <cstring>
#include <new>

namespace {

VOR_LOGGER(repositoryServerManagerLogger, "bax.repositoryServiceManager")

// Whether the peer may stop the service, and its address. Judged when the
// connection is accepted: a client that sends the stop request and closes at
// once has no socket left to look up by the time the request is read.
bool peerMayStop(tranzo::Channel* channel, ACE_CString& address) {
    sockaddr_in local{};
    sockaddr_in remote{};
    address = "unknown";
    if (channel->getAddresses(local, remote) != 0) return false;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &remote.sin_addr, text, sizeof text);
    address = ACE_CString(text) + ":" + ACE_CString(std::to_string(ntohs(remote.sin_port)).c_str());
    return peercred::isOwnerOrRoot(peercred::peerUid(local, remote));
}

}  // namespace

void RepositoryServerManager::accept_CB(int32_t code, const char* interfaceName, tranzo::Channel* channel) {
    if (code != 0 || channel == nullptr) return;
    const char* scope = "RepositoryServerManager::accept_CB";
    if (interfaceName != nullptr && std::strcmp(interfaceName, "IAppDeployment") == 0) {
        auto makeServer = [&](tranzo::Stub* stub) { return new (std::nothrow) AppDeploymentServer(stub, service_); };
        if (!corvCDRMarshal::serveChannel<IAppDeployment, IAppDeploymentResp, IAppDeploymentRespProxy,
                                          IAppDeploymentRespClient>(channel, makeServer))
            LOG4CXX_WARN(repositoryServerManagerLogger(), scope << ": " << "No deployment servant could be bound; its connection is closed.");
        return;
    }
    if (interfaceName == nullptr || std::strcmp(interfaceName, "IRepository") != 0) {
        // The channel gets no receiver and closes.
        LOG4CXX_DEBUG(repositoryServerManagerLogger(), scope << ": " << "Unknown connection attempted");
        return;
    }
    ACE_CString address;
    const bool mayStop = peerMayStop(channel, address);
    auto makeServer = [&](tranzo::Stub* stub) {
        RepositoryServer* server = new (std::nothrow) RepositoryServer(stub, service_);
        if (server) server->setStopAllowed(mayStop, address);
        return server;
    };
    if (!corvCDRMarshal::serveChannel<IRepository, IRepositoryResp, IRepositoryRespProxy, IRepositoryRespClient>(
            channel, makeServer))
        LOG4CXX_WARN(repositoryServerManagerLogger(), scope << ": " << "No servant could be bound for " << address.c_str()
                                     << "; its connection is closed.");
}

tranzo::CompletionHandler* RepositoryServerManager::reference() {
    references_.fetch_add(1);
    return this;
}

int RepositoryServerManager::release() {
    const int32_t count = references_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}
