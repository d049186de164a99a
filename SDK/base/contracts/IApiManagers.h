#ifndef SDK_BASE_IAPIMANAGERS_H
#define SDK_BASE_IAPIMANAGERS_H

namespace kelo {

class ConnectionManager;
class KeloConfigManager;
class OperationManager;
class SecurityManager;

// The API's managers as the floors below the entry points reach them. The
// entry points' floor implements it and hands it down when it makes the
// connection manager and a connection; a connection hands it to its sessions
// and security context. Each manager is made on its first request in an
// initialised API and let go when the API's count falls to 0, so an object
// asks for it each time it needs it rather than keeping it: one never needed
// is never made (the security manager only for a connection whose security
// callback needs it), and one asked for outside an initialised API raises
// 0x86004E88 "API Not Initialized" (0x86004E3E when it cannot be made).
class IApiManagers {
public:
    virtual KeloConfigManager* configManager() = 0;
    virtual SecurityManager* securityManager() = 0;
    virtual ConnectionManager* connectionManager() = 0;
    virtual OperationManager* operationManager() = 0;

protected:
    ~IApiManagers() = default;
};

}  // namespace kelo

#endif
