#ifndef SERVERS_LUM_LUMORKCONNECTION_H
#define SERVERS_LUM_LUMORKCONNECTION_H

#include "IOrkConnection.h"
#include "VorStringVector.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>

class IOrkRegisterServer;

// The director's link to one registered session manager: the id, URL,
// interface version, process id (first attribute) and start time (third
// attribute) it registered with, and the requests sent to it. (Stand-in:
// the registration interface's sender comes with the session-manager
// connection, which replaces this inside. Until then no request can reach
// the manager, and the connection behaves as one without a sender does:
// each request is logged at DEBUG and dropped with result 0, and a ping
// fails with 0xC80061CB.)
class OrkConnection : public IOrkConnection {
public:
    // The server is not owned and not used yet.
    OrkConnection(IOrkRegisterServer* server, const ACE_CString& orkId, const ACE_CString& orkUrl, int32_t version,
                  const VorStringVector& attributes);

    void disconnect() override;
    int32_t getOrkPid() override { return pid_; }
    int32_t getOrkStartTime() override { return static_cast<int32_t>(startTime_); }
    ACE_CString getOrkUrl() override { return orkUrl_; }
    int32_t getOrkVersion() override { return version_; }
    int32_t ping() override;
    // Remembers the level of the logger (inserted or replaced); 0.
    int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) override;
    int32_t disableApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) override;
    int32_t shutdownApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) override;

private:
    int32_t dropRequest(const char* scope, const ACE_CString& appName);

    const ACE_CString orkId_;
    const ACE_CString orkUrl_;
    const int64_t startTime_;
    const int32_t pid_;
    const int32_t version_;
    std::recursive_mutex lock_;
    std::map<ACE_CString, int32_t> logLevels_;
};

#endif
