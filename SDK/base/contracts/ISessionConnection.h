#ifndef SDK_BASE_ISESSIONCONNECTION_H
#define SDK_BASE_ISESSIONCONNECTION_H

#include "SDK/base/contracts/IApiManagers.h"
#include "SDK/base/public/IObjectUnknown.h"

#include <cstdint>
#include <string>

namespace tranzo {
class Proxy;
}  // namespace tranzo

namespace kelo {

class IClientSecurityContext;
class IPhysicalConnection;
class ISession;

// The connection as the sessions it opened and the actions it runs see it: what they copy from it
// into their requests, and the session's leave. The connection implements it; sessions and
// actions sit below connections and know no more of it than this.
class ISessionConnection : public virtual IObjectUnknown {
public:
    // The context under which the connection routes the answers of its session list request.
    static constexpr const char* GET_SESSIONS_CONTEXT = "63622546-52a4-4c39-8ee9-b24605be9077";

    virtual std::string getStubName() = 0;
    virtual std::string getApplicationName() = 0;
    virtual std::string getSubmissionUser() = 0;
    virtual bool getIsSuspended() = 0;
    virtual IClientSecurityContext* getSecurityContext() = 0;
    virtual tranzo::Proxy* getProxy() = 0;
    virtual IPhysicalConnection* getPhysicalConnection() = 0;
    // The session of the id leaves the connection's table.
    virtual void removeSession(uint32_t sessionId, ISession* session) = 0;
    // The API's managers the connection was handed (not owned).
    virtual IApiManagers& getApiManagers() = 0;

protected:
    ~ISessionConnection() = default;
};

}  // namespace kelo

#endif
