#ifndef BAX_REPOSITORYSERVERMANAGER_H
#define BAX_REPOSITORYSERVERMANAGER_H

#include "messaging/core/CompletionHandler.h"

#include <atomic>

class RepositoryService;

// The listener's handler: binds each accepted connection by the interface
// its peer names ("IRepository" gets a RepositoryServer, "IAppDeployment" an
// AppDeploymentServer; any other name is refused and its channel closes). The creator holds the first reference.
class RepositoryServerManager : public tranzo::CompletionHandler {
public:
    RepositoryServerManager() = default;

    // The core object the servants work on.
    void setService(RepositoryService* service) { service_ = service; }

    void accept_CB(int32_t code, const char* interfaceName, tranzo::Channel* channel) override;
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block*, tranzo::Channel*) override {}
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override;
    int release() override;

protected:
    ~RepositoryServerManager() override = default;

private:
    RepositoryService* service_ = nullptr;
    std::atomic<int32_t> references_{1};
};

#endif
