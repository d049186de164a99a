#ifndef SERVERS_LUM_LUMORKCONNECTION_H
#define SERVERS_LUM_LUMORKCONNECTION_H

#include "servers/lum/contracts/IOrkConnection.h"
#include "servers/lum/orks/IOrkRegisterServer.h"
#include "interfaces/marshal/VorStringVector.h"

#include <ace/SString.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// The director's link to one registered session manager: the id, URL,
// interface version, process id (first attribute) and start time (third
// attribute) it registered with, and the requests sent to it through the
// IOrkRegisterResp sender of its registration channel.
//
// The connection holds counted references to the registration server and
// to that server's sender, so neither is used after it is gone; a server
// whose channel already ended only makes the sends fail. Without a sender a
// request is logged at DEBUG and dropped with result NOT_SENT, and a ping fails
// with 0xC80061CB (pid, URL). A send the messaging layer refuses gives
// 0xC80062A7. The proxy then gives up its channel; it gets the channel
// back while the manager's registration channel is still open, so only the
// failed request fails.
// terminateTask needs interface version 3: below it the request is refused
// with 0xC80062EA ("terminate task", the application's version text).
class OrkConnection : public IOrkConnection {
public:
    // A null server gives a connection without a sender.
    OrkConnection(IOrkRegisterServer* server, const ACE_CString& orkId, const ACE_CString& orkUrl, int32_t version,
                  const VorStringVector& attributes);
    OrkConnection(const OrkConnection&) = delete;
    OrkConnection& operator=(const OrkConnection&) = delete;

    // Ends the registration server (it may have ended already).
    void disconnect() override;
    int32_t getOrkPid() override { return pid_; }
    int32_t getOrkStartTime() override { return static_cast<int32_t>(static_cast<uint32_t>(startTime_)); }
    ACE_CString getOrkUrl() override { return orkUrl_; }
    int32_t getOrkVersion() override { return static_cast<int32_t>(version_); }
    int32_t ping() override;
    int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) override;
    int32_t syncLogLevel(const ACE_CString& appName) override;
    int32_t getAppInfo(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) override;
    int32_t disableApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) override;
    int32_t shutdownApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) override;
    int32_t propagateLogLevel(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName,
                              const ACE_CString& loggerName, int32_t level) override;
    int32_t getSessionInfo(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName,
                           const ACE_CString& sqlQuery, uint32_t cap) override;
    int32_t getTaskInfo(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName,
                        const ACE_CString& sqlQuery, uint32_t cap) override;
    int32_t terminateTask(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                          const ACE_CString& appName, uint32_t sessionId, const TaskIdList* taskIds,
                          const ACE_CString& filter, const ACE_CString& comment,
                          const ACE_CString& appVersion) override;
    int32_t terminateSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                             const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                             const ACE_CString& comment) override;
    int32_t stopSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                        const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                        const ACE_CString& comment) override;
    int32_t resumeSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                          const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                          const ACE_CString& comment) override;
    int32_t modSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                       const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                       const ACE_CString& modStr) override;

    // The start time of a decimal text too long for a 32-bit reader: its
    // first half (signed) times 10^(length of the rest), plus the rest read
    // as an unsigned 32-bit value in two halves.
    static int64_t startTimeOf(const ACE_CString& text);

private:
    typedef std::function<int(IOrkRegisterRespClient&)> Send;

    // What one request writes and does. unsent starts the DEBUG line of the
    // no-sender case; an empty failure text ignores the send's result.
    struct Request {
        const char* name;
        const ACE_CString& clientId;
        std::string entry;
        std::string unsent;
        std::string failure;
        std::function<void()> check;
    };
    int32_t request(const Request& request, const Send& send);
    std::string unsentFor(const ACE_CString& appName) const;
    // The whole DEBUG line of the no-sender case.
    std::string unsentLine(const std::string& start) const;
    // The line of the request operations that name their session.
    static std::string sessionFailure(const char* operation, const ACE_CString& clientId);

    const Ref<IOrkRegisterServer> server_;
    const Ref<IOrkRegisterRespClient> sender_;
    const ACE_CString orkId_;
    const ACE_CString orkUrl_;
    const int64_t startTime_;
    const int32_t pid_;
    const uint32_t version_;
    std::recursive_mutex lock_;
    std::map<ACE_CString, int32_t> logLevels_;
};

#endif
