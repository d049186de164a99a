#ifndef SERVERS_LUM_IORKCONNECTION_H
#define SERVERS_LUM_IORKCONNECTION_H

#include "interfaces/director/IOrkCallBack.h"
#include "base/Referable.h"
#include "messaging/wire/TaskRecords.h"

#include <ace/SString.h>

#include <cstdint>

// The director's link to one registered session manager: what the manager
// reported when it registered, and the one-way requests the lifecycle states
// and the administration service send it (its answers come back through the
// registration server). Requests return 0 once handed to the messaging
// layer, NOT_SENT when the link has no sender (nothing went out, no answer
// will come), or a negative code with the error as the calling thread's
// last error; the callback argument is not used (callers pass null).
class IOrkConnection : public virtual Referable {
public:
    // A request that was dropped because the link has no sender. The caller
    // must not wait for an answer to it.
    static constexpr int32_t NOT_SENT = 1;

    // Drops the manager's registration link.
    virtual void disconnect() = 0;
    virtual int32_t getOrkPid() = 0;
    // The low 32 bits of the manager's start time.
    virtual int32_t getOrkStartTime() = 0;
    virtual ACE_CString getOrkUrl() = 0;
    virtual int32_t getOrkVersion() = 0;
    virtual int32_t ping() = 0;
    // Remembers the level of one of the manager's loggers.
    virtual int32_t recordLogLevel(const ACE_CString& loggerName, int32_t level) = 0;
    // Sends every remembered level, in logger-name order.
    virtual int32_t syncLogLevel(const ACE_CString& appName) = 0;
    virtual int32_t getAppInfo(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) = 0;
    virtual int32_t disableApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) = 0;
    virtual int32_t shutdownApp(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName) = 0;
    virtual int32_t propagateLogLevel(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName,
                                      const ACE_CString& loggerName, int32_t level) = 0;
    virtual int32_t getSessionInfo(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName,
                                   const ACE_CString& sqlQuery, uint32_t cap) = 0;
    virtual int32_t getTaskInfo(IOrkCallBack* callBack, const ACE_CString& clientId, const ACE_CString& appName,
                                const ACE_CString& sqlQuery, uint32_t cap) = 0;
    // appVersion (the application's version text) only fills the refusal of
    // a manager too old for the request.
    virtual int32_t terminateTask(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                                  const ACE_CString& appName, uint32_t sessionId, const TaskIdList* taskIds,
                                  const ACE_CString& filter, const ACE_CString& comment,
                                  const ACE_CString& appVersion) = 0;
    virtual int32_t terminateSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                                     const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                                     const ACE_CString& comment) = 0;
    virtual int32_t stopSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                                const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                                const ACE_CString& comment) = 0;
    virtual int32_t resumeSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                                  const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                                  const ACE_CString& comment) = 0;
    virtual int32_t modSession(const ACE_CString& user, IOrkCallBack* callBack, const ACE_CString& clientId,
                               const ACE_CString& appName, uint32_t sessionId, const ACE_CString& filter,
                               const ACE_CString& modStr) = 0;
};

#endif
